// The one place for what differs between operating systems.
#pragma once

namespace vtcollect {

// Puts standard input, output and error in binary mode, so that the CR LF
// the program writes reaches the console unchanged (no-op on POSIX).
void use_binary_console();

}  // namespace vtcollect
