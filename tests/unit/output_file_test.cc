// Output files: records ended by CR LF, an existing file replaced, writes in
// whole 8192-byte blocks under a temporary name that takes the file's name
// when it is complete, and write failures reported with the file's name.
#include "files/output_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "../small_tmpfs.h"
#include "scratch_directory.h"

namespace vtcollect::output_file_test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_here() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    if (entry.path().filename() != ".filling") names.insert(entry.path().filename().string());
  }
  return names;
}

// Each test runs in a fresh empty directory, the current one while it runs.
// Its files belong to a run that has not claimed the directory: each is put
// in place as soon as it is closed.
class OutputFileTest : public scratch_directory_test {
 protected:
  run_files run_;

  static std::string contents(const std::string& name) { return read_file(name); }
  // What an open file has written so far: it is under its temporary name.
  static std::string written_so_far(const std::string& name) {
    return read_file(temporary_of(name));
  }
  // Bytes on disk: under the temporary name while the file is open.
  static std::uintmax_t size_on_disk(const std::string& name) {
    const std::string temporary = temporary_of(name);
    return fs::file_size(!temporary.empty() ? temporary : name);
  }
};

TEST_F(OutputFileTest, EveryRecordEndsWithCrLf) {
  output_file f(run_);
  ASSERT_TRUE(f.open("nkcd.cmd").is_ok());
  EXPECT_TRUE(f.is_open());
  f.write_record("first");
  f.write_record("");
  f.write_records({"  trailing blanks  ", "last"});
  ASSERT_TRUE(f.close().is_ok());
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(contents("nkcd.cmd"), "first\r\n\r\n  trailing blanks  \r\nlast\r\n");
}

// An existing file of that name is replaced whole, at the opening: nothing
// of its bytes stays, however few records the new one holds.
TEST_F(OutputFileTest, ExistingLongerFileIsReplaced) {
  std::string old;
  for (int i = 0; i < 200; ++i) old += "an older and longer line " + std::to_string(i) + "\r\n";
  struct replace_case {
    const char* what;
    std::vector<std::string> records;
    std::string expected;
  };
  const replace_case cases[] = {
      {"one record", {"new"}, "new\r\n"},
      {"no record", {}, ""},
  };
  for (const replace_case& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream("manip.kccd", std::ios::binary) << old; }
    output_file f(run_);
    ASSERT_TRUE(f.open("manip.kccd").is_ok());
    for (const std::string& record : c.records) f.write_record(record);
    ASSERT_TRUE(f.close().is_ok());
    EXPECT_EQ(contents("manip.kccd"), c.expected);
  }
}

// Records reach the disk only in whole 8192-byte blocks until a flush or
// the close writes out the rest.
TEST_F(OutputFileTest, WritesWholeBlocks) {
  output_file f(run_);
  ASSERT_TRUE(f.open("out.txt").is_ok());
  const std::string record(98, 'r');  // 100 bytes with CR LF
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    f.write_record(record);
    expected += record + "\r\n";
    const std::uintmax_t size = size_on_disk("out.txt");
    ASSERT_EQ(size % 8192, 0u) << "after record " << i;
    ASSERT_LE(size, expected.size());
    ASSERT_LE(expected.size() - size, 8192u);
  }
  EXPECT_EQ(size_on_disk("out.txt"), 3u * 8192);  // 30000 bytes written
  ASSERT_TRUE(f.close().is_ok());
  EXPECT_EQ(contents("out.txt"), expected);
}

