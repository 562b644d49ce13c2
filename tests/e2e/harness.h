// Runs the real vtcollect binary as an operator would: answers on standard
// input, in a fresh empty directory, and collects everything it leaves.
//
// The program is $VTCOLLECT_PROGRAM (default: the one just built), started
// through $VTCOLLECT_LAUNCHER when set (e.g. wine for the Windows build).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../expected_bytes.h"
#include "../temporary_directory.h"
#include "answer_sets.h"

namespace e2e {

struct run_result {
  int exit_code = -1;
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
  // Every regular file left in the working directory: name -> bytes.
  std::map<std::string, std::string> files;
  // Every entry left there, of whatever type: name -> permission bits (of
  // the entry itself, a link not followed).
  std::map<std::string, unsigned> modes;
};

struct run_options {
  // Files to place in the directory before the run: name -> bytes.
  std::map<std::string, std::string> files_before;
  std::vector<std::string> arguments;
  // Run without any standard input at all (closed), instead of `input`.
  bool close_stdin = false;
  // Called with the working directory after `files_before` is placed, for
  // what a plain file cannot be (a directory, a symbolic link).
  std::function<void(const std::filesystem::path&)> prepare;
  // When set, where standard output or error goes instead of being captured,
  // as a shell redirection target: "&-" (closed), "/dev/full".
  std::string stdout_to;
  std::string stderr_to;
  // Called with the working directory once the files left there are
  // collected, before it is removed: to unmount what `prepare` mounted.
  std::function<void(const std::filesystem::path&)> finish;
  // Where standard input comes from instead of `input`: a path ("/dev/zero",
  // a directory), or the output of a shell command (a generated gigabyte).
  std::string stdin_from;
  std::string stdin_command;
  // The program's address space in KiB (ulimit -v); 0 for no limit.
  std::uintmax_t memory_limit_kib = 0;
  // The largest file it may write, in blocks of ulimit -f; 0 for no limit.
  std::uintmax_t file_size_limit_blocks = 0;
  // A command the program is started under, as a shell words prefix:
  // "setpriv --reuid=65534 ...", "strace ...".
  std::string wrapper;
  // Seconds after which the program is killed (timeout(1): status 124 or
  // 137); 0 for no limit.
  int time_limit = 0;
};

run_result run_vtcollect(std::string_view input, const run_options& options = {});

// The program under test, as run_vtcollect starts it (without a launcher).
std::string program_path();

// Set when the program runs through a launcher (e.g. wine): signals, memory
// limits and file-system faults of POSIX then do not reach it as such.
bool has_launcher();

// The seed of a test's random cases: VTCOLLECT_TEST_SEED when set, so that
// a failure repeats, else a new one. Printed either way.
unsigned test_seed();

// The words that start the program with these arguments: the launcher when
// there is one, the program, the arguments; for a test that starts it itself.
std::vector<std::string> program_command(std::vector<std::string> arguments);

// A fresh empty directory for runs of the test's own making, removed with
// everything in it when the object goes.
class scratch_directory {
 public:
  scratch_directory();

  const std::filesystem::path& work() const { return work_; }
  // Places files: name -> bytes.
  void place(const std::map<std::string, std::string>& files) const;
  // Every regular file in it: name -> bytes.
  std::map<std::string, std::string> files() const;
  // Every entry in it: name -> permission bits.
  std::map<std::string, unsigned> modes() const;
  // The names of every entry in it, of whatever type.
  std::vector<std::string> names() const;

 private:
  test_support::temporary_directory root_;
  std::filesystem::path work_;
};

// A run started on its own, in a given directory, its standard input a pipe
// that the test holds: for what happens while it waits at a prompt or while
// it writes its files. The program is killed if it still runs at the end.
class live_run {
 public:
  struct ending {
    int exit_code = -1;  // when it exited
    int signal = 0;      // when a signal ended it
    bool timed_out = false;
    std::string out;
    std::string err;
  };

  explicit live_run(const std::filesystem::path& work, std::vector<std::string> arguments = {});
  ~live_run();
  live_run(const live_run&) = delete;
  live_run& operator=(const live_run&) = delete;

  pid_t pid() const { return pid_; }
  // Types bytes on its standard input; false once it reads no more.
  bool type(std::string_view bytes);
  // Closes its standard input: the end of the answers.
  void end_input();
  // Waits until its standard output holds `text` (true), or until it ended
  // or `timeout` passed (false).
  bool wait_for_output(std::string_view text,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Whether it has ended (its status is then kept for wait()).
  bool ended();
  void send_signal(int sig);
  // Waits for its end; after `timeout` it is killed (SIGKILL) and timed_out.
  ending wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  void read_available(int wait_ms);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string out_;
  std::string err_;
};

// Console bytes of displayed lines (screen) and file bytes (records).
using expected_bytes::records;
using expected_bytes::screen;

// Answers joined with LF, each line ended.
std::string answers(std::initializer_list<std::string_view> lines);
std::string answers(const std::vector<std::string>& lines);

// The answers of examples/omega_100_300K.answers, as typed: 'Omega 100-300 K',
// 100 to 300 K by 20 at 120 K/h, omega scans at 40 mm, 1 of 30 degrees,
// 20 s; ending 293; y, y, 1, y, P21/c.
inline const answer_set omega_example = {
    .label = "'Omega 100-300 K'",
    .t_initial = "100",
    .t_final = "300",
    .t_step = "20",
    .ramp_speed = "120",
    .scan_type = "1",
    .distance = "40",
    .frame_width = "1",
    .scan_width = "30",
    .time_per_frame = "20",
    .t_ending = "293",
    .shutdown = "y",
    .execute = "y",
    .cell_method = "1",
    .continue_process = "y",
    .space_group = "P21/c",
};

// The first line of standard error (without its line end).
std::string first_line(const std::string& text);

}  // namespace e2e
