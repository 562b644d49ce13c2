// The commit that puts a run's files in place over an earlier run's, under
// real faults injected by strace at the system calls of the commit. A rename
// that fails puts every earlier file back, bytes and modes; should that fail
// too, every name is told as new or as before and the next run puts the
// earlier files back. A directory that cannot be flushed after the renames
// ends the run with status 5, saying that the files are in place. The lock is
// taken or the run refused. Append-only and immutable files are refused before any name
// changes. And the order of the calls: each file and the record are flushed
// before the first rename, the directory after the last.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../support.h"
#include "harness.h"
#include "reference_runs.h"

namespace fs = std::filesystem;

namespace commit_test {
namespace {

using e2e::omega_answers;
using e2e::phichi_answers;
using e2e::reference;

const std::string renames = "rename,renameat,renameat2";

std::string why_untestable() {
  if (e2e::has_launcher()) return "strace follows a POSIX program";
  if (std::system("command -v strace > /dev/null 2>&1") != 0) return "strace is not installed";
  return "";
}

// The leak check of a sanitized build cannot run under ptrace, and would
// abort the program it watches; a normal build ignores the setting.
constexpr const char* no_leak_check = "env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ";

// strace as a wrapper: `calls` traced, `what` injected at their n-th call
// (n may end in + for every call from there on).
std::string inject(const std::string& calls, const std::string& what, const std::string& n,
                   const std::string& more = "") {
  return std::string(no_leak_check) + "strace -f --quiet=attach,exit,path-resolution -o /dev/null " +
         more + " -e trace=" + calls + " -e inject=" + calls + ":" + what + ":when=" + n;
}

// Every file of the earlier run with this run's files over them.
std::map<std::string, std::string> complete_set() {
  std::map<std::string, std::string> files = reference(phichi_answers).files;
  for (const auto& [name, bytes] : reference(omega_answers).files) files[name] = bytes;
  return files;
}

// The omega answers up to the shutdown question, where the input ends.
std::string cut_answers() { return e2e::omega_run.text_before(e2e::q::shutdown); }

// The omega run wrapped, over the earlier run, the directory's name kept.
e2e::run_result run_wrapped(const std::string& wrapper, std::string* where = nullptr,
                            e2e::run_options options = {}) {
  auto name = std::make_shared<std::string>();
  options.wrapper = wrapper;
  auto then = options.prepare;
  options.prepare = [name, then](const fs::path& work) {
    *name = fs::canonical(work).string();
    if (then) then(work);
  };
  e2e::run_result r = e2e::run_vtcollect(omega_answers, e2e::over_earlier_run(options));
  if (where != nullptr) *where = *name;
  return r;
}

// Rename n of the commit fails with each error the system may give: every
// name already replaced gets its earlier file back, and the run says so.
TEST(Commit, RenameThatFailsPutsEveryEarlierFileBack) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  const std::size_t files = reference(omega_answers).files.size();
  for (const char* error : {"EIO", "EXDEV", "EACCES", "EBUSY", "EINTR", "ENOSPC", "EPERM"}) {
    for (std::size_t n = 1; n <= files; ++n) {
      SCOPED_TRACE(std::string(error) + " at rename " + std::to_string(n));
      const e2e::run_result r =
          run_wrapped(inject(renames, std::string("error=") + error, std::to_string(n)));
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_TRUE(r.err.starts_with("vtcollect: cannot rename ")) << r.err;
      EXPECT_TRUE(r.err.ends_with("  every file was put back as it was before this run\r\n" +
                                  e2e::no_file_was_changed))
          << r.err;
      e2e::expect_earlier_run_intact(r);
    }
  }
}

// Rename 3 fails, and so does every rename after it, those that would put
// the earlier files back among them: the run names each file as new or as
// before, never says that no file was changed, and the next run puts the
// earlier files back before its first question, even one that ends short.
TEST(Commit, FilesThatCannotBePutBackAreNamedAndTheNextRunPutsThemBack) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  e2e::scratch_directory dir;
  e2e::place_earlier_run(dir.work());
  const std::map<std::string, std::string> earlier = dir.files();
  const std::map<std::string, unsigned> earlier_modes = dir.modes();
  const fs::path root = dir.work().parent_path();
  std::ofstream(root / "answers", std::ios::binary) << omega_answers;
  const std::string command = "cd '" + dir.work().string() + "' && " +
                              inject(renames, "error=EIO", "3+") + " '" + e2e::program_path() +
                              "' < '" + (root / "answers").string() + "' > /dev/null 2> '" +
                              (root / "err").string() + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::string err = test_support::read_file(root / "err");
  EXPECT_EQ(err.find("no file was changed"), std::string::npos) << err;
  EXPECT_NE(err.find("\r\n  new files of this run: "), std::string::npos) << err;
  EXPECT_NE(err.find("\r\n  files as before this run: "), std::string::npos) << err;
  EXPECT_TRUE(err.ends_with("\r\n  the next run puts the earlier files back\r\n")) << err;
  // The files renamed that could not be put back are named new.
  const std::map<std::string, std::string> fresh = reference(omega_answers).files;
  int renamed = 0;
  for (const auto& [name, bytes] : dir.files()) {
    if (fresh.count(name) && bytes == fresh.at(name) && !(earlier.count(name) && earlier.at(name) == bytes)) {
      ++renamed;
      EXPECT_NE(err.find(" " + name), std::string::npos) << name;
    }
  }
  EXPECT_GE(renamed, 1);