TEST_F(OutputFileTest, SmallFileStaysEmptyUntilFlush) {
  output_file f(run_);
  ASSERT_TRUE(f.open("small.txt").is_ok());
  f.write_records({"one", "two"});
  EXPECT_EQ(size_on_disk("small.txt"), 0u);
  ASSERT_TRUE(f.flush().is_ok());
  EXPECT_EQ(written_so_far("small.txt"), "one\r\ntwo\r\n");
  f.write_record("three");
  EXPECT_EQ(size_on_disk("small.txt"), 10u);
  ASSERT_TRUE(f.close().is_ok());
  EXPECT_EQ(contents("small.txt"), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(OutputFileTest, RecordLongerThanTheBuffer) {
  const std::string record(20000, 'x');
  output_file f(run_);
  ASSERT_TRUE(f.open("long.txt").is_ok());
  f.write_record("a");
  f.write_record(record);
  f.write_record("b");
  EXPECT_EQ(size_on_disk("long.txt"), 16384u);
  ASSERT_TRUE(f.close().is_ok());
  EXPECT_EQ(contents("long.txt"), "a\r\n" + record + "\r\nb\r\n");
}

// A record given as its fields is the fields one after the other, whether it
// fits the rest of the buffer or runs over its end.
TEST_F(OutputFileTest, RecordOfFields) {
  output_file f(run_);
  ASSERT_TRUE(f.open("fields.txt").is_ok());
  const std::string first(8188, 'a');  // 8190 bytes: two left in the buffer
  f.write_record({first});
  f.write_record({"POS ", "", "dx=", " 40.00"});  // over the end of the buffer
  EXPECT_EQ(size_on_disk("fields.txt"), 8192u);
  f.write_record({"T", "=", "95"});  // fits
  f.write_record(std::initializer_list<std::string_view>{});
  ASSERT_TRUE(f.close().is_ok());
  EXPECT_EQ(contents("fields.txt"), first + "\r\nPOS dx= 40.00\r\nT=95\r\n\r\n");
  EXPECT_EQ(f.records(), 4u);
  EXPECT_EQ(f.bytes(), contents("fields.txt").size());
}

// A block of records is written as it stands at each write: its slots hold
// what was put there last, cut to their width, and the records around them
// keep their places.
TEST_F(OutputFileTest, BlockOfRecordsWithSlots) {
  record_block block;
  block.add({"POS ", "x"});
  const record_block::slot t = block.add("FILENAME ", 3, "K_1001.kcd");
  block.add({" "});
  EXPECT_EQ(block.bytes(), "POS x\r\nFILENAME    K_1001.kcd\r\n \r\n");
  EXPECT_EQ(block.records(), 3u);

  output_file f(run_);
  ASSERT_TRUE(f.open("block.txt").is_ok());
  std::string expected;
  for (const char* temperature : {"100", " 95", "1234"}) {
    block.fill(t, temperature);
    f.write_records(block);
    expected += "POS x\r\nFILENAME " + std::string(temperature).substr(0, 3) +
                "K_1001.kcd\r\n \r\n";
  }
  // Enough blocks to cross the end of the buffer.
  for (int i = 0; i < 300; ++i) {
    f.write_records(block);
    expected += "POS x\r\nFILENAME 123K_1001.kcd\r\n \r\n";
  }
  ASSERT_TRUE(f.close().is_ok());
  EXPECT_EQ(contents("block.txt"), expected);
  EXPECT_EQ(f.records(), 3u * 303);
  EXPECT_EQ(f.bytes(), expected.size());
}

// A counted file counts a record of fields and a block as it would have
// written them.
TEST_F(OutputFileTest, CountedLikeWritten) {
  record_block block;
  block.add({"a", "bc"});
  block.add("d", 2, "e");
  auto write = [&](output_file& f) {
    f.write_record({"CRYO RAMP ", "100.00", "  120.00   WAIT"});
    f.write_records(block);
    f.write_record(std::string(9000, 'x'));
  };
  output_file written(run_), counted(run_);
  counted.count_only();
  ASSERT_TRUE(written.open("written.txt").is_ok());
  ASSERT_TRUE(counted.open("counted.txt").is_ok());
  write(written);
  write(counted);
  ASSERT_TRUE(written.close().is_ok());
  ASSERT_TRUE(counted.close().is_ok());
  EXPECT_EQ(counted.records(), 4u);
  EXPECT_EQ(counted.records(), written.records());
  EXPECT_EQ(counted.bytes(), contents("written.txt").size());
  EXPECT_EQ(names_here(), std::set<std::string>{"written.txt"});
}

// A compared file parts from what is expected at its first differing byte,
// whether records come whole, as fields or as blocks; it keeps what it wrote
// from the start of that record; it touches no file, and opened again it
// starts afresh.
TEST_F(OutputFileTest, ComparedWhileWritten) {
  record_block block;
  block.add({"a", "bc"});
  block.add("d", 2, "e");
  block.fill({block.bytes().find("d") + 1, 2}, "xy");
  const std::string written = "CRYO RAMP 100.00  120.00   WAIT\r\nabc\r\ndxye\r\nend\r\n";
  struct case_ {
    std::string expected;
    std::optional<std::uint64_t> parted_at;
    std::string kept;
  };
  const case_ cases[] = {
      {written, std::nullopt, ""},
      {written + "more\r\n", std::nullopt, ""},  // stops short: told by bytes()
      {"CRYO RAMP 100.01  120.00   WAIT\r\n", 15, "CRYO RAMP 100.00  120.00   WAIT\r\nabc\r\ndxye\r\nend\r\n"},
      {"CRYO RAMP 100.00  120.00   WAIT\r\nabc\r\ndxxe\r\n", 40, "dxye\r\nend\r\n"},
      {"CRYO RAMP 100.00  120.00   WAIT\r\nabc\r\ndxye\r\n", 44, "end\r\n"},  // longer
      {"", 0, written},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.expected);
    output_file f(run_);
    int partings = 0;
    f.compare_with(c.expected, [&] { ++partings; });
    ASSERT_TRUE(f.open("compared.txt").is_ok());
    f.write_record({"CRYO RAMP ", "100.00", "  120.00   WAIT"});
    f.write_records(block);
    f.write_record("end");
    ASSERT_TRUE(f.close().is_ok());
    EXPECT_EQ(f.parted_at(), c.parted_at);
    EXPECT_EQ(partings, c.parted_at ? 1 : 0);
    EXPECT_EQ(f.kept(), c.kept);
    EXPECT_EQ(f.bytes(), written.size());
  }
  EXPECT_EQ(names_here(), std::set<std::string>{});

  // The hook may end the writing as the bytes part.
  output_file f(run_);
  f.compare_with("abc\r\n", [] { throw std::runtime_error("parted"); });
  ASSERT_TRUE(f.open("compared.txt").is_ok());
  f.write_record("abc");
  EXPECT_THROW(f.write_record("abd"), std::runtime_error);
  ASSERT_TRUE(f.open("compared.txt").is_ok());
  f.write_record("abc");
  EXPECT_FALSE(f.parted_at());
}

// A file the run leaves open keeps its records when it goes away.
TEST_F(OutputFileTest, DestructionKeepsTheRecords) {
  {
    output_file f(run_);
    ASSERT_TRUE(f.open("TK_HTML.buf").is_ok());
    f.write_record("100K.html");
  }
  EXPECT_EQ(contents("TK_HTML.buf"), "100K.html\r\n");
}

TEST_F(OutputFileTest, CloseOfAFileNotOpenDoesNothing) {
  output_file never(run_);
  EXPECT_TRUE(never.close().is_ok());
  EXPECT_TRUE(never.flush().is_ok());
  never.write_record("lost");  // no file: nothing happens
  EXPECT_TRUE(fs::is_empty("."));

  output_file twice(run_);
  ASSERT_TRUE(twice.open("twice.txt").is_ok());
  twice.write_record("once");
  ASSERT_TRUE(twice.close().is_ok());
  EXPECT_TRUE(twice.close().is_ok());
  EXPECT_EQ(contents("twice.txt"), "once\r\n");
}

TEST_F(OutputFileTest, CreatingWhereADirectoryStandsFails) {
  fs::create_directory("nkcd.cmd");
  output_file f(run_);
  const status s = f.open("nkcd.cmd");
  EXPECT_EQ(s.code(), exit_status::file_error);
  EXPECT_EQ(to_int(s.code()), 1);
  ASSERT_FALSE(s.lines().empty());
  EXPECT_NE(s.lines()[0].find("nkcd.cmd"), std::string::npos) << s.lines()[0];
  EXPECT_NE(s.lines()[0].find(std::strerror(EISDIR)), std::string::npos) << s.lines()[0];
  EXPECT_FALSE(f.is_open());
  EXPECT_TRUE(f.close().is_ok());
  EXPECT_TRUE(fs::is_directory("nkcd.cmd"));
}

// Every file counts what it was given, from its last open: the bytes of a
// record are its characters and the CR LF.
TEST_F(OutputFileTest, CountsRecordsAndBytes) {
  output_file f(run_);
  EXPECT_FALSE(f.opened());
  ASSERT_TRUE(f.open("TK_input").is_ok());
  EXPECT_TRUE(f.opened());
  f.write_records({"abc", "", "12345"});  // 5 + 2 + 7 bytes
  EXPECT_EQ(f.records(), 3u);
  EXPECT_EQ(f.bytes(), 14u);
  ASSERT_TRUE(f.close().is_ok());
  EXPECT_EQ(f.bytes(), 14u);  // still known after the close
  EXPECT_EQ(size_on_disk("TK_input"), 14u);
  ASSERT_TRUE(f.open("TK_input").is_ok());
  f.write_record("x");
  EXPECT_EQ(f.records(), 1u);
  EXPECT_EQ(f.bytes(), 3u);
}

// A counted file touches nothing: no file is created, an existing one keeps
// its bytes, and a directory in the way is no error.
TEST_F(OutputFileTest, CountedFileTouchesNothing) {
  { std::ofstream("manip.kccd", std::ios::binary) << "earlier\r\n"; }
  fs::create_directory("nkcd.cmd");
  for (const char* name : {"manip.kccd", "nkcd.cmd", "TK_HTML.buf"}) {
    SCOPED_TRACE(name);
    output_file f(run_);
    f.count_only();
    ASSERT_TRUE(f.open(name).is_ok());
    EXPECT_TRUE(f.is_open());
    f.write_records({"#", std::string(9000, 'x')});  // more than the buffer
    EXPECT_TRUE(f.flush().is_ok());
    EXPECT_TRUE(f.close().is_ok());
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(f.records(), 2u);
    EXPECT_EQ(f.bytes(), 3u + 9002u);
    f.write_record("after the close");  // closed: neither written nor counted
    EXPECT_EQ(f.records(), 2u);
  }
  EXPECT_EQ(contents("manip.kccd"), "earlier\r\n");
  EXPECT_TRUE(fs::is_directory("nkcd.cmd"));
  EXPECT_TRUE(fs::is_empty("nkcd.cmd"));
  EXPECT_FALSE(fs::exists("TK_HTML.buf"));
}

// The temporary stands beside the target under a name nobody can plan for,
// one that a later run recognises as a temporary.
TEST_F(OutputFileTest, TemporaryNameIsBesideTheTargetAndUnpredictable) {
  std::set<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    output_file f(run_);
    ASSERT_TRUE(f.open("TK_input").is_ok());
    f.write_record("x");
    ASSERT_TRUE(f.flush().is_ok());
    const std::string temporary = temporary_of("TK_input");
    EXPECT_EQ(read_file(temporary), "x\r\n");  // the one the file writes to
    EXPECT_TRUE(temporary.starts_with("TK_input.vtcollect-")) << temporary;
    EXPECT_EQ(temporary.size(), std::string("TK_input.vtcollect-").size() + 6) << temporary;
    EXPECT_TRUE(is_temporary_name(temporary)) << temporary;
    seen.insert(temporary);
    ASSERT_TRUE(f.close().is_ok());
  }
  EXPECT_GT(seen.size(), 1u) << "the same name every time";
  EXPECT_EQ(names_here(), std::set<std::string>{"TK_input"});
}

