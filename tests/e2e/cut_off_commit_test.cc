// A run killed outright while it puts its files in place (SIGKILL as it
// enters its n-th rename, injected by strace) leaves the record of its
// commit: every file is whole, each name holds the earlier file or the new
// one. The next dry run says that the next run will finish that commit and
// changes nothing; the next run finishes it before its first question, even
// when it then ends short itself, and leaves nothing beside the files. When
// a new file is missing, the next run puts the earlier files back instead.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support.h"
#include "harness.h"
#include "reference_runs.h"

namespace fs = std::filesystem;

namespace cut_off_commit_test {
namespace {

using e2e::omega_answers;
using e2e::reference;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The omega run over the earlier run's files, killed as it enters rename n.
int run_killed_at_rename(const e2e::scratch_directory& dir, int n) {
  const fs::path answers = dir.work().parent_path() / "answers";
  std::ofstream(answers, std::ios::binary) << omega_answers;
  const std::string rename_calls = "rename,renameat,renameat2";
  const std::string command =
      "cd " + quoted(dir.work().string()) + " && strace -f -qq -o /dev/null -e trace=" +
      rename_calls + " -e inject=" + rename_calls + ":signal=SIGKILL:when=" + std::to_string(n) +
      " " + quoted(e2e::program_path()) + " < " + quoted(answers.string()) +
      " > /dev/null 2>&1";
  return std::system(command.c_str());
}

e2e::live_run::ending run_in(const e2e::scratch_directory& dir, std::vector<std::string> args,
                             const std::string& input = omega_answers) {
  e2e::live_run run(dir.work(), std::move(args));
  run.type(input);
  run.end_input();
  return run.wait();
}

// The names a line of standard error ends with, after `start`.
std::set<std::string> names_after(const std::string& err, const std::string& start) {
  std::set<std::string> names;
  if (!err.starts_with(start)) return names;
  std::istringstream rest(err.substr(start.size(), err.find("\r\n") - start.size()));
  for (std::string name; rest >> name;) names.insert(name);
  return names;
}

const std::string cut_off = "vtcollect: a run was cut off while it put its files in place; ";

std::string skip_reason() {
  if (e2e::has_launcher()) return "strace follows a POSIX program";
  if (std::system("command -v strace > /dev/null 2>&1") != 0) return "strace is not installed";
  return "";
}

TEST(CutOffCommit, KilledAtEachRenameThenFinishedByTheNextRun) {
  if (!skip_reason().empty()) GTEST_SKIP() << skip_reason();
  const std::map<std::string, std::string>& earlier = reference(e2e::phichi_answers).files;
  const std::map<std::string, std::string>& fresh = reference(omega_answers).files;
  std::map<std::string, std::string> complete = earlier;
  for (const auto& [name, bytes] : fresh) complete[name] = bytes;
  std::set<std::string> targets;
  for (const auto& [name, bytes] : fresh) targets.insert(name);
  const std::string cut = e2e::omega_run.text_before(e2e::q::shutdown);

  for (int n = 1; n <= static_cast<int>(fresh.size()); ++n) {
    SCOPED_TRACE("killed at rename " + std::to_string(n));
    e2e::scratch_directory dir;
    e2e::place_earlier_run(dir.work());
    const int raw = run_killed_at_rename(dir, n);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGKILL) << raw;

    // Each name holds the earlier file or this run's whole file; each
    // temporary is a whole file of this run, each backup an earlier file.
    const std::map<std::string, std::string> left = dir.files();
    EXPECT_TRUE(left.count(".vtcollect-commit")) << "the record of the commit";
    int renamed = 0;
    for (const auto& [name, bytes] : left) {
      const std::size_t mark = name.find(".vtcollect-");
      if (mark == 0) continue;
      if (mark != std::string::npos) {
        const std::string target = name.substr(0, mark);
        EXPECT_TRUE(bytes == fresh.at(target) || (earlier.count(target) && bytes == earlier.at(target)))
            << name;
        continue;
      }
      ASSERT_TRUE(complete.count(name)) << name;
      const bool is_new = fresh.count(name) != 0 && bytes == fresh.at(name) &&
                          (earlier.count(name) == 0 || bytes != earlier.at(name));
      if (is_new) ++renamed;
      EXPECT_TRUE(is_new || (earlier.count(name) && bytes == earlier.at(name))) << name;
    }
    EXPECT_EQ(renamed, n - 1);

    const e2e::live_run::ending dry = run_in(dir, {"--dry-run"});
    EXPECT_EQ(dry.exit_code, 0);
    EXPECT_EQ(names_after(dry.err, cut_off + "the next run puts its files in place: "), targets)
        << dry.err;
    EXPECT_EQ(dry.err.find("was left by a run"), std::string::npos) << dry.err;
    EXPECT_TRUE(dir.files() == left);

    // The next run ends short: the commit it found is finished all the
    // same, and its last line says both.
    const e2e::live_run::ending next = run_in(dir, {}, cut);
    EXPECT_EQ(next.exit_code, 12);
    EXPECT_EQ(names_after(next.err, cut_off + "its files are now in place: "), targets)
        << next.err;
    EXPECT_TRUE(next.err.ends_with("vtcollect: no file was changed by this run's answers; before "
                                   "its first question it ended the commit of a run cut off: its "
                                   "files are now in place\r\n"))
        << next.err;
    EXPECT_TRUE(dir.files() == complete);
    EXPECT_EQ(dir.names().size(), complete.size()) << "nothing beside the files";

    const e2e::live_run::ending after = run_in(dir, {});
    EXPECT_EQ(after.exit_code, 0);
    EXPECT_EQ(after.err, "");
  }
}

// Killed at rename 4, and then a temporary not yet renamed is lost: the
// commit cannot be finished, and the next run puts every earlier file back.
TEST(CutOffCommit, NewFileMissingThenUndoneByTheNextRun) {
  if (!skip_reason().empty()) GTEST_SKIP() << skip_reason();
  e2e::scratch_directory dir;
  e2e::place_earlier_run(dir.work());
  const std::map<std::string, std::string> earlier = dir.files();
  const std::map<std::string, unsigned> earlier_modes = dir.modes();
  const int raw = run_killed_at_rename(dir, 4);
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGKILL) << raw;
  // The record (a header, the runner's account, a line per file) names the
  // temporary of the fourth name, which was not renamed.
  std::ifstream record(dir.work() / ".vtcollect-commit");
  std::string line, identity, temporary;
  for (int i = 0; i < 6; ++i) std::getline(record, line);
  std::istringstream(line) >> identity >> temporary;
  ASSERT_TRUE(fs::remove(dir.work() / temporary)) << temporary;

