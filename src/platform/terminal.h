// Whether a standard stream is an operator's terminal.
#pragma once

namespace vtcollect {

// True when descriptor `fd` is a terminal: a tty on POSIX, a console window
// on Windows (not a pipe, a file or the null device).
bool is_terminal(int fd);

// True when the console shows UTF-8 text as characters: on POSIX the
// locale's character set (LC_ALL, else LC_CTYPE, else LANG) is UTF-8; on
// Windows the console's output code page is 65001.
bool console_shows_utf8();

}  // namespace vtcollect
