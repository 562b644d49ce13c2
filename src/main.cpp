#include <iostream>

#include "dialogue/run_sequence.h"
#include "platform/platform.h"

int main() {
  vtcollect::use_binary_console();
  return vtcollect::to_int(vtcollect::run(std::cin, std::cout, std::cerr));
}