  const e2e::live_run::ending dry = run_in(dir, {"--dry-run"});
  EXPECT_TRUE(dry.err.starts_with(cut_off + "the next run puts the earlier files back: ")) << dry.err;
  const e2e::live_run::ending next =
      run_in(dir, {}, e2e::omega_run.text_before(e2e::q::shutdown));
  EXPECT_EQ(next.exit_code, 12);
  EXPECT_TRUE(next.err.starts_with(cut_off + "the earlier files are back: ")) << next.err;
  EXPECT_TRUE(dir.files() == earlier);
  EXPECT_EQ(dir.modes(), earlier_modes);
}

// Killed as it enters the flush of the directory after its last rename:
// every new file is at its name, and only the record and the backups are
// left, which the next run removes, saying so.
TEST(CutOffCommit, KilledAfterTheLastRenameThenTheRecordGoes) {
  if (!skip_reason().empty()) GTEST_SKIP() << skip_reason();
  std::map<std::string, std::string> complete = reference(e2e::phichi_answers).files;
  for (const auto& [name, bytes] : reference(omega_answers).files) complete[name] = bytes;
  e2e::scratch_directory dir;
  e2e::place_earlier_run(dir.work());
  const fs::path answers = dir.work().parent_path() / "answers";
  std::ofstream(answers, std::ios::binary) << omega_answers;
  // The flushes: one per file, the record, the directory before the renames,
  // and the last one, after them.
  const std::string last = std::to_string(reference(omega_answers).files.size() + 3);
  const std::string command = "cd " + quoted(dir.work().string()) +
                              " && strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:signal=SIGKILL:when=" +
                              last + " " + quoted(e2e::program_path()) + " < " +
                              quoted(answers.string()) + " > /dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGKILL) << raw;
  std::map<std::string, std::string> files = dir.files();
  EXPECT_EQ(files.erase(".vtcollect-commit"), 1u);
  for (auto it = files.begin(); it != files.end();) {
    it = it->first.find(".vtcollect-") != std::string::npos ? files.erase(it) : std::next(it);
  }
  EXPECT_TRUE(files == complete);

  const std::string left = "vtcollect: .vtcollect-commit was left by a run whose files were all in place; ";
  const e2e::live_run::ending dry = run_in(dir, {"--dry-run"});
  EXPECT_EQ(dry.err, left + "the next run removes it, with the backups it names\r\n");
  const e2e::live_run::ending next = run_in(dir, {});
  EXPECT_EQ(next.exit_code, 0);
  EXPECT_EQ(next.err, left + "it is removed, with the backups it names\r\n");
  EXPECT_TRUE(dir.files() == complete);
  EXPECT_EQ(dir.names().size(), complete.size()) << "nothing beside the files";
}

