// Whether a standard stream is an operator's terminal.
#pragma once

namespace vtcollect {

// True when descriptor `fd` is a terminal: a tty on POSIX, a console window
// on Windows (not a pipe, a file or the null device).
bool is_terminal(int fd);

}  // namespace vtcollect
