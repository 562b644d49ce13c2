#include <iostream>

#include "run/command_line.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  vtcollect::prepare_console();
  return vtcollect::run_program(argc, argv, std::cin, std::cout, std::cerr);
}
