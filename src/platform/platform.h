// The one place for what differs between operating systems.
#pragma once

namespace vtcollect {

// Prepares the standard streams for the dialogue: binary mode on Windows, so
// that the CR LF the program writes reaches the console unchanged; on POSIX,
// a console that went away (a closed pipe) becomes a failed write instead of
// a signal that kills the run before its files are closed, and a closed
// standard stream is replaced by the null device.
void prepare_console();

}  // namespace vtcollect