TEST_F(OutputFileTest, TemporaryNames) {
  struct name_case {
    const char* name;
    bool temporary;
  };
  const name_case cases[] = {
      {"nkcd.cmd.vtcollect-Ab12Cd", true},  {"TK_input.vtcollect-tmp", false},
      {"vtcollect-probe.vtcollect-tmp", false}, {"nkcd.cmd", false},
      {".vtcollect-commit", false},
      {"nkcd.cmd.vtcollect-Ab12C", false},  {"nkcd.cmd.vtcollect-Ab12Cde", false},
      {"nkcd.cmd.vtcollect-Ab.2Cd", false}, {".vtcollect-Ab12Cd", false},
      {"vtcollect-run.lock", false},
  };
  for (const name_case& c : cases) EXPECT_EQ(is_temporary_name(c.name), c.temporary) << c.name;
}

// Until the file is closed its name shows what was there before: the
// records go to the temporary, which then takes the name.
TEST_F(OutputFileTest, NameShowsTheOlderFileUntilTheClose) {
  { std::ofstream("nkcd.cmd", std::ios::binary) << "old\r\n"; }
  output_file f(run_);
  ASSERT_TRUE(f.open("nkcd.cmd").is_ok());
  f.write_record("new");
  ASSERT_TRUE(f.flush().is_ok());
  EXPECT_EQ(contents("nkcd.cmd"), "old\r\n");
  EXPECT_EQ(written_so_far("nkcd.cmd"), "new\r\n");
  ASSERT_TRUE(f.close().is_ok());
  EXPECT_EQ(contents("nkcd.cmd"), "new\r\n");
  EXPECT_EQ(temporary_of("nkcd.cmd"), "");
}

