#include "platform/console_window.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#endif

namespace vtcollect {

bool waits_for_enter(const console_attachment& console) {
  return console.processes == 1 && console.input_is_console && console.output_is_console;
}

#ifdef _WIN32

namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

console_attachment this_console() {
  console_attachment console;
  // The count comes back even when the list does not fit; 0 without a console.
  DWORD ids[4];
  console.processes = GetConsoleProcessList(ids, 4);
  console.input_is_console = is_console(GetStdHandle(STD_INPUT_HANDLE));
  console.output_is_console = is_console(GetStdHandle(STD_OUTPUT_HANDLE));
  return console;
}

}  // namespace

void hold_window_until_enter() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  if (!waits_for_enter(this_console())) return;

  // The prompt goes on a line of its own: after a line break only where the
  // last output left the cursor inside a line.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::string line;
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (GetConsoleScreenBufferInfo(out, &screen) && screen.dwCursorPosition.X != 0) line = "\r\n";
  line += close_prompt;
  DWORD written = 0;
  WriteConsoleA(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);

  // The console itself, whatever standard input has left: the run may have
  // read it to its end (Ctrl-Z).
  const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  if (in == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  const bool had_mode = GetConsoleMode(in, &mode) != 0;
  // Keys typed ahead during the run do not close the window unseen. Each key
  // is read as it comes; Ctrl-C closes it too, as a key rather than as an
  // interrupt, which would report the run as interrupted.
  FlushConsoleInputBuffer(in);
  SetConsoleMode(in, 0);
  char key = 0;
  DWORD got = 0;
  while (ReadConsoleA(in, &key, 1, &got, nullptr) && got == 1 && key != '\r' && key != '\n' &&
         key != '\x03') {
  }
  if (had_mode) SetConsoleMode(in, mode);
  CloseHandle(in);
}

#else

void hold_window_until_enter() {}

#endif

}  // namespace vtcollect