  e2e::live_run dry(dir.work(), {"--dry-run"});
  dry.type(omega_answers);
  dry.end_input();
  const e2e::live_run::ending d = dry.wait();
  EXPECT_EQ(d.exit_code, 0);
  EXPECT_TRUE(d.err.starts_with("vtcollect: a run was cut off while it put its files in place; "
                                "the next run puts the earlier files back: "))
      << d.err;

  e2e::live_run next(dir.work());
  next.type(cut_answers());
  next.end_input();
  const e2e::live_run::ending e = next.wait();
  EXPECT_EQ(e.exit_code, 12);
  EXPECT_TRUE(e.err.starts_with("vtcollect: a run was cut off while it put its files in place; "
                                "the earlier files are back: "))
      << e.err;
  // The last line says both: nothing of this run, the earlier files back.
  EXPECT_TRUE(e.err.ends_with("vtcollect: no file was changed by this run's answers; before its "
                              "first question it ended the commit of a run cut off: the earlier "
                              "files are back\r\n"))
      << e.err;
  EXPECT_TRUE(dir.files() == earlier);
  EXPECT_EQ(dir.modes(), earlier_modes);
}

// The last flush of the directory fails: the files are in place, the run
// says so and that a power cut could still lose their names, with status 5;
// the record and the backups stay, for the next run to end the commit.
// A flush before the first rename that fails (of the record, or of the
// directory holding it) leaves the earlier set, with status 1.
TEST(Commit, FlushThatFailsIsSaid) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  // The flushes of a normal run: one per file, the record, the directory
  // twice.
  const int flushes = static_cast<int>(reference(omega_answers).files.size()) + 3;
  for (const char* error : {"EIO", "ENOSPC"}) {
    SCOPED_TRACE(error);
    std::string where;
    const e2e::run_result last =
        run_wrapped(inject("fsync", std::string("error=") + error, std::to_string(flushes)), &where);
    EXPECT_EQ(last.exit_code, 5);
    const int code = std::string(error) == "EIO" ? EIO : ENOSPC;
    EXPECT_EQ(last.err, "vtcollect: cannot flush the directory " + where + " to the disk: " +
                            std::strerror(code) +
                            "\r\n  the files of the run are in place, but a power cut could "
                            "still lose their new names;\r\n  the record of the commit and the "
                            "backups stay, and the next run removes them\r\n");
    // The record and the backups stay for the next run.
    std::map<std::string, std::string> files = last.files;
    EXPECT_EQ(files.erase(".vtcollect-commit"), 1u);
    for (auto it = files.begin(); it != files.end();) {
      it = it->first.find(".vtcollect-") != std::string::npos ? files.erase(it) : std::next(it);
    }
    EXPECT_TRUE(files == complete_set());
    for (int before_renames : {flushes - 1, flushes - 2}) {
      SCOPED_TRACE("flush " + std::to_string(before_renames));
      const e2e::run_result r =
          run_wrapped(inject("fsync", std::string("error=") + error, std::to_string(before_renames)));
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_TRUE(r.err.ends_with(e2e::no_file_was_changed)) << r.err;
      e2e::expect_earlier_run_intact(r);
    }
  }
}

