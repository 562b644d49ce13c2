// Runs the real program at a pseudo-terminal (forkpty), as an operator at a
// terminal would: its standard input, output and error are the terminal.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct terminal_ending {
  int exit_code = -1;  // when it exited
  int signal = 0;      // when a signal ended it
  // Everything the program wrote to the terminal, output and error, byte for
  // byte: the terminal neither echoes what is typed nor translates line ends.
  std::string screen;
};

// Starts the program in `work` with `arguments` and types `typed` at once:
// lines are held by the terminal until the program reads them, "\x04" at
// the start of a line ends the input (Ctrl-D) and "\x03" interrupts
// (Ctrl-C). Waits for the end, at most a minute.
terminal_ending run_at_terminal(const std::filesystem::path& work,
                                const std::vector<std::string>& arguments, std::string_view typed);

}  // namespace e2e
