#include <cstdio>
#include <iostream>
#include <new>

#include "platform/platform.h"
#include "run/command_line.h"

int main(int argc, char** argv) {
  vtcollect::prepare_console();
  // Read by the program itself, so that a read error is told from the end.
  vtcollect::standard_input_buffer input;
  std::istream in(&input);
  try {
    return vtcollect::run_program(argc, argv, in, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    // Out of memory while the run ended: its temporaries are gone with it.
    std::fputs("vtcollect: out of memory\r\n", stderr);
    return 1;
  }
}