// The lines of a record read back (the record's own line ends are LF).
std::vector<std::string> record_lines(const e2e::scratch_directory& dir) {
  std::ifstream in(dir.work() / ".vtcollect-commit", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A record as a run writes it: FNV-1a (64 bits) of the text before the end
// line, in sixteen lowercase hexadecimal digits.
std::string with_checksum(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return text + "end " + hex + "\n";
}

std::string here_of(const e2e::scratch_directory& dir) { return fs::canonical(dir.work()).string(); }

// Every regular file but the record, name -> bytes; the record by its size.
std::map<std::string, std::string> files_but_record(const e2e::scratch_directory& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.work())) {
    const std::string name = entry.path().filename().string();
    if (name == ".vtcollect-commit") {
      const fs::file_status st = entry.symlink_status();
      files[name] = fs::is_regular_file(st) ? std::to_string(fs::file_size(entry.path()))
                                            : std::to_string(static_cast<int>(st.type()));
    } else if (entry.is_regular_file()) {
      files[name] = test_support::read_file(entry.path());
    }
  }
  return files;
}

// A commit cut off at rename 3 whose record is then damaged: neither a dry
// run nor a run moves any name, the backups (the only copy of two earlier
// files by then) stay, and the run is refused before its first question,
// naming what stands where and what the operator can do.
TEST(CutOffCommit, DamagedRecordMovesNothing) {
  if (!skip_reason().empty()) GTEST_SKIP() << skip_reason();
  struct damage_case {
    const char* what;
    void (*damage)(std::string&);
    const char* why;
  };
  const damage_case cases[] = {
      {"cut to half", [](std::string& t) { t.resize(t.size() / 2); }, "it ends within a line"},
      {"its last byte lost", [](std::string& t) { t.pop_back(); }, "it ends within a line"},
      {"an identity changed",
       [](std::string& t) { t[t.find('\n', t.find("runner")) + 1] ^= 1; },
       "its checksum does not match its text"},
      {"a line added", [](std::string& t) { t += "keep.dat\n"; },
       "it goes on after its last line"},
  };
  for (const damage_case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::scratch_directory dir;
    e2e::place_earlier_run(dir.work());
    const int raw = run_killed_at_rename(dir, 3);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGKILL) << raw;
    std::string text = test_support::read_file(dir.work() / ".vtcollect-commit");
    c.damage(text);
    dir.place({{".vtcollect-commit", text}});
    const std::map<std::string, std::string> before = dir.files();
    const std::string told = "vtcollect: .vtcollect-commit in " + here_of(dir) +
                             " is damaged (" + c.why + ")\r\n"
                             "  a run may have been cut off while it put its files in place; no "
                             "name is changed, and the backups stay\r\n";

    const e2e::live_run::ending dry = run_in(dir, {"--dry-run"});
    EXPECT_EQ(dry.exit_code, 0);
    EXPECT_TRUE(dry.err.starts_with(told)) << dry.err;
    const e2e::live_run::ending refused = run_in(dir, {});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "") << "refused before the first question";
    EXPECT_TRUE(refused.err.starts_with(told)) << refused.err;
    // What stands beside each name of the run, then what to do; a dry run
    // names no leftover as one that a run removes.
    EXPECT_NE(refused.err.find("\r\n  beside the run's files, as far as their identities "
                               "tell:\r\n"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(std::regex_search(refused.err, std::regex("\r\n  nkcd\\.cmd\\.vtcollect-\\w{6}: "
                                                          "the same file as nkcd\\.cmd\r\n")))
        << refused.err;
    EXPECT_TRUE(refused.err.ends_with("  keep under each name the file to keep (the earlier or "
                                      "the new one), then remove .vtcollect-commit\r\n"))
        << refused.err;
    EXPECT_EQ(dry.err.find("was left by a run"), std::string::npos) << dry.err;
    EXPECT_TRUE(dir.files() == before);
  }
}

