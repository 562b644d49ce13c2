// What --answers-from and --resume-at read of a folder is read as anything
// might stand there: a regular file within its limit, or it is named by
// what it is; a FIFO, with or without a writer, a device or a file too
// large never keeps the program waiting nor fills its memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support.h"
#include "../temporary_directory.h"
#include "harness.h"
#include "reference_runs.h"

namespace files_read_from_outside_test {
namespace {

namespace fs = std::filesystem;
using files = std::map<std::string, std::string>;

// A FIFO at `name` in `work`; with a writer, one held open by the test (a
// read of it waits until the writer goes) for as long as the object lives.
class fifo_at {
 public:
  fifo_at(const fs::path& work, const char* name, bool with_writer) {
    EXPECT_EQ(::mkfifo((work / name).c_str(), 0600), 0);
    if (with_writer) writer_ = ::open((work / name).c_str(), O_RDWR);
  }
  ~fifo_at() {
    if (writer_ >= 0) ::close(writer_);
  }
  fifo_at(const fifo_at&) = delete;
  fifo_at& operator=(const fifo_at&) = delete;

 private:
  int writer_ = -1;
};

const std::string& quick_record() {
  static const std::string record = e2e::reference(e2e::phichi_answers).files.at("TK_input");
  return record;
}

e2e::run_result run_in(const files& before, std::vector<std::string> arguments,
                       std::function<void(const fs::path&)> prepare = {}) {
  e2e::run_options o;
  o.files_before = before;
  o.arguments = std::move(arguments);
  o.prepare = std::move(prepare);
  o.time_limit = 20;  // a run that waits is killed: status 124
  return e2e::run_vtcollect("", o);
}

// The record itself: only a regular file of at most 4 KiB (an answer
// record holds about 750 bytes) is read.
TEST(FilesReadFromOutside, TheRecordIsReadOnlyAsARegularFile) {
  std::unique_ptr<fifo_at> fifo;
  const struct {
    const char* title;
    files before;
    std::function<void(const fs::path&)> prepare;
    int status;
    std::string err;
    bool posix_only = true;  // FIFOs and links to devices
  } cases[] = {
      {"a FIFO", {},
       [&fifo](const fs::path& work) { fifo = std::make_unique<fifo_at>(work, "TK_input", false); },
       1, "vtcollect: --answers-from: cannot read 'TK_input': it is a FIFO, not a regular file\r\n"},
      {"a FIFO with a writer", {},
       [&fifo](const fs::path& work) { fifo = std::make_unique<fifo_at>(work, "TK_input", true); },
       1, "vtcollect: --answers-from: cannot read 'TK_input': it is a FIFO, not a regular file\r\n"},
      {"a link to a device", {},
       [](const fs::path& work) { fs::create_symlink("/dev/zero", work / "TK_input"); }, 1,
       "vtcollect: --answers-from: cannot read 'TK_input': it is a device, not a regular file\r\n"},
      {"a record and 4 KiB of blanks", {{"TK_input", quick_record() + std::string(4096, ' ')}}, {},
       2,
       "vtcollect: --answers-from: 'TK_input' is not an answer record as a run writes it: it "
       "holds more than 4096 bytes, more than a run writes. Nothing was printed.\r\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    if (c.posix_only && e2e::has_launcher()) continue;
    const e2e::run_result r = run_in(c.before, {"--answers-from", "TK_input"}, c.prepare);
    fifo.reset();
    EXPECT_EQ(r.exit_code, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // Windows' own device names are devices wherever they are named.
  if (!e2e::has_launcher()) return;
  const e2e::run_result null_device = run_in({}, {"--answers-from", "NUL"});
  EXPECT_EQ(null_device.exit_code, 1);
  EXPECT_EQ(null_device.err,
            "vtcollect: --answers-from: cannot read 'NUL': it is a device, not a regular file\r\n");
}

// --answers-from on the record, its first system call `call` on TK_input
// held back by strace until `meanwhile` has changed the folder.
e2e::run_result with_call_held_back(const std::string& call,
                                    const std::function<bool(const fs::path&)>& meanwhile) {
  const test_support::temporary_directory logs;
  const fs::path log = logs.path() / "strace";
  e2e::run_options o;
  o.files_before = {{"TK_input", quick_record()}};
  o.arguments = {"--answers-from", "TK_input"};
  // The leak check of a sanitized build cannot run under ptrace.
  o.wrapper = "env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 strace -f -qq -o " +
              log.string() + " -e trace=" + call +
              " -P TK_input -e inject=" + call + ":delay_enter=2s:when=1";
  o.time_limit = 20;
  std::thread changer;
  bool changed = false;
  o.prepare = [&](const fs::path& work) {
    changer = std::thread([&changed, &log, &call, &meanwhile, work] {
      for (int i = 0; i < 1000 && !changed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // strace has begun the line of the call held back.
        if (test_support::read_file(log).find(call + "(") != std::string::npos) {
          changed = meanwhile(work);
        }
      }
    });
  };
  const e2e::run_result r = e2e::run_vtcollect("", o);
  changer.join();
  EXPECT_TRUE(changed) << test_support::read_file(log);
  return r;
}

// What stands at the record's name changes between the look at it and its
// open, or while it is read: a FIFO put in its place is opened without
// waiting for a writer and refused; a file that grows past the limit is
// read no further.
TEST(FilesReadFromOutside, ARecordChangedAfterItWasLookedAt) {
  if (e2e::has_launcher()) GTEST_SKIP() << "strace follows a POSIX program";
  if (std::system("command -v strace > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  const e2e::run_result fifo = with_call_held_back("openat", [](const fs::path& work) {
    fs::remove(work / "TK_input");
    return ::mkfifo((work / "TK_input").c_str(), 0600) == 0;
  });
  EXPECT_EQ(fifo.exit_code, 1);
  EXPECT_TRUE(fifo.err.ends_with(
      "vtcollect: --answers-from: cannot read 'TK_input': it is a FIFO, not a regular file\r\n"))
      << fifo.err;

  const e2e::run_result grown = with_call_held_back("read", [](const fs::path& work) {
    std::ofstream(work / "TK_input", std::ios::binary | std::ios::app) << std::string(4000, ' ');
    return true;
  });
  EXPECT_EQ(grown.exit_code, 2);
  EXPECT_TRUE(grown.err.ends_with(
      "vtcollect: --answers-from: 'TK_input' is not an answer record as a run writes it: it "
      "holds more than 4096 bytes, more than a run writes. Nothing was printed.\r\n"))
      << grown.err;
}

// The resume reads the same record the same way: refused, not waiting.
TEST(FilesReadFromOutside, AResumeAtAFifoRecordIsRefused) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a FIFO is POSIX's";
  for (const bool with_writer : {false, true}) {
    SCOPED_TRACE(with_writer ? "with a writer" : "without a writer");
    std::unique_ptr<fifo_at> fifo;
    files folder = e2e::reference(e2e::phichi_answers).files;
    folder.erase("TK_input");
    const e2e::run_result r = run_in(folder, {"--resume-at", "2"}, [&](const fs::path& work) {
      fifo = std::make_unique<fifo_at>(work, "TK_input", with_writer);
    });
    fifo.reset();
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_NE(r.err.find("TK_input"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("it is a FIFO, not a regular file"), std::string::npos) << r.err;
    EXPECT_EQ(r.files, folder);
  }
}

// A FIFO beside the record that a writer holds open: a read of it would
// wait for as long as the writer lives. --answers-from names it; the resume
// ends, whatever it makes of the folder.
TEST(FilesReadFromOutside, AFifoBesideWithAWriterKeepsNothingWaiting) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a FIFO is POSIX's";
  const files run = e2e::reference(e2e::phichi_answers).files;
  for (const char* name : {"manip.kccd", "nkcd.cmd"}) {
    SCOPED_TRACE(name);
    files folder = run;
    folder.erase(name);
    std::unique_ptr<fifo_at> fifo;
    const auto prepare = [&](const fs::path& work) {
      fifo = std::make_unique<fifo_at>(work, name, true);
    };
    const e2e::run_result printed = run_in(folder, {"--answers-from", "TK_input"}, prepare);
    fifo.reset();
    EXPECT_EQ(printed.exit_code, 0);
    EXPECT_TRUE(printed.err.starts_with("vtcollect: --answers-from: '" + std::string(name) +
                                        "' is not compared: it is a FIFO, not a regular file.\r\n"))
        << printed.err;
    const e2e::run_result resumed = run_in(folder, {"--resume-at", "2"}, prepare);
    fifo.reset();
    EXPECT_NE(resumed.exit_code, 124) << "the resume waits";
    EXPECT_NE(resumed.exit_code, 137) << "the resume waits";
  }
}

}  // namespace
}  // namespace files_read_from_outside_test
