// Runs the real program at a pseudo-terminal (forkpty), as an operator at a
// terminal would: its standard input, output and error are the terminal.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// A program just started at a pseudo-terminal of its own.
struct terminal_child {
  pid_t pid = -1;    // -1 when it could not be started
  int terminal = -1;  // the far side of the terminal, to type at and read
};

// Starts `words` (the program and its arguments, a launcher first when there
// is one) in `work`, in a session of its own at a new pseudo-terminal of
// `rows` x `columns`, as a shell in a terminal window starts it: signals
// unblocked and at their defaults. `mode`: the terminal's settings, null for
// its usual ones. With `answers_file` set, standard input is that file
// instead (standard output and error stay the terminal).
terminal_child start_at_terminal(const std::filesystem::path& work, std::vector<std::string> words,
                                 const termios* mode, unsigned short rows, unsigned short columns,
                                 const std::string& answers_file = "");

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
// (Ctrl-C). Waits for the end, at most a minute. Ctrl-C acts when it is
// typed, flushing what the program has not read yet: with
// `interrupt_when_shown` it is typed once everything else was and the
// screen shows that text.
terminal_ending run_at_terminal(const std::filesystem::path& work,
                                const std::vector<std::string>& arguments, std::string_view typed,
                                std::string_view interrupt_when_shown = {});

}  // namespace e2e