// A file or a link planted at a name a temporary could have (the fixed name
// of earlier versions) neither blocks the file nor leads its records
// elsewhere: the temporary is a new file of its own, and what was planted is
// left alone.
TEST_F(OutputFileTest, PlantedTemporaryNamesBlockNothing) {
  { std::ofstream("elsewhere", std::ios::binary) << "keep\r\n"; }
  fs::create_symlink("elsewhere", "manip.kccd.vtcollect-tmp");
  { std::ofstream("nkcd.cmd.vtcollect-tmp") << "planted"; }
  for (const char* name : {"manip.kccd", "nkcd.cmd"}) {
    SCOPED_TRACE(name);
    output_file f(run_);
    ASSERT_TRUE(f.open(name).is_ok());
    f.write_record("#!/bin/sh");
    ASSERT_TRUE(f.close().is_ok());
    EXPECT_EQ(contents(name), "#!/bin/sh\r\n");
  }
  EXPECT_EQ(contents("elsewhere"), "keep\r\n");
  EXPECT_TRUE(fs::is_symlink("manip.kccd.vtcollect-tmp"));
  EXPECT_EQ(contents("nkcd.cmd.vtcollect-tmp"), "planted");
}

// The permission bits of a replaced file of the runner's own are kept, but
// never the set-user-ID, set-group-ID or sticky bits; a new file gets the
// usual mode under the umask.
TEST_F(OutputFileTest, PermissionsOfTheFiles) {
  struct mode_case {
    const char* what;
    int before;  // -1: no file before
    mode_t umask;
    int after;
  };
  const mode_case cases[] = {
      {"a script made executable", 0750, 022, 0750},
      {"a file kept private", 0600, 022, 0600},
      {"set-id and sticky bits", 07777, 022, 0777},
      {"set-user-ID on a script", 04755, 022, 0755},
      {"a new file", -1, 022, 0644},
      {"a new file, private umask", -1, 077, 0600},
  };
  for (const mode_case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("manip.kccd");
    if (c.before >= 0) {
      { std::ofstream("manip.kccd") << "old"; }
      ASSERT_EQ(::chmod("manip.kccd", static_cast<mode_t>(c.before)), 0);
    }
    const mode_t previous = ::umask(c.umask);
    output_file f(run_);
    const status opened = f.open("manip.kccd");
    const status closed = f.close();
    ::umask(previous);
    ASSERT_TRUE(opened.is_ok());
    ASSERT_TRUE(closed.is_ok());
    struct stat st {};
    ASSERT_EQ(::stat("manip.kccd", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.after));
  }
}

