/*
 * Starts the program under test as a child process and collects what it printed, how it ended and
 * what it left in its directory. One path is a whole run: run_vtcollect builds a shell command,
 * runs it in a fresh temporary directory and reads streams and files back afterwards. The other is
 * live_run, which forks the program on three pipes so that a test can type, wait for output and
 * send signals while it runs; there, wait comes last and gathers the ending. Both paths take
 * program and launcher from the environment, and a scratch_directory can provide a folder that
 * outlives a single run.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace e2e {
namespace {

// A file that cannot be opened reads as empty, which run_once relies on when a stream was
// redirected elsewhere and no capture file exists.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Single quotes keep the shell from expanding anything; a quote inside closes the string, adds an
// escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

// Null when unset; a variable set to the empty string counts as unset, here and in program().
const char* launcher() {
  const char* l = std::getenv("VTCOLLECT_LAUNCHER");
  return l != nullptr && *l != '\0' ? l : nullptr;
}

std::string program() {
  if (const char* p = std::getenv("VTCOLLECT_PROGRAM"); p != nullptr && *p != '\0') return p;
  return VTCOLLECT_DEFAULT_PROGRAM;
}

std::string command_line(const fs::path& dir, const fs::path& work, const run_options& options) {
  // The program in a subshell of its own, so that its limits bind it alone.
  std::string program_part;
  // Joined with && so that a limit the shell refuses stops the start, rather than letting the
  // program run without it.
  if (options.memory_limit_kib != 0) {
    program_part += "ulimit -v " + std::to_string(options.memory_limit_kib) + " && ";
  }
  if (options.file_size_limit_blocks != 0) {
    program_part += "ulimit -f " + std::to_string(options.file_size_limit_blocks) + " && ";
  }
  program_part += "exec ";
  // The wrapper goes in unquoted, so it may be several words with options of its own. It comes
  // before timeout and the launcher and therefore runs both of them.
  if (!options.wrapper.empty()) program_part += options.wrapper + " ";
  if (options.time_limit != 0) {
    // At the limit timeout sends SIGTERM and ends with 124; a program still there 2 seconds later
    // gets SIGKILL, which shows as 137. With a limit of 20 a stuck run is thus over after about 22
    // seconds.
    program_part += "timeout -k 2 " + std::to_string(options.time_limit) + " ";
  }
  if (launcher() != nullptr) program_part += std::string(launcher()) + " ";
  program_part += shell_quote(program());
  for (const std::string& a : options.arguments) program_part += " " + shell_quote(a);

  std::string command = "cd " + shell_quote(work.string()) + " && ";
  if (!options.stdin_command.empty()) command += "(" + options.stdin_command + ") | ";
  command += "(" + program_part + ")";
  // One source of input wins: closed first, then stdin_from, then stdin_command, then the input
  // given to the run. The redirections bind to the program's subshell, so they would override a
  // pipe in front of it; that is why a stdin_command on its own gets none.
  if (options.close_stdin) {
    command += " <&-";
  } else if (!options.stdin_from.empty()) {
    command += " < " + shell_quote(options.stdin_from);
  } else if (options.stdin_command.empty()) {
    command += " < " + shell_quote((dir / "stdin").string());
  }
  // stdout_to and stderr_to are pasted in as shell text, unquoted; quoting is up to the caller.
  command += " >" + (options.stdout_to.empty() ? shell_quote((dir / "stdout").string())
                                               : options.stdout_to);
  command += " 2>" + (options.stderr_to.empty() ? shell_quote((dir / "stderr").string())
                                                : options.stderr_to);
  return command;
}

std::map<std::string, std::string> regular_files(const fs::path& work) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(work)) {
    // The link test must come first, as is_regular_file follows links and throws on a loop.
    // Passing over what is not a regular file also keeps read_file from blocking on a FIFO left in
    // the folder.
    if (!entry.is_symlink() && entry.is_regular_file()) {  // a link loop is no file
      files[entry.path().filename().string()] = read_file(entry.path());
    }
  }
  return files;
}

std::map<std::string, unsigned> modes_of(const fs::path& work) {
  std::map<std::string, unsigned> modes;
  for (const auto& entry : fs::directory_iterator(work)) {
    const std::string name = entry.path().filename().string();
    if (name == ".filling") continue;  // what fills a small tmpfs
    // symlink_status gives a link's own mode, not its target's.
    modes[name] = static_cast<unsigned>(entry.symlink_status().permissions());
  }
  return modes;
}

// The run's standard streams beside the directory it works in.
run_result run_once(std::string_view input, const run_options& options) {
  // The captured streams stand one level above work, so they never appear among the run's files
  // and take no room on a disk that prepare mounts at work.
  const test_support::temporary_directory run_directory("vtcollect-e2e");
  const fs::path& dir = run_directory.path();
  const fs::path work = dir / "work";
  fs::create_directory(work);
  for (const auto& [name, bytes] : options.files_before) write_file(work / name, bytes);
  // Runs after files_before are placed, so it can change or cover them, and before the program
  // starts.
  if (options.prepare) options.prepare(work);
  write_file(dir / "stdin", input);

  const int raw = std::system(command_line(dir, work, options).c_str());
  run_result r;
  // The status is the shell's, whose last command is the program. -1 means that the shell itself
  // did not exit normally or could not be started.
  r.exit_code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_file(dir / "stdout");
  r.err = read_file(dir / "stderr");
  r.files = regular_files(work);
  r.modes = modes_of(work);
  // Must follow the reading of files and modes, since it may take the directory's contents away,
  // as unmounting a tmpfs does.
  if (options.finish) options.finish(work);
  return r;
}

// The program itself never ends silently: it writes the banner (or its
// diagnostic) before anything else. Status 1 with no byte on either stream
// means the launcher failed to start it: wine has done so, rarely, on a
// loaded machine. Such a start is tried again, and said so in the test log.
bool launch_failed(const run_result& r, const run_options& options) {
  // With a stream redirected by the caller, its captured text is empty whatever the program wrote,
  // so silence proves nothing and no retry is made.
  return launcher() != nullptr && options.stdout_to.empty() && options.stderr_to.empty() &&
         r.exit_code == 1 && r.out.empty() && r.err.empty();
}

}  // namespace

run_result run_vtcollect(std::string_view input, const run_options& options) {
  run_result r = run_once(input, options);
  // Three starts at most. Each has a new directory and calls prepare and finish again, so these
  // must bear being repeated.
  for (int retry = 1; retry <= 2 && launch_failed(r, options); ++retry) {
    std::cerr << "[harness] " << launcher() << " started nothing (status 1, no output); retry "
              << retry << "\n";
    r = run_once(input, options);
  }
  return r;
}


bool has_launcher() { return launcher() != nullptr; }

std::string program_path() { return program(); }

unsigned test_seed() {
  unsigned seed = 0;
  if (const char* given = std::getenv("VTCOLLECT_TEST_SEED"); given != nullptr && *given != '\0') {
    // Text that is not a number gives seed 0.
    seed = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
  } else {
    seed = std::random_device{}();
  }
  std::cout << "[ seed     ] " << seed << " (VTCOLLECT_TEST_SEED=" << seed << " repeats it)\n";
  return seed;
}

// The words are for an exec call, not for a shell, so nothing is quoted.
std::vector<std::string> program_command(std::vector<std::string> arguments) {
  std::vector<std::string> words;
  if (launcher() != nullptr) words.push_back(launcher());
  words.push_back(program());
  for (std::string& a : arguments) words.push_back(std::move(a));
  return words;
}

scratch_directory::scratch_directory() : root_("vtcollect-e2e"), work_(root_.path() / "work") {
  fs::create_directory(work_);
}

void scratch_directory::place(const std::map<std::string, std::string>& files) const {
  for (const auto& [name, bytes] : files) write_file(work_ / name, bytes);
}

std::map<std::string, std::string> scratch_directory::files() const {
  return regular_files(work_);
}

std::map<std::string, unsigned> scratch_directory::modes() const { return modes_of(work_); }

// Lists every entry, links and FIFOs included, in whatever order the directory gives them.
std::vector<std::string> scratch_directory::names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(work_)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

live_run::live_run(const fs::path& work, std::vector<std::string> arguments) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the program from inheriting the test's pipe ends: holding the write end of
  // its own stdin, it would never see end of input. dup2 clears the flag on the copies 0, 1 and 2.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  }
  std::vector<std::string> argv_strings;
  if (launcher() != nullptr) argv_strings.push_back(launcher());
  argv_strings.push_back(program());
  for (std::string& a : arguments) argv_strings.push_back(std::move(a));
  std::vector<char*> argv;
  // The pointers lead into argv_strings, so that vector must not change from here on. All of it is
  // built before the fork, leaving the child only simple system calls.
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = work.string();

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (pid_ == 0) {
    // The child starts as from a shell: default signals, nothing blocked.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) signal(sig, SIG_DFL);
    // Core dumps allowed: a signal that dumped one would leave a file.
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) == 0) {
      core.rlim_cur = core.rlim_max;
      setrlimit(RLIMIT_CORE, &core);
    }
    if (chdir(dir.c_str()) != 0 || dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 ||
        dup2(err[1], 2) < 0) {
      // _exit rather than exit, so that the child does not flush the test's buffered output a
      // second time.
      _exit(126);
    }
    // execv searches no PATH and comes after chdir, so a relative path is taken from the work
    // directory.
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent drops the child's ends; with out[1] still open here, reading stdout would never
  // reach its end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  stdin_fd_ = in[1];
  stdout_fd_ = out[0];
  stderr_fd_ = err[0];
  // Only the test's read ends stop blocking; the program's write ends behave as usual.
  fcntl(stdout_fd_, F_SETFL, O_NONBLOCK);
  fcntl(stderr_fd_, F_SETFL, O_NONBLOCK);
}

live_run::~live_run() {
  // A program not waited for is killed and reaped, so a test that fails early leaves no process
  // behind.
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  for (int fd : {stdin_fd_, stdout_fd_, stderr_fd_}) {
    if (fd >= 0) close(fd);
  }
}

// False when the input is closed or the program no longer reads. Writes may block until the
// program makes room in the pipe.
bool live_run::type(std::string_view bytes) {
  if (stdin_fd_ < 0) return false;
  // A program that no longer reads must not kill the test with SIGPIPE.
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  bool all = true;
  while (!bytes.empty()) {
    const ssize_t n = write(stdin_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      all = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (!all) {
    const timespec no_wait{};
    // A pending SIGPIPE has to be taken before the old mask returns, or it would be delivered at
    // that moment.
    sigtimedwait(&pipe_signal, nullptr, &no_wait);  // the SIGPIPE, if it came
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return all;
}

void live_run::end_input() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  // Marks the input closed, so a second call does nothing and type returns false.
  stdin_fd_ = -1;
}

// Waits up to wait_ms for either stream, then takes at most one buffer from each.
void live_run::read_available(int wait_ms) {
  pollfd fds[2] = {{stdout_fd_, POLLIN, 0}, {stderr_fd_, POLLIN, 0}};
  if (poll(fds, 2, wait_ms) <= 0) return;
  char buffer[65536];
  for (int i = 0; i < 2; ++i) {
    if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
  }
}

bool live_run::ended() {
  // Once reaped, the child is never waited for again; status_ keeps its ending for wait().
  if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

// Searches all of stdout so far, so text that arrived before the call matches at once.
bool live_run::wait_for_output(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (out_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (ended()) {
      // The program may have written between the last read and its end.
      read_available(0);
      return out_.find(text) != std::string::npos;
    }
    read_available(10);
  }
  return true;
}

void live_run::send_signal(int sig) {
  // After reaping, the system may give the pid to another process.
  if (!reaped_) kill(pid_, sig);
}

// Does not close stdin: a program still expecting input runs into the timeout unless end_input was
// called.
live_run::ending live_run::wait(std::chrono::milliseconds timeout) {
  ending e;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ended()) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      e.timed_out = true;
      waitpid(pid_, &status_, 0);
      reaped_ = true;
      break;
    }
    // Keeps the pipes drained, as a program blocked on a full pipe would never end.
    read_available(10);
  }
  // What it wrote before it ended: read to the end of both pipes.
  for (int fd : {stdout_fd_, stderr_fd_}) {
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      (fd == stdout_fd_ ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (WIFEXITED(status_)) e.exit_code = WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) e.signal = WTERMSIG(status_);
  e.out = out_;
  e.err = err_;
  return e;
}

// Every line gets its newline, the last too: "a" and "" give "a\n\n", the second being an empty
// answer.
std::string answers(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (std::string_view line : lines) {
    s += line;
    s += '\n';
  }
  return s;
}

std::string answers(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += line + '\n';
  return s;
}

std::string first_line(const std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  // Without a line end, find_first_of gives npos and the whole text is returned.
  return text.substr(0, end);
}

}  // namespace e2e