// A temporary that a record names is replaced after the run was cut off:
// the file now at that name is not the recorded one, so the commit is not
// finished with it; the earlier files are put back, and the file stays.
TEST(CutOffCommit, ReplacedTemporaryIsNeverPutInPlace) {
  if (!skip_reason().empty()) GTEST_SKIP() << skip_reason();
  e2e::scratch_directory dir;
  e2e::place_earlier_run(dir.work());
  const std::map<std::string, std::string> earlier = dir.files();
  const int raw = run_killed_at_rename(dir, 3);
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGKILL) << raw;
  // Line 7: the fifth file, not renamed yet; its temporary gets a new file.
  std::string identity, temporary, target;
  std::istringstream(record_lines(dir).at(6)) >> identity >> temporary >> target;
  dir.place({{"swap", "echo another file\r\n"}});
  fs::rename(dir.work() / "swap", dir.work() / temporary);

  const e2e::live_run::ending next =
      run_in(dir, {}, e2e::omega_run.text_before(e2e::q::shutdown));
  EXPECT_EQ(next.exit_code, 12);
  EXPECT_TRUE(next.err.starts_with(cut_off + "the earlier files are back: ")) << next.err;
  std::map<std::string, std::string> files = dir.files();
  EXPECT_EQ(files[temporary], "echo another file\r\n") << "the stranger stays where it was";
  files.erase(temporary);
  EXPECT_TRUE(files == earlier);
}

// Things at the record's name that are no record of this account's: each
// refused before the first question with what it is, without waiting,
// reading or following it; nothing in the directory or outside it changes.
TEST(CutOffCommit, WhatIsNoRecordIsNeverReadOrFollowed) {
  if (e2e::has_launcher()) GTEST_SKIP() << "links and FIFOs are POSIX's";
  struct odd_case {
    const char* what;
    void (*make)(const fs::path& record, const fs::path& outside);
    const char* is;
  };
  const odd_case cases[] = {
      {"a link to a file outside",
       [](const fs::path& r, const fs::path& o) { fs::create_symlink(o, r); },
       "is a symbolic link, not the record of a commit of this account"},
      {"a link to /dev/zero",
       [](const fs::path& r, const fs::path&) { fs::create_symlink("/dev/zero", r); },
       "is a symbolic link, not the record of a commit of this account"},
      {"a FIFO", [](const fs::path& r, const fs::path&) { ASSERT_EQ(::mkfifo(r.c_str(), 0600), 0); },
       "is not a regular file, not the record of a commit of this account"},
      {"a directory", [](const fs::path& r, const fs::path&) { fs::create_directory(r); },
       "is a directory, not the record of a commit of this account"},
      {"a file of 1 GiB",
       [](const fs::path& r, const fs::path&) {
         std::ofstream(r, std::ios::binary) << "vtcollect commit 2\n";
         fs::resize_file(r, 1u << 30);
       },
       "is damaged (it is larger than any record)"},
  };
  for (const odd_case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::scratch_directory dir;
    e2e::place_earlier_run(dir.work());
    const fs::path outside = dir.work().parent_path() / "keep.dat";
    std::ofstream(outside, std::ios::binary) << "vtcollect commit 2\nkept\n";
    c.make(dir.work() / ".vtcollect-commit", outside);
    const std::map<std::string, std::string> before = files_but_record(dir);
    const e2e::live_run::ending e = run_in(dir, {});
    EXPECT_EQ(e.exit_code, 1);
    EXPECT_EQ(e.out, "");
    EXPECT_TRUE(e.err.starts_with("vtcollect: .vtcollect-commit in " + here_of(dir) + " " + c.is +
                                  "\r\n"))
        << e.err;
    EXPECT_TRUE(files_but_record(dir) == before);
    EXPECT_EQ(test_support::read_file(outside), "vtcollect commit 2\nkept\n");
  }
}

