// What a run cut off left, and what the next run does with it, under real
// faults: a leftover goes only while it is the file that was looked at (its
// number and its birth: ext4 gives a freed number to the next file made); a
// name of a temporary's form that the operator chose stays; a name that
// cannot be looked at moves nothing; every removal that fails is said; a
// symbolic link at an output name is replaced, and put back by an undo; and
// an undo flushes the directory before its record goes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../support.h"
#include "harness.h"
#include "reference_runs.h"

namespace fs = std::filesystem;

namespace leftovers_test {
namespace {

using e2e::omega_answers;
using e2e::phichi_answers;
using e2e::reference;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string why_untestable() {
  if (e2e::has_launcher()) return "strace and inode numbers are POSIX's";
  if (std::system("command -v strace > /dev/null 2>&1") != 0) return "strace is not installed";
  return "";
}

ino_t number_of(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return st.st_ino;
}

struct ending {
  int status = -1;
  std::string err;
};

// The program in `dir` under `wrapper` (strace: a sanitized build's leak
// check cannot run under ptrace), `answers` on its standard input.
ending run_in(const e2e::scratch_directory& dir, const std::string& wrapper,
              const std::string& answers = omega_answers) {
  const fs::path root = dir.work().parent_path();
  std::ofstream(root / "answers", std::ios::binary) << answers;
  const std::string unleaked =
      wrapper.empty() ? "" : "env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ";
  const std::string command = "cd " + quoted(dir.work().string()) + " && " + unleaked + wrapper +
                              " " +
                              quoted(e2e::program_path()) + " < " +
                              quoted((root / "answers").string()) + " > /dev/null 2> " +
                              quoted((root / "err").string());
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw),
          test_support::read_file(root / "err")};
}

// The run of `answers` killed as it enters its last rename; then the
// temporary still waiting for its name is removed, so that the next run
// must put the earlier files back. Returns that temporary's target.
std::string cut_off_to_be_undone(const e2e::scratch_directory& dir, const std::string& answers) {
  const std::string renames = "rename,renameat,renameat2";
  const std::string last = std::to_string(reference(answers).files.size());
  const ending killed = run_in(dir,
                               "strace -f -qq -o /dev/null -e trace=" + renames + " -e inject=" +
                                   renames + ":signal=SIGKILL:when=" + last,
                               answers);
  EXPECT_EQ(killed.status, 128 + SIGKILL);
  std::ifstream record(dir.work() / ".vtcollect-commit");
  std::string line;
  std::getline(record, line);
  std::getline(record, line);  // the header and the runner
  while (std::getline(record, line)) {
    std::string identity, temporary, target;
    std::istringstream(line) >> identity >> temporary >> target;
    if (fs::exists(fs::symlink_status(dir.work() / temporary))) {
      fs::remove(dir.work() / temporary);
      return target;
    }
  }
  ADD_FAILURE() << "no temporary waits for its name";
  return "";
}

const std::string left_by_a_run =
    " was left by a run that was cut off; a run that ends normally removes it\r\n";

std::map<std::string, std::string> complete_set() {
  std::map<std::string, std::string> files = reference(phichi_answers).files;
  for (const auto& [name, bytes] : reference(omega_answers).files) files[name] = bytes;
  return files;
}

// A leftover named at the run's start is removed by the operator during the
// dialogue, and a file of the operator's made at its name, which ext4 gives
// the freed number: the run that ends normally leaves that file and says
// so; the other leftover, untouched, goes.
TEST(Leftovers, FileMadeAtALeftoversNameMeanwhileStays) {
  if (e2e::has_launcher()) GTEST_SKIP() << "inode numbers are POSIX's";
  e2e::scratch_directory dir;
  e2e::place_earlier_run(dir.work());
  const std::string taken = "nkcd.cmd.vtcollect-Jq3xZ8", untouched = "TK_input.vtcollect-Ab12Cd";
  dir.place({{taken, "SCAN cut off\r\n"}, {untouched, "'cut off'\r\n"}});
  const ino_t number = number_of(dir.work() / taken);
  e2e::live_run run(dir.work());
  ASSERT_TRUE(run.wait_for_output("Experiment label"));
  fs::remove(dir.work() / taken);
  std::ofstream(dir.work() / taken, std::ios::binary) << "the operator's\r\n";
  if (number_of(dir.work() / taken) != number) {
    GTEST_SKIP() << "this file system gave the new file another number";
  }
  run.type(omega_answers);
  run.end_input();
  const e2e::live_run::ending end = run.wait();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.err, "vtcollect: " + untouched + left_by_a_run + "vtcollect: " + taken +
                         left_by_a_run + "vtcollect: " + taken +
                         " is no longer the file that a run cut off left; it stays\r\n");
  std::map<std::string, std::string> files = complete_set();
  files[taken] = "the operator's\r\n";
  EXPECT_TRUE(dir.files() == files);
  EXPECT_EQ(dir.names().size(), files.size());
}

