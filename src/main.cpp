#include <iostream>
#include <new>

#include "platform/console_window.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "command_line.h"

namespace {

int run_on_console(int argc, char** argv) {
  // Read by the program itself, so that a read error is told from the end.
  vtcollect::standard_input_buffer input;
  std::istream in(&input);
  try {
    return vtcollect::run_program(argc, argv, in, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    // Out of memory even for the diagnostics: said without allocating.
    vtcollect::report_out_of_memory();
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  vtcollect::prepare_console();
  const int status = run_on_console(argc, argv);
  // However the run ended, a window opened for it alone stays until read.
  vtcollect::hold_window_until_enter();
  return status;
}