void make_socket(const char* name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, name, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  ::close(fd);
}

// What is no regular file in the place of one is refused, and never opened:
// a FIFO would keep the run waiting for a reader, a device would swallow or
// refuse the records after the whole dialogue.
TEST_F(OutputFileTest, NoRegularFileInItsPlaceIsRefused) {
  struct obstacle {
    const char* what;
    std::function<void()> make;
    const char* diagnostic;
  };
  const obstacle obstacles[] = {
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("nkcd.cmd", 0644), 0); },
       "vtcollect: cannot create nkcd.cmd: it is a FIFO, not a regular file"},
      {"a socket", [] { make_socket("nkcd.cmd"); },
       "vtcollect: cannot create nkcd.cmd: it is a socket, not a regular file"},
      {"a link to /dev/full", [] { fs::create_symlink("/dev/full", "nkcd.cmd"); },
       "vtcollect: cannot create nkcd.cmd: it is a device, not a regular file"},
      {"a link to /dev/null", [] { fs::create_symlink("/dev/null", "nkcd.cmd"); },
       "vtcollect: cannot create nkcd.cmd: it is a device, not a regular file"},
  };
  for (const obstacle& o : obstacles) {
    SCOPED_TRACE(o.what);
    o.make();
    const fs::file_type before = fs::symlink_status("nkcd.cmd").type();
    output_file f(run_);
    const status s = f.open("nkcd.cmd");
    EXPECT_EQ(s.code(), exit_status::file_error);
    EXPECT_EQ(s.lines(), std::vector<std::string>{o.diagnostic});
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(fs::symlink_status("nkcd.cmd").type(), before);
    EXPECT_EQ(temporary_of("nkcd.cmd"), "");
    fs::remove("nkcd.cmd");
  }
}