// Files of the operator's whose names have the form of a temporary of the
// run's files, but six characters no run draws (a run's hold a capital, a
// small letter and a digit): named by no run, never removed. A leftover
// beside them is named and goes.
TEST(Leftovers, OperatorsFilesOfATemporarysFormStay) {
  const std::map<std::string, std::string> operators = {
      {"nkcd.cmd.vtcollect-backup", "mine\r\n"},
      {"manip.kccd.vtcollect-Backup", "mine\r\n"},
      {"TK_input.vtcollect-old001", "mine\r\n"},
      {"TK_HTML.buf.vtcollect-V2BETA", "mine\r\n"},
      {".vtcollect-commit.vtcollect-before", "mine\r\n"},
  };
  e2e::run_options options;
  options.files_before = operators;
  options.files_before["TK_denzo_x.buf.vtcollect-x7Yq2P"] = "cut off\r\n";
  const e2e::run_result r = e2e::run_vtcollect(omega_answers, e2e::over_earlier_run(options));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "vtcollect: TK_denzo_x.buf.vtcollect-x7Yq2P" + left_by_a_run);
  std::map<std::string, std::string> files = complete_set();
  files.insert(operators.begin(), operators.end());
  EXPECT_TRUE(r.files == files);
}

// A commit cut off that must be undone: the new TK_dirax_out.buf had no
// earlier file and must go. While that name cannot be looked at (EIO), it is
// not taken as absent: nothing moves, the run is refused and names it.
// Once it can be, the earlier files are back, and that file is gone.
TEST(Leftovers, NameThatCannotBeLookedAtMovesNothing) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  e2e::scratch_directory dir;
  for (const auto& [name, bytes] : reference(omega_answers).files) dir.place({{name, bytes}});
  const std::map<std::string, std::string> earlier = dir.files();
  ASSERT_EQ(earlier.count("TK_dirax_out.buf"), 0u);
  const std::string lost = cut_off_to_be_undone(dir, phichi_answers);
  ASSERT_NE(lost, "TK_dirax_out.buf");
  ASSERT_EQ(dir.files().at("TK_dirax_out.buf"),
            reference(phichi_answers).files.at("TK_dirax_out.buf"));
  const std::map<std::string, std::string> cut = dir.files();

  const ending refused = run_in(dir,
                                "strace -f --quiet=attach,exit,path-resolution -o /dev/null "
                                "-P TK_dirax_out.buf -e trace=statx,newfstatat "
                                "-e inject=statx,newfstatat:error=EIO",
                                e2e::omega_run.text_before(e2e::q::shutdown));
  EXPECT_EQ(refused.status, 1);
  const std::string& err = refused.err;
  EXPECT_TRUE(err.starts_with("vtcollect: a run was cut off while it put its files in place; its "
                              "commit can be neither finished nor undone\r\n"
                              "  TK_dirax_out.buf cannot be looked at: " +
                              std::string(std::strerror(EIO)) + "\r\n"))
      << err;
  EXPECT_NE(err.find("\r\n  names that cannot be looked at: TK_dirax_out.buf\r\n"),
            std::string::npos)
      << err;
  EXPECT_TRUE(dir.files() == cut);

  const ending undone = run_in(dir, "", e2e::omega_run.text_before(e2e::q::shutdown));
  EXPECT_EQ(undone.status, 12);
  EXPECT_TRUE(undone.err.starts_with("vtcollect: a run was cut off while it put its files in "
                                     "place; the earlier files are back: "))
      << undone.err;
  EXPECT_TRUE(dir.files() == earlier);
  EXPECT_EQ(dir.names().size(), earlier.size());
}

// Removals that fail, each said on standard error: the record's second
// name after a complete commit (status 0 all the same; the next run removes
// it), and the temporaries of a run that ends short.
TEST(Leftovers, EveryRemovalThatFailsIsSaid) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  const std::string eio = std::strerror(EIO);
  {
    SCOPED_TRACE("the record's draft");
    e2e::scratch_directory dir;
    e2e::place_earlier_run(dir.work());
    // unlink 1: the record's first name, once it is published.
    const ending e = run_in(dir, "strace -f -qq -o /dev/null -e trace=unlink "
                                 "-e inject=unlink:error=EIO:when=1");
    EXPECT_EQ(e.status, 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        e.err, m,
        std::regex("vtcollect: cannot remove (\\.vtcollect-commit\\.vtcollect-\\w{6}): " + eio +
                   "; a second name of the record, which the next run removes\r\n")))
        << e.err;
    EXPECT_EQ(dir.files().count(m[1].str()), 1u);
    const ending next = run_in(dir, "");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.err, "vtcollect: " + m[1].str() + left_by_a_run);
    EXPECT_TRUE(dir.files() == complete_set());
    EXPECT_EQ(dir.names().size(), complete_set().size());
  }
  {
    SCOPED_TRACE("the temporary of a run that ends short");
    e2e::scratch_directory dir;
    e2e::place_earlier_run(dir.work());
    const ending e = run_in(dir,
                            "strace -f -qq -o /dev/null -e trace=unlink "
                            "-e inject=unlink:error=EIO:when=1+",
                            e2e::omega_run.text_before(e2e::q::shutdown));
    EXPECT_EQ(e.status, 12);
    // nkcd.cmd alone is written before that question.
    EXPECT_TRUE(std::regex_search(
        e.err, std::regex("\r\nvtcollect: cannot remove nkcd\\.cmd\\.vtcollect-\\w{6}: " + eio +
                          "; the next run removes it\r\nvtcollect: no file was changed\r\n$")))
        << e.err;
  }
}

