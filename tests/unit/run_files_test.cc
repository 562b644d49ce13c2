// The files of a run: put in place together at its end or not at all, and
// the directory claimed before the first question, against a second run and
// for a directory where no file can be created.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../small_tmpfs.h"
#include "scratch_directory.h"
#include "files/output_file.h"

namespace vtcollect {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_here() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class RunFilesTest : public scratch_directory_test {
 protected:
  void SetUp() override {
    scratch_directory_test::SetUp();
    std::ofstream("nkcd.cmd", std::ios::binary) << "an older run\r\n";
  }
};

// Closed files wait under their temporary names; the commit puts them all
// in place.
TEST_F(RunFilesTest, ClosedFilesWaitForTheCommit) {
  run_files run;
  ASSERT_TRUE(run.claim_directory().is_ok());
  output_file command(run), script(run);
  ASSERT_TRUE(command.open("nkcd.cmd").is_ok());
  command.write_record("new");
  ASSERT_TRUE(command.close().is_ok());
  ASSERT_TRUE(script.open("manip.kccd").is_ok());
  script.write_record("#!/bin/sh");
  ASSERT_TRUE(script.close().is_ok());

  EXPECT_EQ(read_file("nkcd.cmd"), "an older run\r\n");
  EXPECT_FALSE(fs::exists("manip.kccd"));
  const commit_outcome outcome = run.commit();
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_TRUE(outcome.changed);
  EXPECT_EQ(read_file("nkcd.cmd"), "new\r\n");
  EXPECT_EQ(read_file("manip.kccd"), "#!/bin/sh\r\n");
  EXPECT_EQ(names_here(), (std::set<std::string>{"manip.kccd", "nkcd.cmd"}));
}

// A run that ends without its commit, as an interrupted one does, leaves the
// directory as it found it: closed and open files alike.
TEST_F(RunFilesTest, RunWithoutCommitChangesNothing) {
  {
    run_files run;
    ASSERT_TRUE(run.claim_directory().is_ok());
    output_file closed(run), still_open(run);
    ASSERT_TRUE(closed.open("nkcd.cmd").is_ok());
    closed.write_record("new");
    ASSERT_TRUE(closed.close().is_ok());
    ASSERT_TRUE(still_open.open("manip.kccd").is_ok());
    still_open.write_record("#!/bin/sh");
    ASSERT_TRUE(still_open.flush().is_ok());
  }
  EXPECT_EQ(names_here(), std::set<std::string>{"nkcd.cmd"});
  EXPECT_EQ(read_file("nkcd.cmd"), "an older run\r\n");
}

// Before the directory is claimed (a writer tested on its own), a file takes
// its name as it is closed.
TEST_F(RunFilesTest, UnclaimedFilesArePutInPlaceAtTheirClose) {
  run_files run;
  output_file command(run);
  ASSERT_TRUE(command.open("nkcd.cmd").is_ok());
  command.write_record("new");
  ASSERT_TRUE(command.close().is_ok());
  EXPECT_EQ(read_file("nkcd.cmd"), "new\r\n");
  EXPECT_TRUE(run.commit().failures.empty());
}

// A name taken by a directory meanwhile: the commit looks at every target
// before it renames any, reports the one, changes no name and leaves no
// temporary.
TEST_F(RunFilesTest, CommitReportsAFileThatCannotBePutInPlace) {
  run_files run;
  ASSERT_TRUE(run.claim_directory().is_ok());
  output_file command(run), record(run);
  ASSERT_TRUE(command.open("nkcd.cmd").is_ok());
  command.write_record("new");
  ASSERT_TRUE(command.close().is_ok());
  ASSERT_TRUE(record.open("TK_input").is_ok());
  ASSERT_TRUE(record.close().is_ok());
  fs::create_directory("TK_input");
  const commit_outcome outcome = run.commit();
  EXPECT_FALSE(outcome.changed);
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0].code(), exit_status::file_error);
  EXPECT_EQ(outcome.failures[0].lines(),
            (std::vector<std::string>{
                "vtcollect: cannot create TK_input: " + std::string(std::strerror(EISDIR)),
                "  TK_input was left as it was before this run"}));
  EXPECT_EQ(names_here(), (std::set<std::string>{"TK_input", "nkcd.cmd"}));
  EXPECT_EQ(read_file("nkcd.cmd"), "an older run\r\n");
}