// The directory cannot be opened for its lock, or the lock cannot be taken:
// the run is refused before its first question, saying why, and touches
// nothing. A call interrupted is made again.
TEST(Commit, LockIsNeverSkipped) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  struct fault {
    std::string wrapper;
    int error;  // 0: the run goes through
  };
  const fault faults[] = {
      {inject("openat", "error=EMFILE", "1", "-P ."), EMFILE},
      {inject("openat", "error=EACCES", "1", "-P ."), EACCES},
      {inject("flock", "error=ENOLCK", "1"), ENOLCK},
      {inject("openat", "error=EINTR", "1", "-P ."), 0},
      {inject("flock", "error=EINTR", "1"), 0},
  };
  for (const fault& f : faults) {
    SCOPED_TRACE(f.wrapper);
    std::string where;
    const e2e::run_result r = run_wrapped(f.wrapper, &where);
    if (f.error == 0) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(r.files == complete_set());
      continue;
    }
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vtcollect: cannot lock " + where + " against other runs: " +
                         std::strerror(f.error) + "\r\n");
    e2e::expect_earlier_run_intact(r);
  }
}

// An append-only or an immutable file (chattr, where the file system has
// it): the dry run says it cannot be replaced and why, the run refuses it
// before any name changes.
TEST(Commit, AppendOnlyAndImmutableFilesAreRefused) {
  if (e2e::has_launcher()) GTEST_SKIP() << "file attributes are Linux's";
  {
    e2e::scratch_directory probe;
    const std::string file = (probe.work() / "probe").string();
    std::ofstream(file) << "x";
    if (std::system(("chattr +a '" + file + "' 2> /dev/null").c_str()) != 0) {
      GTEST_SKIP() << "chattr +a is refused here (not root, or a file system without it)";
    }
    (void)std::system(("chattr -a '" + file + "'").c_str());
  }
  struct attribute {
    const char* flag;
    const char* reason;
  };
  for (const attribute& a : {attribute{"a", "it is append-only"}, attribute{"i", "it is immutable"}}) {
    SCOPED_TRACE(a.flag);
    e2e::run_options options;
    const std::string flag = a.flag;
    options.prepare = [flag](const fs::path& work) {
      ASSERT_EQ(std::system(("chattr +" + flag + " '" + (work / "TK_input").string() + "'").c_str()), 0);
    };
    options.finish = [flag](const fs::path& work) {
      (void)std::system(("chattr -" + flag + " '" + (work / "TK_input").string() + "'").c_str());
    };
    options.arguments = {"--dry-run"};
    const e2e::run_result dry = e2e::run_vtcollect(omega_answers, e2e::over_earlier_run(options));
    EXPECT_EQ(dry.exit_code, 0);
    EXPECT_NE(dry.out.find(" records,\r\n" + std::string(23, ' ') + "cannot be replaced: " +
                           a.reason + "\r\n"),
              std::string::npos)
        << dry.out;
    options.arguments = {};
    const e2e::run_result r = e2e::run_vtcollect(omega_answers, e2e::over_earlier_run(options));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, std::string("vtcollect: cannot create TK_input: ") + a.reason + "\r\n" +
                         e2e::no_file_was_changed);
    e2e::expect_earlier_run_intact(r);
  }
}

