// Whether the program holds its console window open at its end: only a window
// opened for it alone (double-clicked), never a Command Prompt's, a pipe or a
// file.
#include "platform/console_window.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// On POSIX there is no window of the program's own: at the end, with a
// standard input that would block any read and an output that is no
// terminal, the call returns at once and writes nothing.
TEST(ConsoleWindow, NeverWaitsOnPosix) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows asks its console";
#else
  int input[2], output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(output[1], STDERR_FILENO);
    ::alarm(5);  // a wait would end here, by SIGALRM
    hold_window_until_enter();
    ::_exit(0);
  }
  ::close(input[0]);
  ::close(output[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  char byte = 0;
  EXPECT_EQ(::read(output[0], &byte, 1), 0) << "nothing written";
  ::close(output[0]);
  ::close(input[1]);
#endif
}

}  // namespace
}  // namespace vtcollect::console_window_test
