// A run killed outright while it puts its files in place (SIGKILL as it
// enters its n-th rename, injected by strace) leaves the record of its
// commit: every file is whole, each name holds the earlier file or the new
// one. The next dry run says that the next run will finish that commit and
// changes nothing; the next run finishes it before its first question, even
// when it then ends short itself, and leaves nothing beside the files. When
// a new file is missing, the next run puts the earlier files back instead.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
  const std::string cut = omega_answers.substr(0, omega_answers.find("y\n"));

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

    // The next run ends short: the commit it found is finished all the same.
    const e2e::live_run::ending next = run_in(dir, {}, cut);
    EXPECT_EQ(next.exit_code, 12);
    EXPECT_EQ(names_after(next.err, cut_off + "its files are now in place: "), targets)
        << next.err;
    EXPECT_TRUE(next.err.ends_with(e2e::no_file_was_changed)) << next.err;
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
  // The record names the temporary of the fourth name, which was not renamed.
  std::ifstream record(dir.work() / ".vtcollect-commit");
  std::string line, identity, temporary;
  for (int i = 0; i < 5; ++i) std::getline(record, line);
  std::istringstream(line) >> identity >> temporary;
  ASSERT_TRUE(fs::remove(dir.work() / temporary)) << temporary;

  const e2e::live_run::ending dry = run_in(dir, {"--dry-run"});
  EXPECT_TRUE(dry.err.starts_with(cut_off + "the next run puts the earlier files back: ")) << dry.err;
  const e2e::live_run::ending next =
      run_in(dir, {}, omega_answers.substr(0, omega_answers.find("y\n")));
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

}  // namespace
}  // namespace cut_off_commit_test