// The temporaries a cut-off run left are told when a run starts, and go
// only with a commit that put every file of the run in place: a run that
// ends short, or whose commit is refused, leaves them.
TEST_F(RunFilesTest, LeftoversGoOnlyWithACompleteCommit) {
  const std::set<std::string> leftovers = {"TK_input.vtcollect-Qq1Ww2", "nkcd.cmd.vtcollect-Zz9Yy8"};
  for (const std::string& name : leftovers) std::ofstream(name) << "left";
  const std::string here = fs::current_path().string();
  struct ending {
    const char* what;
    bool commit;
    bool blocked;  // a directory taken the place of TK_HTML.buf meanwhile
    bool removed;
  };
  const ending endings[] = {
      {"a run that ends short", false, false, false},
      {"a commit refused", true, true, false},
      {"a complete commit", true, false, true},
  };
  for (const ending& e : endings) {
    SCOPED_TRACE(e.what);
    run_files run;
    ASSERT_TRUE(run.claim_directory().is_ok());
    EXPECT_EQ(run.tell_leftovers(true),
              (std::vector<std::string>{
                  "vtcollect: TK_input.vtcollect-Qq1Ww2 was left by a run that was cut off; a run "
                  "that ends normally removes it",
                  "vtcollect: nkcd.cmd.vtcollect-Zz9Yy8 was left by a run that was cut off; a run "
                  "that ends normally removes it"}));
    output_file list(run);
    ASSERT_TRUE(list.open("TK_HTML.buf").is_ok());
    ASSERT_TRUE(list.close().is_ok());
    if (e.blocked) fs::create_directory("TK_HTML.buf");
    if (e.commit) {
      EXPECT_EQ(run.commit().failures.empty(), !e.blocked);
    } else {
      run.abandon();
    }
    if (e.blocked) fs::remove("TK_HTML.buf");
    std::set<std::string> expected = {"nkcd.cmd"};
    if (!e.removed) expected.insert(leftovers.begin(), leftovers.end());
    if (e.commit && !e.blocked) expected.insert("TK_HTML.buf");
    EXPECT_EQ(names_here(), expected);
  }
}

TEST_F(RunFilesTest, SecondRunInTheDirectoryIsRefused) {
  run_files first;
  ASSERT_TRUE(first.claim_directory().is_ok());
  run_files second;
  const status s = second.claim_directory();
  EXPECT_EQ(s.code(), exit_status::file_error);
  EXPECT_EQ(s.lines(),
            (std::vector<std::string>{"vtcollect: another vtcollect run is working in " +
                                          fs::current_path().string(),
                                      "  (a process of any account that can read the directory "
                                      "can hold its lock)"}));
  EXPECT_EQ(names_here(), std::set<std::string>{"nkcd.cmd"});
}

// The claim goes with its run: the next run in the directory may start.
TEST_F(RunFilesTest, NextRunAfterTheFirstHasEnded) {
  { run_files first; ASSERT_TRUE(first.claim_directory().is_ok()); }
  run_files next;
  EXPECT_TRUE(next.claim_directory().is_ok());
  EXPECT_EQ(names_here(), std::set<std::string>{"nkcd.cmd"});
}

// A read-only file system: said before the first question, not after.
TEST_F(RunFilesTest, DirectoryWhereNoFileCanBeCreated) {
  if (!small_tmpfs::unavailable().empty()) GTEST_SKIP() << small_tmpfs::unavailable();
  const fs::path here = fs::current_path();
  small_tmpfs read_only(here, 64 * 1024, MS_RDONLY);
  ASSERT_TRUE(read_only.mounted()) << read_only.why_not();
  fs::current_path(here);  // into the file system just mounted
  run_files run;
  const status s = run.claim_directory();
  EXPECT_EQ(s.code(), exit_status::file_error);
  EXPECT_EQ(s.lines(), std::vector<std::string>{"vtcollect: cannot create files in " +
                                                here.string() + ": " + std::strerror(EROFS)});
  EXPECT_TRUE(fs::is_empty("."));
}

}  // namespace
}  // namespace vtcollect