// The order of the calls, traced: each temporary is created exclusively
// and flushed before the record; the record is flushed, and then the
// directory, before the first rename; the directory is flushed after the
// last rename, before the run ends with status 0.
TEST(Commit, FlushesComeBeforeAndAfterTheRenames) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  e2e::scratch_directory dir;
  e2e::place_earlier_run(dir.work());
  const fs::path root = dir.work().parent_path();
  std::ofstream(root / "answers", std::ios::binary) << omega_answers;
  const std::string command = "cd '" + dir.work().string() +
                              "' && " + no_leak_check + "strace -f -qq -y -o '" +
                              (root / "trace").string() +
                              "' -e trace=openat,fsync,rename,renameat,renameat2,link '" +
                              e2e::program_path() + "' < '" + (root / "answers").string() +
                              "' > /dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
  const std::string here = fs::canonical(dir.work()).string();
  std::ifstream trace(root / "trace");
  const std::regex created(R"re(openat\(AT_FDCWD<[^>]*>, "([^"]*\.vtcollect-\w{6})", ([^,]*))re");
  // The record is written whole under a name of its own, flushed, then
  // given its name by a link, which never replaces.
  const std::regex record_opened(R"re(openat\(AT_FDCWD<[^>]*>, "(\.vtcollect-commit\.vtcollect-\w{6})", ([^,]*))re");
  const std::regex record_published(R"re(link\("(\.vtcollect-commit\.vtcollect-\w{6})", "\.vtcollect-commit"\) = 0)re");
  const std::regex flushed(R"re(fsync\(\d+<([^>]*)>\) = 0)re");
  const std::regex renamed(R"re(rename\("([^"]*)", "([^"]*)"\) = 0)re");
  std::set<std::string> flushed_files;
  std::string draft;
  bool record_flushed = false, published = false, directory_flushed = false;
  int renames_seen = 0;
  std::string line;
  std::smatch m;
  while (std::getline(trace, line)) {
    if (std::regex_search(line, m, record_opened)) {
      EXPECT_NE(m[2].str().find("O_EXCL"), std::string::npos) << line;
      draft = m[1].str();
    } else if (std::regex_search(line, m, created)) {
      EXPECT_NE(m[2].str().find("O_EXCL"), std::string::npos) << line;
      EXPECT_NE(m[2].str().find("O_CREAT"), std::string::npos) << line;
    } else if (std::regex_search(line, m, record_published)) {
      EXPECT_EQ(m[1].str(), draft) << line;
      EXPECT_TRUE(record_flushed) << "the record is flushed before it is published";
      published = true;
      directory_flushed = false;
    } else if (std::regex_search(line, m, flushed)) {
      const std::string path = m[1].str();
      if (path == here) {
        directory_flushed = true;
      } else if (!draft.empty() && path == here + "/" + draft) {
        record_flushed = true;
      } else {
        EXPECT_TRUE(draft.empty()) << "a file flushed after the record: " << line;
        flushed_files.insert(fs::path(path).filename().string());
      }
    } else if (std::regex_search(line, m, renamed)) {
      if (renames_seen++ == 0) {
        EXPECT_TRUE(published) << "the record is published before the first rename";
        EXPECT_TRUE(directory_flushed) << "the directory is flushed before the first rename";
      }
      EXPECT_TRUE(flushed_files.count(m[1].str())) << "renamed before its flush: " << line;
      directory_flushed = false;
    }
  }
  EXPECT_EQ(renames_seen, static_cast<int>(reference(omega_answers).files.size()));
  EXPECT_TRUE(directory_flushed) << "the directory is flushed after the last rename";
}

// The run as a command in `dir` under `wrapper`; status and standard error.
struct command_ending {
  int status = -1;
  std::string err;
};
command_ending run_in(const e2e::scratch_directory& dir, const std::string& wrapper,
                      const std::string& answers = omega_answers) {
  const fs::path root = dir.work().parent_path();
  std::ofstream(root / "answers", std::ios::binary) << answers;
  const std::string command = "cd '" + dir.work().string() + "' && " + wrapper + " '" +
                              e2e::program_path() + "' < '" + (root / "answers").string() +
                              "' > /dev/null 2> '" + (root / "err").string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw),
          test_support::read_file(root / "err")};
}

// Rename 3 fails, the renames that would put earlier files back fail too,
// and the run is killed as it starts removing temporaries: every new file
// is still there, but the run had decided to undo, and its record says so.
// The next run puts the earlier files back; it does not finish.
TEST(Commit, UndoDecidedIsUndoneAfterAKill) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  e2e::scratch_directory dir;
  e2e::place_earlier_run(dir.work());
  const std::map<std::string, std::string> earlier = dir.files();
  // unlink 1 gives the record its name; unlink 2 is the first of the undo.
  const command_ending killed =
      run_in(dir, std::string(no_leak_check) +
                      "strace -f -qq -o /dev/null -e trace=rename,unlink "
                      "-e inject=rename:error=EIO:when=3+ -e inject=unlink:signal=SIGKILL:when=2");
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  const std::string record = test_support::read_file(dir.work() / ".vtcollect-commit");
  EXPECT_TRUE(record.ends_with("\nundo\n")) << record;

  const command_ending next = run_in(dir, "", cut_answers());
  EXPECT_EQ(next.status, 12);
  EXPECT_TRUE(next.err.starts_with("vtcollect: a run was cut off while it put its files in place; "
                                   "the earlier files are back: "))
      << next.err;
  EXPECT_TRUE(dir.files() == earlier);
}