// A record of this account's, whole and with its checksum, that names a
// file of the operator's: damaged, and that file is neither moved nor
// removed. Files of the operator's named like temporaries are no run's:
// a run that ends normally leaves them and says nothing of them.
TEST(CutOffCommit, OnlyTheRunsOwnFilesAreEverMoved) {
  if (e2e::has_launcher()) GTEST_SKIP() << "inode numbers are POSIX's";
  e2e::scratch_directory dir;
  e2e::place_earlier_run(dir.work());
  dir.place({{"keep.dat", "the operator's\r\n"}, {"keep.dat.vtcollect-Ab12Cd", "mine too\r\n"}});
  struct stat st {};
  ASSERT_EQ(::lstat((dir.work() / "keep.dat.vtcollect-Ab12Cd").c_str(), &st), 0);
  dir.place({{".vtcollect-commit",
              with_checksum("vtcollect commit 2\nrunner " + std::to_string(::geteuid()) + "\n" +
                            std::to_string(st.st_ino) +
                            " keep.dat.vtcollect-Ab12Cd keep.dat " + std::to_string(::geteuid()) +
                            " - 0\n")}});
  const std::map<std::string, std::string> before = dir.files();
  const e2e::live_run::ending refused = run_in(dir, {});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(refused.err.starts_with("vtcollect: .vtcollect-commit in " + here_of(dir) +
                                      " is damaged (line 3 names a file that is not one of a "
                                      "run's)\r\n"))
      << refused.err;
  EXPECT_TRUE(dir.files() == before);

  fs::remove(dir.work() / ".vtcollect-commit");
  dir.place({{"results.vtcollect-backup", "r\r\n"}, {"data.vtcollect-v2beta", "d\r\n"}});
  const e2e::live_run::ending e = run_in(dir, {});
  EXPECT_EQ(e.exit_code, 0);
  EXPECT_EQ(e.err, "");
  const std::map<std::string, std::string> after = dir.files();
  for (const char* name : {"keep.dat", "keep.dat.vtcollect-Ab12Cd", "results.vtcollect-backup",
                           "data.vtcollect-v2beta"}) {
    EXPECT_EQ(after.count(name), 1u) << name;
  }
}

// Killed as it gives the record its name: the record was written whole
// under a name of its own and no name of the run changed, so the next run
// finds no record, only leftovers (the record's draft among them), which a
// run that ends normally removes. A record at its name is always whole.
TEST(CutOffCommit, KilledBeforeTheRecordIsPublished) {
  if (!skip_reason().empty()) GTEST_SKIP() << skip_reason();
  e2e::scratch_directory dir;
  e2e::place_earlier_run(dir.work());
  const std::map<std::string, std::string> earlier = dir.files();
  // One link per earlier file replaced (its backup), then the record's.
  std::size_t links = 1;
  for (const auto& [name, bytes] : reference(omega_answers).files) links += earlier.count(name);
  const fs::path answers = dir.work().parent_path() / "answers";
  std::ofstream(answers, std::ios::binary) << omega_answers;
  const std::string command = "cd " + quoted(dir.work().string()) +
                              " && strace -f -qq -o /dev/null -e trace=link -e "
                              "inject=link:signal=SIGKILL:when=" + std::to_string(links) + " " +
                              quoted(e2e::program_path()) + " < " + quoted(answers.string()) +
                              " > /dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGKILL) << raw;
  std::map<std::string, std::string> left = dir.files();
  EXPECT_EQ(left.count(".vtcollect-commit"), 0u);
  std::string draft;
  for (auto it = left.begin(); it != left.end();) {
    if (it->first.starts_with(".vtcollect-commit.vtcollect-")) draft = it->first;
    it = it->first.find(".vtcollect-") != std::string::npos ? left.erase(it) : std::next(it);
  }
  EXPECT_TRUE(left == earlier);
  ASSERT_FALSE(draft.empty()) << "the record's draft";

  const e2e::live_run::ending dry = run_in(dir, {"--dry-run"});
  EXPECT_NE(dry.err.find("vtcollect: " + draft + " was left by a run that was cut off; a run "
                         "that ends normally removes it\r\n"),
            std::string::npos)
      << dry.err;
  const e2e::live_run::ending next = run_in(dir, {});
  EXPECT_EQ(next.exit_code, 0);
  std::map<std::string, std::string> complete = earlier;
  for (const auto& [name, bytes] : reference(omega_answers).files) complete[name] = bytes;
  EXPECT_TRUE(dir.files() == complete);
  EXPECT_EQ(dir.names().size(), complete.size()) << "nothing beside the files";
}

// Interrupted at its first question after it ended a commit cut off: the
// line says that this run's answers changed nothing, not that no file was.
TEST(CutOffCommit, InterruptAfterEndingACommitSaysSo) {
  if (!skip_reason().empty()) GTEST_SKIP() << skip_reason();
  e2e::scratch_directory dir;
  e2e::place_earlier_run(dir.work());
  const int raw = run_killed_at_rename(dir, 3);
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGKILL) << raw;
  e2e::live_run run(dir.work());
  ASSERT_TRUE(run.wait_for_output("Experiment label"));
  run.send_signal(SIGINT);
  const e2e::live_run::ending end = run.wait();
  EXPECT_EQ(end.signal, SIGINT);
  EXPECT_TRUE(end.err.ends_with("vtcollect: interrupted; no file was changed by this run's "
                                "answers; the commit of a run cut off was ended before its first "
                                "question\r\n"))
      << end.err;
}

}  // namespace
}  // namespace cut_off_commit_test
