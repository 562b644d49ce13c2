#include "terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "harness.h"

namespace e2e {
namespace {

// The program built here, without a launcher: these runs need a real terminal.
std::vector<std::string> words_of(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {program_path()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

}  // namespace

terminal_child start_at_terminal(const std::filesystem::path& work, std::vector<std::string> words,
                                 const termios* mode, unsigned short rows, unsigned short columns,
                                 const std::string& answers_file) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string dir = work.string();
  winsize size{};
  size.ws_row = rows;
  size.ws_col = columns;
  terminal_child child;
  // forkpty takes the settings as non-const in older C libraries.
  termios settings{};
  if (mode != nullptr) settings = *mode;
  child.pid = forkpty(&child.terminal, nullptr, mode != nullptr ? &settings : nullptr, &size);
  if (child.pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (!answers_file.empty()) {
      const int fd = open(answers_file.c_str(), O_RDONLY);
      if (fd < 0 || dup2(fd, 0) < 0) _exit(126);
      close(fd);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

terminal_ending run_at_terminal(const std::filesystem::path& work,
                                const std::vector<std::string>& arguments, std::string_view typed,
                                std::string_view interrupt_when_shown) {
  // Lines as a terminal gives them, with Ctrl-D and Ctrl-C; no echo and no
  // output processing, so that the screen holds the program's bytes alone.
  termios mode{};
  cfmakeraw(&mode);
  mode.c_lflag = ICANON | ISIG;
  mode.c_cc[VEOF] = 0x04;
  mode.c_cc[VINTR] = 0x03;
  mode.c_cc[VMIN] = 1;
  const terminal_child child = start_at_terminal(work, words_of(arguments), &mode, 50, 132);
  if (child.pid < 0) throw std::runtime_error("forkpty: " + std::string(std::strerror(errno)));
  const pid_t pid = child.pid;
  const int master = child.terminal;

  terminal_ending ending;
  std::size_t written = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    pollfd p{master, static_cast<short>(POLLIN | (written < typed.size() ? POLLOUT : 0)), 0};
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(&p, 1, 100) < 0 && errno != EINTR) break;
    if ((p.revents & POLLOUT) != 0 && written < typed.size()) {
      const ssize_t n = write(master, typed.data() + written, typed.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
    }
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char block[4096];
      const ssize_t n = read(master, block, sizeof block);
      if (n <= 0) break;  // EIO: the program ended and closed the terminal
      ending.screen.append(block, static_cast<std::size_t>(n));
    }
    // Ctrl-C acts as it is typed, not as it is read: typed only once the
    // program has shown where it waits.
    if (!interrupt_when_shown.empty() && written == typed.size() &&
        ending.screen.find(interrupt_when_shown) != std::string::npos) {
      (void)!write(master, "\x03", 1);
      interrupt_when_shown = {};
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) ending.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  return ending;
}

}  // namespace e2e
