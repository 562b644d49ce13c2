// The files of a run read from outside it (TK_input, and the files beside
// it): a regular file within its size limit is read whole; anything else is
// named by what it is, never read, and nothing waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_directory.h"
#include "answers/answers_from.h"
#include "experiment/kappa_ccd_module.h"
#include "run/run_sequence.h"

namespace vtcollect::run_file_reading_test {
namespace {

namespace fs = std::filesystem;
using outcome = file_reading::outcome;

// `f()`, or nothing when it has not returned within 10 s (it is left
// waiting, and the test fails).
template <class F>
auto within_seconds(F f) -> std::optional<decltype(f())> {
  using result = decltype(f());
  auto task = std::make_shared<std::packaged_task<result()>>(std::move(f));
  std::future<result> done = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
  return done.get();
}

void write(const fs::path& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

void sparse(const fs::path& name, std::uintmax_t size) {
  write(name, "x");
  fs::resize_file(name, size);
}

// A socket bound at `name`, which stays there when it is closed.
void socket_at(const char* name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, name, sizeof a.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
  ::close(fd);
}

class RunFileReading : public scratch_directory_test {};

TEST_F(RunFileReading, OnlyARegularFileWithinItsLimitIsRead) {
  const std::string record(4096, 'r');
  struct reading_case {
    const char* title;
    const char* path;
    const char* name;  // the file of the run it is read as
    std::function<void()> make;
    outcome what;
    std::string reason;
    std::string system_reason = {};
  };
  const reading_case cases[] = {
      {"a record of 4096 bytes, its limit", "TK_input", "TK_input",
       [&] { write("TK_input", record); }, outcome::read, ""},
      {"a record of 4097 bytes", "TK_input", "TK_input", [&] { write("TK_input", record + "\n"); },
       outcome::too_large, "it holds more than 4096 bytes, more than a run writes"},
      {"a list of 512 KiB and one byte", "TK_HTML.buf", "TK_HTML.buf",
       [] { sparse("TK_HTML.buf", (std::uintmax_t{512} << 10) + 1); }, outcome::too_large,
       "it holds more than 524288 bytes, more than a run writes"},
      {"nkcd.cmd of 16 MiB and one byte", "nkcd.cmd", "nkcd.cmd",
       [] { sparse("nkcd.cmd", (std::uintmax_t{16} << 20) + 1); }, outcome::too_large,
       "it holds more than 16777216 bytes, more than a run writes"},
      {"manip.kccd of 200 MB", "manip.kccd", "manip.kccd",
       [] { sparse("manip.kccd", 200'000'000); }, outcome::too_large,
       "it holds more than 8388608 bytes, more than a run writes"},
      {"a FIFO", "TK_input", "TK_input", [] { ASSERT_EQ(::mkfifo("TK_input", 0600), 0); },
       outcome::not_regular, "it is a FIFO, not a regular file"},
      {"a link to a FIFO", "manip.kccd", "manip.kccd",
       [] {
         ASSERT_EQ(::mkfifo("pipe", 0600), 0);
         fs::create_symlink("pipe", "manip.kccd");
       },
       outcome::not_regular, "it is a FIFO, not a regular file"},
      {"a directory", "TK_input", "TK_input", [] { fs::create_directory("TK_input"); },
       outcome::not_regular, "it is a directory, not a regular file"},
      {"a link to a device", "TK_input", "TK_input",
       [] { fs::create_symlink("/dev/zero", "TK_input"); }, outcome::not_regular,
       "it is a device, not a regular file"},
      {"a socket", "nkcd.cmd", "nkcd.cmd", [] { socket_at("nkcd.cmd"); }, outcome::not_regular,
       "it is a socket, not a regular file"},
      {"absent", "TK_input", "TK_input", [] {}, outcome::absent, "it is absent",
       "No such file or directory"},
      {"a link to nothing", "TK_input", "TK_input",
       [] { fs::create_symlink("nowhere", "TK_input"); }, outcome::absent, "it is absent",
       "No such file or directory"},
      {"below a file", "file/TK_input", "TK_input", [] { write("file", "x"); }, outcome::absent,
       "it is absent", "Not a directory"},
      // A name that cannot even be looked at is not taken as absent.
      {"a link to itself", "manip.kccd", "manip.kccd",
       [] { fs::create_symlink("manip.kccd", "manip.kccd"); }, outcome::unreadable,
       "it cannot be read: Too many levels of symbolic links",
       "Too many levels of symbolic links"},
  };
  for (const reading_case& c : cases) {
    SCOPED_TRACE(c.title);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    c.make();
    const std::optional<file_reading> r =
        within_seconds([&c] { return read_run_file(c.path, c.name); });
    ASSERT_TRUE(r) << "the read waits";
    EXPECT_EQ(r->what, c.what);
    EXPECT_EQ(r->reason, c.reason);
    EXPECT_EQ(r->system_reason, c.system_reason);
    EXPECT_EQ(r->bytes, c.what == outcome::read ? record : "");
    // TK_input's own words: the system's where it has them.
    if (std::string_view(c.name) != "TK_input") continue;
    std::string bytes;
    std::string reason;
    EXPECT_EQ(read_record_bytes(c.path, bytes, reason), c.what == outcome::read);
    EXPECT_EQ(reason, c.system_reason.empty() ? c.reason : c.system_reason);
  }
}

// A FIFO that a writer holds open has nothing to read yet: a read of it
// would wait for as long as the writer lives.
TEST_F(RunFileReading, AFifoWithAWriterIsNotRead) {
  ASSERT_EQ(::mkfifo("TK_input", 0600), 0);
  const int writer = ::open("TK_input", O_RDWR);
  ASSERT_GE(writer, 0);
  const std::optional<file_reading> r =
      within_seconds([] { return read_run_file("TK_input", "TK_input"); });
  ASSERT_TRUE(r) << "the read waits";
  EXPECT_EQ(r->what, outcome::not_regular);
  EXPECT_EQ(r->reason, "it is a FIFO, not a regular file");
  ::close(writer);
}

// A FIFO is looked at, never opened: a writer that waits in its open for a
// reader still waits (an open would let it go, and opening a device can
// act on it).
TEST_F(RunFileReading, AFifoIsNeverOpened) {
  ASSERT_EQ(::mkfifo("manip.kccd", 0600), 0);
  std::future<int> writer = std::async(std::launch::async, [] { return ::open("manip.kccd", O_WRONLY); });
  ASSERT_EQ(writer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  const std::optional<file_reading> r =
      within_seconds([] { return read_run_file("manip.kccd", "manip.kccd"); });
  ASSERT_TRUE(r) << "the read waits";
  EXPECT_EQ(r->what, outcome::not_regular);
  EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
      << "the FIFO was opened";
  // The writer let go.
  const int reader = ::open("manip.kccd", O_RDONLY | O_NONBLOCK);
  const int written = writer.get();
  ::close(reader);
  if (written >= 0) ::close(written);
}

TEST_F(RunFileReading, FilesBesideTheRecordSayWhyEachIsNotRead) {
  fs::create_directory("old");
  write("old/nkcd.cmd", "the command file\r\n");
  ASSERT_EQ(::mkfifo("old/manip.kccd", 0600), 0);
  fs::create_directory("old/TK_denzo_x.buf");
  sparse("old/TK_dirax_out.buf", 600'000);
  const std::optional<files_found> found =
      within_seconds([] { return read_files_beside("old/TK_input"); });
  ASSERT_TRUE(found) << "the read waits";
  ASSERT_EQ(found->read.size(), 1u);
  EXPECT_EQ(found->read[0].name, "nkcd.cmd");
  EXPECT_EQ(found->read[0].shown, "'old/nkcd.cmd'");
  EXPECT_EQ(found->read[0].bytes, "the command file\r\n");
  // In the order a run writes them; TK_input is the record itself.
  const struct {
    const char* name;
    outcome what;
    const char* reason;
  } expected[] = {
      {"manip.kccd", outcome::not_regular, "it is a FIFO, not a regular file"},
      {"TK_HTML.buf", outcome::absent, "it is absent"},
      {"TK_denzo_x.buf", outcome::not_regular, "it is a directory, not a regular file"},
      {"TK_denzo_out.buf", outcome::absent, "it is absent"},
      {"TK_dirax_out.buf", outcome::too_large,
       "it holds more than 524288 bytes, more than a run writes"},
      {"TK_nprocess_out.buf", outcome::absent, "it is absent"},
  };
  ASSERT_EQ(found->not_read.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(found->not_read[i].name, expected[i].name);
    EXPECT_EQ(found->not_read[i].shown, "'old/" + std::string(expected[i].name) + "'");
    EXPECT_EQ(found->not_read[i].what, expected[i].what);
    EXPECT_EQ(found->not_read[i].reason, expected[i].reason);
  }
  // --answers-from names those present, one line each.
  std::ostringstream err;
  EXPECT_EQ(files_beside("old/TK_input", err).size(), 1u);
  EXPECT_EQ(err.str(),
            "vtcollect: --answers-from: 'old/manip.kccd' is not compared: it is a FIFO, not a "
            "regular file.\r\n"
            "vtcollect: --answers-from: 'old/TK_denzo_x.buf' is not compared: it is a directory, "
            "not a regular file.\r\n"
            "vtcollect: --answers-from: 'old/TK_dirax_out.buf' is not compared: it holds more "
            "than 524288 bytes, more than a run writes.\r\n");
}

// Each limit is a few times the most that any plan writes of its file: the
// plans of 2801 points (the most the dialogue takes), a label of 64
// characters, each kind of scans, indexation and processing.
TEST(RunFileLimits, AreAFewTimesTheLargestPlansFiles) {
  const std::string label = "'" + std::string(64, 'L') + "'";
  const std::vector<std::vector<std::string>> largest = {
      // Phi/chi scans: the longest blocks of nkcd.cmd.
      {label, "90", "370", "0.09999", "360", "2", "40", "120", "293", "y", "y", "1"},
      // Omega scans, DIRAX, processing: the longest manip.kccd.
      {label, "90", "370", "0.09999", "360", "1", "40", "0.5", "90", "120", "293", "y", "y", "2",
       "y", "P 21 21 21 abcde"},
      // Both indexations: every list.
      {label, "90", "370", "0.09999", "360", "1", "40", "0.5", "90", "120", "293", "y", "y", "3",
       "y", "P 21 21 21 abcde"},
  };
  std::map<std::string, std::uint64_t> most;
  for (const std::vector<std::string>& lines : largest) {
    memory_run run(lines);
    kappa_ccd_module m;
    ASSERT_TRUE(run.run(m).is_ok());
    const auto files = run.s().files.all();
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::uint64_t& n = most[std::string(output_files::names[i])];
      n = std::max(n, files[i]->bytes());
    }
  }
  EXPECT_EQ(most["nkcd.cmd"], 3011163u);  // the figures the limits were set from
  EXPECT_EQ(most["manip.kccd"], 1579008u);
  for (const auto& [name, bytes] : most) {
    SCOPED_TRACE(name);
    ASSERT_GT(bytes, 0u);
    EXPECT_GE(size_limit_of(name), 4 * bytes);
    EXPECT_LE(size_limit_of(name), 6 * bytes);
  }
}

}  // namespace
}  // namespace vtcollect::run_file_reading_test