// A symbolic link at nkcd.cmd, to a file outside or to nothing: the run
// replaces the link with its file and leaves what it pointed to alone. Cut
// off in its commit and undone, the link is back as it was.
TEST(Leftovers, SymbolicLinkAtAnOutputNameIsReplaced) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a link to nothing" : "a link to a file outside");
    e2e::scratch_directory dir;
    e2e::place_earlier_run(dir.work());
    const fs::path outside = dir.work().parent_path() / "outside.cmd";
    if (!dangling) std::ofstream(outside, std::ios::binary) << "the operator's\r\n";
    fs::remove(dir.work() / "nkcd.cmd");
    fs::create_symlink(outside, dir.work() / "nkcd.cmd");
    std::map<std::string, std::string> earlier = dir.files();

    const ending e = run_in(dir, "");
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.err, "");
    EXPECT_FALSE(fs::is_symlink(dir.work() / "nkcd.cmd"));
    EXPECT_TRUE(dir.files() == complete_set());
    EXPECT_EQ(dir.names().size(), complete_set().size());
    if (!dangling) {
      EXPECT_EQ(test_support::read_file(outside), "the operator's\r\n");
    }
    EXPECT_EQ(fs::exists(outside), !dangling);

    // The link again, and a run cut off in its commit that must be undone.
    fs::remove(dir.work() / "nkcd.cmd");
    fs::create_symlink(outside, dir.work() / "nkcd.cmd");
    earlier = dir.files();
    const std::string lost = cut_off_to_be_undone(dir, phichi_answers);
    ASSERT_FALSE(lost.empty());
    const ending undone = run_in(dir, "", e2e::omega_run.text_before(e2e::q::shutdown));
    EXPECT_EQ(undone.status, 12);
    EXPECT_TRUE(undone.err.starts_with("vtcollect: a run was cut off while it put its files in "
                                       "place; the earlier files are back: "))
        << undone.err;
    EXPECT_TRUE(fs::is_symlink(dir.work() / "nkcd.cmd"));
    EXPECT_EQ(fs::read_symlink(dir.work() / "nkcd.cmd"), outside);
    EXPECT_TRUE(dir.files() == earlier);
    EXPECT_EQ(dir.names().size(), earlier.size() + 1) << "the link beside the files";
    if (!dangling) {
      EXPECT_EQ(test_support::read_file(outside), "the operator's\r\n");
    }
  }
}

// The calls of an undo, traced: every name is put back, then the directory
// flushed, and only then does the record go, so that a power cut after its
// removal cannot lose a name put back. Both undos: the next run's after a
// commit cut off, and a commit's own after a rename that failed.
TEST(Leftovers, UndoFlushesTheDirectoryBeforeTheRecordGoes) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  struct undo_case {
    const char* what;
    bool cut_off_first;
    const char* inject;
  };
  const undo_case cases[] = {
      {"the next run's undo", true, ""},
      {"the commit's own undo", false, "-e inject=rename:error=EIO:when=3"},
  };
  for (const undo_case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::scratch_directory dir;
    e2e::place_earlier_run(dir.work());
    const std::map<std::string, std::string> earlier = dir.files();
    if (c.cut_off_first) {
      ASSERT_FALSE(cut_off_to_be_undone(dir, omega_answers).empty());
    }
    const fs::path trace = dir.work().parent_path() / "trace";
    const ending e = run_in(dir,
                            "strace -f -qq -y -o " + quoted(trace.string()) +
                                " -e trace=rename,fsync,unlink " + c.inject,
                            c.cut_off_first ? e2e::omega_run.text_before(e2e::q::shutdown)
                                            : omega_answers);
    EXPECT_NE(e.status, 0);
    EXPECT_TRUE(dir.files() == earlier);
    const std::string here = fs::canonical(dir.work()).string();
    std::ifstream in(trace);
    int renames = 0, flushes_since = 0;
    bool removed = false;
    const std::regex renamed(R"re(^\d+ +rename\(.*\) += 0$)re");
    const std::regex directory_flushed("^\\d+ +fsync\\(\\d+<" + here + ">\\) += 0$");
    const std::regex record_removed(R"re(^\d+ +unlink\("\.vtcollect-commit"\) += 0$)re");
    for (std::string line; std::getline(in, line);) {
      if (std::regex_match(line, renamed)) {
        ++renames;
        flushes_since = 0;
      } else if (std::regex_match(line, directory_flushed)) {
        ++flushes_since;
      } else if (std::regex_match(line, record_removed)) {
        removed = true;
        EXPECT_GT(renames, 0) << "the record goes after the names are put back";
        EXPECT_GT(flushes_since, 0) << "the directory is flushed before the record goes";
      }
    }
    EXPECT_TRUE(removed) << test_support::read_file(trace);
  }
}

}  // namespace
}  // namespace leftovers_test
