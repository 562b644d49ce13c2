#include <iostream>

#include "dialogue/run_sequence.h"
#include "platform/platform.h"

int main() {
  vtcollect::prepare_console();
  return vtcollect::to_int(vtcollect::run(std::cin, std::cout, std::cerr));
}
