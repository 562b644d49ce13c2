// Output that cannot be created or written. A file the program cannot create
// (a directory of that name stands in the way) or cannot write (the disk is
// full, so its buffer fails when written out, perhaps only at close) ends the
// run with status 1, a diagnostic naming the file and the system's reason,
// and the line that no file was changed: an earlier run's files stay exactly
// as they were, none of the run's own is left, and the console announces
// nothing that did not happen. A console that cannot be written does not
// stop the run.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "full_disk.h"
#include "harness.h"
#include "reference_runs.h"
#include "../support.h"

namespace fs = std::filesystem;

namespace failure_test {
namespace {

using e2e::omega_answers;
using e2e::phichi_answers;
using e2e::reference;


enum class obstacle { directory, full_disk, fifo, socket, full_device };

// The files in the order the runs write them out.
const std::vector<std::string> omega_order = {"nkcd.cmd",         "manip.kccd",
                                              "TK_HTML.buf",      "TK_denzo_x.buf",
                                              "TK_denzo_out.buf", "TK_nprocess_out.buf",
                                              "TK_input"};
const std::vector<std::string> phichi_order = {"nkcd.cmd", "manip.kccd", "TK_HTML.buf",
                                               "TK_dirax_out.buf", "TK_nprocess_out.buf",
                                               "TK_input"};

struct failure_case {
  const char* file;
  const std::string* answers;
  const std::vector<std::string>* order;
  // The files finished before the failing one was opened: written, and
  // still not kept.
  std::vector<std::string> complete;
  // What the console shows last: the run ends right after it.
  std::string_view last_shown;
};

// The files in the order the run creates them; each case fails at one.
const failure_case failure_cases[] = {
    {"nkcd.cmd",
     &omega_answers,
     &omega_order,
     {},
     ">>> Enter ending temperature (90-370 K)         : "},
    {"manip.kccd", &omega_answers, &omega_order, {"nkcd.cmd"}, "  > Enter your choice :  "},
    {"TK_HTML.buf",
     &omega_answers,
     &omega_order,
     {"nkcd.cmd", "manip.kccd"},
     "  >>> Enter space group (ex: P2):  "},
    {"TK_denzo_x.buf",
     &omega_answers,
     &omega_order,
     {"nkcd.cmd", "manip.kccd"},
     "  >>> Enter space group (ex: P2):  "},
    {"TK_denzo_out.buf",
     &omega_answers,
     &omega_order,
     {"nkcd.cmd", "manip.kccd"},
     "  >>> Enter space group (ex: P2):  "},
    {"TK_nprocess_out.buf",
     &omega_answers,
     &omega_order,
     {"nkcd.cmd", "manip.kccd"},
     "  >>> Enter space group (ex: P2):  "},
    {"TK_dirax_out.buf",
     &phichi_answers,
     &phichi_order,
     {"nkcd.cmd", "manip.kccd"},
     "  > Enter your choice :  "},
    // The closing instructions come before the answer record.
    {"TK_input",
     &omega_answers,
     &omega_order,
     {"nkcd.cmd", "manip.kccd", "TK_HTML.buf", "TK_denzo_x.buf", "TK_denzo_out.buf",
      "TK_nprocess_out.buf"},
     "         manip.kccd\r\n "},
};

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The disk has room for the files written out before the failing one and
// not a page more.
std::uintmax_t room_before(const failure_case& c, const e2e::run_result& normal) {
  std::uintmax_t pages = 0;
  for (const std::string& name : *c.order) {
    if (name == c.file) break;
    pages += e2e::pages_of(normal.files.at(name));
  }
  return pages;
}

void make_socket(const fs::path& where) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(where.string().size(), sizeof address.sun_path);
  std::strncpy(address.sun_path, where.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  ::close(fd);
}

void place(obstacle o, const fs::path& where) {
  switch (o) {
    case obstacle::directory:
      fs::create_directory(where);
      break;
    case obstacle::fifo:
      ASSERT_EQ(::mkfifo(where.c_str(), 0644), 0) << std::strerror(errno);
      break;
    case obstacle::socket:
      make_socket(where);
      break;
    case obstacle::full_device:
      fs::create_symlink("/dev/full", where);
      break;
    case obstacle::full_disk:
      break;
  }
}

// The system's reason, or what stands in the file's way.
bool gives_reason(obstacle o, const std::string& diagnostic) {
  switch (o) {
    case obstacle::directory:
      // POSIX refuses to open a directory as a file with EISDIR, Windows
      // with EACCES.
      return contains(diagnostic, std::strerror(EISDIR)) ||
             contains(diagnostic, "Permission denied");
    case obstacle::full_disk:
      return contains(diagnostic, std::strerror(ENOSPC));
    case obstacle::fifo:
      return contains(diagnostic, ": it is a FIFO, not a regular file");
    case obstacle::socket:
      return contains(diagnostic, ": it is a socket, not a regular file");
    case obstacle::full_device:
      return contains(diagnostic, ": it is a device, not a regular file");
  }
  return false;
}

void check_failure(const failure_case& c, obstacle o) {
  const e2e::run_result& normal = reference(*c.answers);
  ASSERT_EQ(normal.exit_code, 0);
  const std::map<std::string, std::string>& earlier = reference(phichi_answers).files;
  e2e::run_options options;
  if (o == obstacle::full_disk) {
    options = e2e::on_full_disk(room_before(c, normal), earlier);
  } else {
    e2e::run_options placed;
    placed.prepare = [&](const fs::path& work) {
      fs::remove(work / c.file);
      place(o, work / c.file);
    };
    options = e2e::over_earlier_run(placed);
  }
  // A FIFO must not keep the run waiting for a reader that never comes.
  options.time_limit = 30;
  const e2e::run_result r = e2e::run_vtcollect(*c.answers, options);

  EXPECT_EQ(r.exit_code, 1);
  const std::string diagnostic = e2e::first_line(r.err);
  EXPECT_NE(diagnostic.find(c.file), std::string::npos) << diagnostic;
  EXPECT_TRUE(gives_reason(o, diagnostic)) << diagnostic;
  EXPECT_TRUE(r.err.ends_with("\r\n" + e2e::no_file_was_changed)) << r.err;

  // The console shows the run as it went, up to the failure and no further:
  // no announcement of the failed file, no instructions for an unfinished set.
  EXPECT_TRUE(normal.out.starts_with(r.out)) << r.out;
  EXPECT_TRUE(r.out.ends_with(c.last_shown)) << r.out;

  // Nothing of the run is kept, not even the files it had finished: the
  // earlier run's files as they were (but for the obstacle), no temporary.
  std::map<std::string, std::string> expected = earlier;
  if (o != obstacle::full_disk) expected.erase(c.file);
  EXPECT_TRUE(r.files == expected) << testing::PrintToString(test_support::names_of(r.files));
}

TEST(FileFailure, FileThatCannotBeCreated) {
  for (const failure_case& c : failure_cases) {
    SCOPED_TRACE(c.file);
    check_failure(c, obstacle::directory);
  }
}

TEST(FileFailure, FileThatCannotBeWritten) {
  if (!small_tmpfs::unavailable().empty()) GTEST_SKIP() << small_tmpfs::unavailable();
  for (const failure_case& c : failure_cases) {
    SCOPED_TRACE(c.file);
    check_failure(c, obstacle::full_disk);
  }
}

// Neither a FIFO (opened, it would wait for a reader), nor a socket, nor a
// device (/dev/full would refuse the records, /dev/null swallow them) is
// taken for a file: each is refused when the file is created, as a
// directory is, and the run never hangs.
TEST(FileFailure, NoRegularFileInThePlaceOfOne) {
  if (e2e::has_launcher()) GTEST_SKIP() << "FIFOs, sockets and devices are POSIX's";
  for (obstacle o : {obstacle::fifo, obstacle::socket, obstacle::full_device}) {
    for (const failure_case& c : failure_cases) {
      SCOPED_TRACE(c.file);
      check_failure(c, o);
    }
  }
}

// A long series fills the 8192-byte buffer many times over: the first
// write-out fails while records are still being added, and the run stops
// when the file is complete, before it is announced.
TEST(FileFailure, WriteOutFailsWhileTheFileIsBeingWritten) {
  if (!small_tmpfs::unavailable().empty()) GTEST_SKIP() << small_tmpfs::unavailable();
  const e2e::answer_set long_series = {
      .label = "Long",
      .t_initial = "90",
      .t_final = "370",
      .t_step = "1",
      .ramp_speed = "360",
      .scan_type = "1",
      .distance = "40",
      .frame_width = "0.5",
      .scan_width = "90",
      .time_per_frame = "1",
      .t_ending = "300",
      .shutdown = "y",
      .execute = "y",
      .cell_method = "1",
      .continue_process = "y",
      .space_group = "P1",
  };
  const e2e::run_result r = e2e::run_vtcollect(long_series.text(), e2e::on_full_disk(0));
  ASSERT_GT(reference(long_series.text()).files.at("nkcd.cmd").size(), 4 * 8192u);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(e2e::first_line(r.err).find(std::string("nkcd.cmd: ") + std::strerror(ENOSPC)),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(r.out.ends_with(">>> Enter ending temperature (90-370 K)         : "));
  EXPECT_TRUE(r.files.empty());
}

// The files written before are not kept, and the later ones never created.
TEST(FileFailure, NoFileOfTheRunIsKept) {
  e2e::run_options options;
  options.prepare = [](const fs::path& work) { fs::create_directory(work / "manip.kccd"); };
  const e2e::run_result r = e2e::run_vtcollect(omega_answers, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.files.empty()) << testing::PrintToString(test_support::names_of(r.files));
  EXPECT_EQ(r.modes.size(), 1u) << "the directory alone";
}

// A list of another run kind in the way changes nothing: it is not written.
TEST(FileFailure, ObstacleToAFileTheRunDoesNotWrite) {
  e2e::run_options options;
  options.prepare = [](const fs::path& work) { fs::create_directory(work / "TK_dirax_out.buf"); };
  const e2e::run_result r = e2e::run_vtcollect(omega_answers, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.files, reference(omega_answers).files);
}

// The console going away is no reason to lose the files: the run goes on and
// writes them exactly as usual. A closed standard output is the null device
// and the run ends normally; one that refuses the records (a full disk) is
// said, with status 1, and the files are in place.
TEST(ConsoleFailure, StandardOutputClosedOrFull) {
  struct ending {
    const char* target;
    int status;
    std::string err;
  };
  const ending endings[] = {
      {"&-", 0, ""},
      {"/dev/full", 1,
       "vtcollect: write error: " + std::string(std::strerror(ENOSPC)) +
           "\r\n  the files of the run are in place\r\n"},
  };
  for (const ending& e : endings) {
    SCOPED_TRACE(e.target);
    // Under wine a closed standard output is no null device: its writes
    // fail, and the run says so. Only the full disk is the same there.
    if (e2e::has_launcher() && std::string(e.target) == "&-") continue;
    e2e::run_options options;
    options.stdout_to = e.target;
    const e2e::run_result r = e2e::run_vtcollect(omega_answers, options);
    EXPECT_EQ(r.exit_code, e.status);
    EXPECT_EQ(r.err, e.err);
    // Nothing meant for the console lands in a file that took its place.
    EXPECT_EQ(r.files, reference(omega_answers).files);
  }
}

// A diagnostic that cannot be shown still leaves its exit status, and the
// directory as it was. With standard error closed, no file of the run may
// take its descriptor and catch the diagnostic.
TEST(ConsoleFailure, StandardErrorClosedOrFull) {
  // The input ends at the shutdown question: the run ends with a diagnostic.
  const std::string cut = e2e::omega_run.text_before(e2e::q::shutdown);
  for (const char* target : {"&-", "/dev/full"}) {
    SCOPED_TRACE(target);
    e2e::run_options options = e2e::over_earlier_run();
    options.stderr_to = target;
    const e2e::run_result r = e2e::run_vtcollect(cut, options);
    EXPECT_EQ(r.exit_code, 12);
    e2e::expect_earlier_run_intact(r);
  }
}

}  // namespace
}  // namespace failure_test