// A directory that takes the name while the file is written: the target is
// looked at again before the rename, the temporary goes, and the diagnostic
// says what was left.
TEST_F(OutputFileTest, TargetTakenMeanwhileLeavesNoTemporary) {
  output_file f(run_);
  ASSERT_TRUE(f.open("TK_input").is_ok());
  f.write_record("x");
  fs::create_directory("TK_input");
  const status s = f.close();
  EXPECT_EQ(s.code(), exit_status::file_error);
  EXPECT_EQ(s.lines(), (std::vector<std::string>{
                           "vtcollect: cannot create TK_input: " + std::string(std::strerror(EISDIR)),
                           "  TK_input was left as it was before this run"}));
  EXPECT_TRUE(fs::is_directory("TK_input"));
  EXPECT_EQ(names_here(), std::set<std::string>{"TK_input"});
}

// A full disk: the records are lost and the run must learn of it, at the
// flush or, failing that, at the close.
class FullDeviceTest : public OutputFileTest {
 protected:
  void SetUp() override {
    OutputFileTest::SetUp();
    if (!small_tmpfs::unavailable().empty()) GTEST_SKIP() << small_tmpfs::unavailable();
    disk_ = std::make_unique<small_tmpfs>(fs::current_path(), 64 * 1024);
    ASSERT_TRUE(disk_->mounted()) << disk_->why_not();
    fs::current_path(fs::current_path());  // into the file system just mounted
    ASSERT_TRUE(disk_->leave_free_pages(0)) << disk_->why_not();
  }
  void TearDown() override {
    disk_.reset();
    OutputFileTest::TearDown();
  }

  static void expect_full_device_error(const status& s) {
    EXPECT_EQ(s.code(), exit_status::file_error);
    ASSERT_FALSE(s.lines().empty());
    EXPECT_NE(s.lines()[0].find("manip.kccd"), std::string::npos) << s.lines()[0];
    EXPECT_NE(s.lines()[0].find(std::strerror(ENOSPC)), std::string::npos) << s.lines()[0];
  }

  std::unique_ptr<small_tmpfs> disk_;
};

TEST_F(FullDeviceTest, FailsAtFlush) {
  output_file f(run_);
  ASSERT_TRUE(f.open("manip.kccd").is_ok());
  f.write_record("#!/bin/sh");
  expect_full_device_error(f.flush());
  expect_full_device_error(f.close());  // the error stays reported
}

TEST_F(FullDeviceTest, FailsAtClose) {
  output_file f(run_);
  ASSERT_TRUE(f.open("manip.kccd").is_ok());
  f.write_record("#!/bin/sh");
  expect_full_device_error(f.close());
  EXPECT_FALSE(f.is_open());
}

TEST_F(FullDeviceTest, FailureOfAnEarlyBlockIsKept) {
  output_file f(run_);
  ASSERT_TRUE(f.open("manip.kccd").is_ok());
  for (int i = 0; i < 200; ++i) f.write_record(std::string(98, 'x'));  // 20000 bytes
  expect_full_device_error(f.close());
}

}  // namespace
}  // namespace vtcollect::output_file_test

namespace vtcollect::output_file_test {
namespace {

// A file that could not be written is not kept, so that no file ends inside
// a record; its diagnostic says so.
TEST_F(FullDeviceTest, FileThatFailedIsNotKept) {
  output_file f(run_);
  ASSERT_TRUE(f.open("manip.kccd").is_ok());
  for (int i = 0; i < 200; ++i) f.write_record(std::string(98, 'x'));
  const status s = f.close();
  EXPECT_EQ(s.lines(), (std::vector<std::string>{"vtcollect: cannot write manip.kccd: " +
                                                     std::string(std::strerror(ENOSPC)),
                                                 "  manip.kccd is incomplete and was not kept"}));
  EXPECT_FALSE(fs::exists("manip.kccd"));
  EXPECT_EQ(temporary_of("manip.kccd"), "");
}

// An older file of the name stays as it was: a file that could not be
// written changes nothing.
TEST_F(FullDeviceTest, OlderFileOfTheNameStays) {
  fs::remove_all(".filling");
  { std::ofstream("manip.kccd", std::ios::binary) << "an older script\r\n"; }
  ASSERT_TRUE(disk_->leave_free_pages(0)) << disk_->why_not();
  output_file f(run_);
  ASSERT_TRUE(f.open("manip.kccd").is_ok());
  f.write_record("#!/bin/sh");
  EXPECT_EQ(f.close().code(), exit_status::file_error);
  EXPECT_EQ(contents("manip.kccd"), "an older script\r\n");
  EXPECT_EQ(temporary_of("manip.kccd"), "");
}

}  // namespace
}  // namespace vtcollect::output_file_test
