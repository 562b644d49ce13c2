// Whether the program holds its console window open at its end: only a window
// opened for it alone (double-clicked), never a Command Prompt's, a pipe or a
// file.
#include "platform/console_window.h"

#include <gtest/gtest.h>

namespace vtcollect::console_window_test {
namespace {

TEST(ConsoleWindow, WaitsOnlyWhenAloneOnTheConsoleAndTalkingThroughIt) {
  struct {
    const char* situation;
    console_attachment console;
    bool waits;
  } const cases[] = {
      {"double-clicked in the Explorer", {1, true, true}, true},
      {"typed in a Command Prompt", {2, true, true}, false},
      {"a batch file run from a Command Prompt", {3, true, true}, false},
      {"answers from a file, its own new console", {1, false, true}, false},
      {"output to a file, its own new console", {1, true, false}, false},
      {"answers piped, output piped, no console at all", {0, false, false}, false},
      {"the count unknown (POSIX), at a terminal", {0, true, true}, false},
      {"answers from a file in a Command Prompt", {2, false, true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    EXPECT_EQ(waits_for_enter(c.console), c.waits);
  }
}

TEST(ConsoleWindow, NeverWaitsOnPosix) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows asks its console";
#else
  // Nothing to read at the end: a wait would block this test for good.
  hold_window_until_enter();
  SUCCEED();
#endif
}

}  // namespace
}  // namespace vtcollect::console_window_test