// A complete commit that cannot do all its tidying says each thing on
// standard error, with what the operator can do, and still ends with
// status 0: the permission bits of an earlier file that could not be given
// to the new one, a backup or the record that could not be removed (the
// next run removes what is left and says so).
TEST(Commit, WhatACompleteCommitCouldNotDoIsSaid) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  {
    SCOPED_TRACE("fchmod fails");
    e2e::scratch_directory dir;
    e2e::place_earlier_run(dir.work());
    const command_ending e = run_in(dir, inject("fchmod", "error=EPERM", "1+"));
    EXPECT_EQ(e.status, 0);
    EXPECT_NE(e.err.find("vtcollect: manip.kccd: the permission bits 755 of the earlier file could "
                         "not be given to the new one (" + std::string(std::strerror(EPERM)) +
                         "); chmod 755 manip.kccd gives them\r\n"),
              std::string::npos)
        << e.err;
    EXPECT_TRUE(dir.files() == complete_set());
  }
  {
    SCOPED_TRACE("a backup cannot be removed");
    e2e::scratch_directory dir;
    e2e::place_earlier_run(dir.work());
    const command_ending e = run_in(dir, inject("unlink", "error=EIO", "2"));
    EXPECT_EQ(e.status, 0);
    const std::regex said(
        "vtcollect: cannot remove ([A-Za-z_.]+)\\.vtcollect-\\w{6}: " +
        std::string(std::strerror(EIO)) +
        "; it kept the earlier \\1 during the commit and is no longer needed\r\n");
    EXPECT_TRUE(std::regex_match(e.err, said)) << e.err;
    std::map<std::string, std::string> files = dir.files();
    EXPECT_EQ(files.size(), complete_set().size() + 1) << "the backup stays";
    const command_ending next = run_in(dir, "");
    EXPECT_EQ(next.status, 0);
    EXPECT_NE(next.err.find(" was left by a run that was cut off; a run that ends normally "
                            "removes it\r\n"),
              std::string::npos)
        << next.err;
    EXPECT_TRUE(dir.files() == complete_set());
  }
  {
    SCOPED_TRACE("the record cannot be removed");
    e2e::scratch_directory dir;
    e2e::place_earlier_run(dir.work());
    // The record's draft, one backup per earlier file replaced, the record.
    std::size_t unlinks = 2;
    for (const auto& [name, bytes] : reference(omega_answers).files) {
      unlinks += reference(phichi_answers).files.count(name);
    }
    const command_ending e = run_in(dir, inject("unlink", "error=EIO", std::to_string(unlinks)));
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.err, "vtcollect: cannot remove .vtcollect-commit: " +
                         std::string(std::strerror(EIO)) +
                         "; the next run in this directory removes it\r\n");
    const command_ending next = run_in(dir, "");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.err, "vtcollect: .vtcollect-commit was left by a run whose files were all in "
                        "place; it is removed, with the backups it names\r\n");
    EXPECT_TRUE(dir.files() == complete_set());
    EXPECT_EQ(dir.names().size(), complete_set().size());
  }
}

// Cut off after its third rename, then the next run cannot flush the
// directory once it has finished the commit: every new file is at its name
// and stays there (status 5), the record and backups stay, and the run
// after that removes them.
TEST(Commit, FlushThatFailsWhileFinishingKeepsTheNewFiles) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  e2e::scratch_directory dir;
  e2e::place_earlier_run(dir.work());
  const command_ending killed = run_in(dir, inject(renames, "signal=SIGKILL", "3"));
  ASSERT_EQ(killed.status, 128 + SIGKILL);
  const command_ending next = run_in(dir, inject("fsync", "error=EIO", "1"), cut_answers());
  EXPECT_EQ(next.status, 5);
  EXPECT_TRUE(next.err.starts_with("vtcollect: a run was cut off while it put its files in place; "
                                   "its files are now in place: "))
      << next.err;
  std::map<std::string, std::string> files = dir.files();
  EXPECT_EQ(files.count(".vtcollect-commit"), 1u);
  for (const auto& [name, bytes] : complete_set()) EXPECT_EQ(files[name], bytes) << name;

  const command_ending after = run_in(dir, "", cut_answers());
  EXPECT_EQ(after.status, 12);
  EXPECT_TRUE(after.err.starts_with("vtcollect: .vtcollect-commit was left by a run whose files "
                                    "were all in place; it is removed"))
      << after.err;
  EXPECT_TRUE(dir.files() == complete_set());
}

}  // namespace
}  // namespace commit_test
