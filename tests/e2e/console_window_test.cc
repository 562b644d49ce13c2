// The end of a run at a terminal of its own, a real pseudo-terminal. On Linux
// the program ends as soon as it is done. The Windows build under wine, started
// straight from the terminal, is the only process on its console, as when
// vtcollect.exe is double-clicked: it then says "Press Enter to close this
// window." after its last output, whatever ended the run, and ends only on
// Enter, with the status of the run; Ctrl-C too. With its answers from a file it never
// waits, and runs through pipes (every other test here) never do.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "harness.h"
#include "terminal_run.h"

namespace console_window_test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view close_prompt = "Press Enter to close this window.";

// Terminal output as text: a cursor moved forward becomes blanks, and every
// other escape sequence goes.
std::string visible(const std::string& shown) {
  std::string text;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\x1b' || i + 1 == shown.size() || shown[i + 1] != '[') {
      text += shown[i];
      continue;
    }
    std::size_t end = i + 2;
    while (end < shown.size() && !std::isalpha(static_cast<unsigned char>(shown[end]))) ++end;
    if (end == shown.size()) break;
    if (shown[end] == 'C') {
      const std::string count = shown.substr(i + 2, end - i - 2);
      text.append(count.empty() ? 1 : std::stoul(count), ' ');
    }
    i = end;
  }
  return text;
}

