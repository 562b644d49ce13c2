// A console window opened for the program alone: vtcollect.exe double-clicked
// in the Explorer. Such a window closes the moment the program ends, taking
// the closing instructions with it, so the program then waits for Enter.
#pragma once

#include <string_view>

namespace vtcollect {

// What the program knows of its console at its end.
struct console_attachment {
  // Processes attached to the console, the program included; 0 when that is
  // unknown (no console, or a system without the notion: POSIX).
  unsigned processes = 0;
  // Whether standard input and standard output are that console, not a file
  // or a pipe.
  bool input_is_console = false;
  bool output_is_console = false;
};

// True when the window would close with the program while the operator is
// still reading it: the program is alone on the console and talks through
// it. A Command Prompt shares its console (two processes or more), and a run
// whose answers or output are a file or a pipe never waits.
inline bool waits_for_enter(const console_attachment& console) {
  return console.processes == 1 && console.input_is_console && console.output_is_console;
}

// The line shown, after everything else, before the wait.
inline constexpr std::string_view close_prompt = "Press Enter to close this window.";

// At the very end of the program: when waits_for_enter() says so, shows
// close_prompt on the console on a line of its own and waits until Enter is
// pressed there (or the console can no longer be read). Reads the console
// itself, not standard input, which the run may have read to its end.
// Ctrl-C and Ctrl-Break in such a window end with the same prompt and wait
// (the platform's console handler), then the status of Ctrl-C.
// Does nothing on POSIX.
void hold_window_until_enter();

}  // namespace vtcollect