// The program on the far side of a pseudo-terminal, in its own session, as a
// shell in a terminal window starts it. Killed if it still runs at the end.
class terminal_run {
 public:
  // With `answers_file` set, standard input is that file instead of the
  // terminal (standard output and error stay the terminal).
  terminal_run(const std::filesystem::path& work, const std::vector<std::string>& arguments,
               const std::string& answers_file = "") {
    start(work, arguments, answers_file);
    // Once in a while under wine, with the suite running beside it, a start
    // ends before its console has shown a single byte, which no end of the
    // program does (each shows at least a line). Such a start is made once
    // more, and said on standard error.
    if (!e2e::has_launcher() || first_byte_shown(60s) || !ended()) return;
    std::cerr << "[ note ] the start under wine ended with nothing shown ("
              << ending_text() << "); started again\n";
    close(terminal_);
    terminal_ = -1;
    shown_.clear();
    reaped_ = false;
    start(work, arguments, answers_file);
  }
  ~terminal_run() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
    if (terminal_ >= 0) close(terminal_);
  }
  terminal_run(const terminal_run&) = delete;
  terminal_run& operator=(const terminal_run&) = delete;

  bool started() const { return pid_ > 0; }
  // Keys typed at the terminal; Enter is "\r", as a terminal sends it.
  void type(std::string_view keys) {
    while (!keys.empty()) {
      const ssize_t n = write(terminal_, keys.data(), keys.size());
      if (n <= 0) return;
      keys.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // The text the terminal showed so far: wine's console draws a blank as a
  // move of the cursor, and wraps lines at 80 columns.
  std::string shown() const { return visible(shown_); }
  // Waits until the terminal is out of its line mode: wine's console then
  // reads the keys itself, and Enter reaches it as Enter. (Typed before, in
  // line mode, Enter would become a line feed, which it takes for Ctrl-J.)
  bool wait_until_keys_are_read(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    termios mode{};
    while (tcgetattr(terminal_, &mode) == 0 && (mode.c_lflag & ICANON) != 0) {
      if (std::chrono::steady_clock::now() > deadline || !read_some(50)) return false;
    }
    return true;
  }
  // Reads what the terminal shows until it holds `text`, or the program ended,
  // or `timeout` passed.
  bool wait_for(std::string_view text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (shown().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !read_some(50)) return false;
    }
    return true;
  }
  // Reads for `period`; true while the program still runs at its end.
  bool still_running_after(std::chrono::milliseconds period) {
    const auto deadline = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < deadline) read_some(50);
    return !ended();
  }
  // Its exit status once it ends, reading the terminal meanwhile; -1 when it
  // is still running after `timeout` (it is then killed) or ended otherwise.
  int exit_status(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ended()) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      read_some(50);
    }
    while (read_some(0)) {
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  // How the program stands, for the messages of a failure.
  std::string ending_text() {
    if (!ended()) return "still running";
    if (WIFEXITED(status_)) return "ended with status " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) return "ended by signal " + std::to_string(WTERMSIG(status_));
    return "ended";
  }

 private:
  void start(const std::filesystem::path& work, const std::vector<std::string>& arguments,
             const std::string& answers_file) {
    const e2e::terminal_child child =
        e2e::start_at_terminal(work, e2e::program_command(arguments), nullptr, 24, 80, answers_file);
    pid_ = child.pid;
    terminal_ = child.terminal;
  }
  // False when the program ended, or `timeout` passed, before its first byte.
  bool first_byte_shown(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (shown_.empty()) {
      if (std::chrono::steady_clock::now() > deadline || !read_some(50)) return !shown_.empty();
    }
    return true;
  }
  bool ended() {
    if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
  }
  // False once the terminal has nothing more to give (the program ended).
  bool read_some(int wait_ms) {
    pollfd fd{terminal_, POLLIN, 0};
    if (poll(&fd, 1, wait_ms) <= 0) return !ended();
    char buffer[4096];
    const ssize_t n = read(terminal_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO: the far side is closed
    shown_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int terminal_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string shown_;
};

std::filesystem::path example(const std::string& name) {
  return std::filesystem::path(VTCOLLECT_SOURCE_DIR) / "examples" / name;
}

struct ending {
  const char* how;
  std::vector<std::string> arguments;
  std::string keys;       // typed at the terminal, each answer ended by Enter
  std::string last_line;  // the last line the run shows before its end
  int status;
};

// A normal end, an error, a refused argument and --version: every end.
const std::vector<ending>& endings() {
  static const std::vector<ending> all = {
      {"a whole dialogue",
       {},
       "RT-check\r293\r293\r1\r360\r1\r40\r1\r10\r10\r293\rn\ry\r1\rn\ry\r",
       "The files announced above are written.",
       0},
      // At a terminal the guided dialogue would ask again: the plain one ends.
      {"a letter where a number is read", {"--plain"}, "RT-check\rabc\r",
       "while reading the initial temperature", 4},
      {"an unknown option", {"--verbose"}, "", "Try 'vtcollect --help' for more information.", 2},
      {"--version", {"--version"}, "", "There is NO WARRANTY, to the extent permitted by law.", 0},
  };
  return all;
}

TEST(ConsoleWindow, AloneOnItsConsoleTheProgramWaitsForEnterOnEveryEnd) {
  for (const ending& e : endings()) {
    SCOPED_TRACE(e.how);
    e2e::scratch_directory dir;
    terminal_run run(dir.work(), e.arguments);
    ASSERT_TRUE(run.started());
    if (e2e::has_launcher() && !e.keys.empty()) {
      ASSERT_TRUE(run.wait_until_keys_are_read(60s)) << run.shown();
    }
    run.type(e.keys);
    if (!e2e::has_launcher()) {
      // Linux: no console window to keep; the program ends by itself.
      EXPECT_EQ(run.exit_status(60s), e.status) << run.shown();
      EXPECT_NE(run.shown().find(e.last_line), std::string::npos) << run.shown();
      EXPECT_EQ(run.shown().find(close_prompt), std::string::npos) << run.shown();
      continue;
    }
    ASSERT_TRUE(run.wait_for(close_prompt, 60s)) << run.ending_text() << "\n" << run.shown();
    // After the last output of the run, and the program waits for Enter.
    EXPECT_LT(run.shown().rfind(e.last_line), run.shown().find(close_prompt)) << run.shown();
    EXPECT_TRUE(run.still_running_after(1s)) << run.shown();
    run.type("\r");
    EXPECT_EQ(run.exit_status(30s), e.status) << run.shown();
  }
}

// Ctrl-C in the middle of the dialogue, of a run and of a dry run (which
// claims no directory). On Linux the signal ends the program at once, with no
// file written. In the window of its own the run says why it ended, then
// waits like every other end, and ends on Enter with the status of Ctrl-C
// (STATUS_CONTROL_C_EXIT, whose low byte is what wine hands on).
TEST(ConsoleWindow, CtrlCLeavesTheWindowOpenWithItsMessage) {
  struct interrupted {
    const char* how;
    std::vector<std::string> arguments;
    std::string keys;      // typed before Ctrl-C
    const char* question;  // shown when Ctrl-C is typed
    const char* message;   // on a line of its own
  };
  const char* const changed_nothing = "\nvtcollect: interrupted; no file was changed";
  const interrupted cases[] = {
      {"a run, at the final temperature", {}, "RT-check\r293\r", "Enter final temperature",
       changed_nothing},
      {"a dry run, at the first question", {"--dry-run"}, "", "Experiment label", changed_nothing},
      {"a run, once nkcd.cmd was announced",
       {},
       "RT-check\r293\r293\r1\r360\r1\r40\r1\r10\r10\r293\r",
       "Shutdown temperature",
       // Its start: the console wraps the line at 80 columns.
       "\nvtcollect: interrupted; the files announced above were not written"},
  };
  for (const interrupted& c : cases) {
    SCOPED_TRACE(c.how);
    e2e::scratch_directory dir;
    terminal_run run(dir.work(), c.arguments);
    ASSERT_TRUE(run.started());
    if (e2e::has_launcher()) {
      ASSERT_TRUE(run.wait_until_keys_are_read(60s)) << run.shown();
    }
    run.type(c.keys);
    const std::string question = c.question;
    ASSERT_TRUE(run.wait_for(question, 60s)) << run.ending_text() << "\n" << run.shown();
    run.type("\x03");
    if (!e2e::has_launcher()) {
      EXPECT_EQ(run.exit_status(60s), -1) << "ended by the signal: " << run.shown();
      EXPECT_EQ(run.shown().find(close_prompt), std::string::npos) << run.shown();
      EXPECT_TRUE(dir.files().empty());
      continue;
    }
    ASSERT_TRUE(run.wait_for(close_prompt, 60s)) << run.ending_text() << "\n" << run.shown();
    // On a line of its own, after the question.
    const std::string message = c.message;
    const std::string shown = run.shown();
    ASSERT_NE(shown.find(message), std::string::npos) << run.shown();
    EXPECT_LT(shown.rfind(question), shown.find(message)) << run.shown();
    EXPECT_LT(shown.find(message), shown.find(close_prompt)) << run.shown();
    EXPECT_TRUE(run.still_running_after(1s)) << run.shown();
    EXPECT_TRUE(dir.files().empty()) << "the lock and the temporaries are gone already";
    run.type("\r");
    EXPECT_EQ(run.exit_status(30s), 0x3a) << run.shown();
    EXPECT_TRUE(dir.files().empty());
  }
}

TEST(ConsoleWindow, AnswersFromAFileNeverWait) {
  e2e::scratch_directory dir;
  terminal_run run(dir.work(), {}, example("quick_check.answers").string());
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.exit_status(60s), 0) << run.shown();
  EXPECT_NE(run.shown().find("manip.kccd"), std::string::npos) << run.shown();
  EXPECT_EQ(run.shown().find(close_prompt), std::string::npos) << run.shown();
  EXPECT_EQ(dir.files().count("manip.kccd"), 1u);
}

}  // namespace
}  // namespace console_window_test
