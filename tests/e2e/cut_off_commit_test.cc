// A run killed outright while it puts its files in place (SIGKILL as it
// enters its n-th rename, injected by strace) leaves the names it had not
// reached as they were and their temporaries beside them: every file is
// whole, but the set may come from two runs. The next dry run names the
// temporaries and changes nothing; the next run names them, puts its own
// complete set in place and then removes them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "reference_runs.h"

namespace fs = std::filesystem;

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

e2e::live_run::ending run_in(const e2e::scratch_directory& dir, std::vector<std::string> args) {
  e2e::live_run run(dir.work(), std::move(args));
  run.type(omega_answers);
  run.end_input();
  return run.wait();
}

TEST(CutOffCommit, KilledAtEachRenameThenToldAndMended) {
  if (e2e::has_launcher()) GTEST_SKIP() << "strace follows a POSIX program";
  if (std::system("command -v strace > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is not installed";
  }
  const std::map<std::string, std::string>& earlier = reference(e2e::phichi_answers).files;
  const std::map<std::string, std::string>& fresh = reference(omega_answers).files;
  std::map<std::string, std::string> complete = earlier;
  for (const auto& [name, bytes] : fresh) complete[name] = bytes;

  for (int n = 1; n <= static_cast<int>(fresh.size()); ++n) {
    SCOPED_TRACE("killed at rename " + std::to_string(n));
    e2e::scratch_directory dir;
    e2e::place_earlier_run(dir.work());
    const int raw = run_killed_at_rename(dir, n);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGKILL) << raw;

    // Each name holds the earlier file or this run's whole file; each
    // temporary is a whole file of this run beside its target.
    const std::map<std::string, std::string> left = dir.files();
    int renamed = 0;
    std::vector<std::string> temporaries;
    for (const auto& [name, bytes] : left) {
      const std::size_t mark = name.find(".vtcollect-");
      if (mark != std::string::npos) {
        temporaries.push_back(name);
        EXPECT_TRUE(bytes == fresh.at(name.substr(0, mark))) << name;
        continue;
      }
      ASSERT_TRUE(complete.count(name)) << name;
      const bool is_new = fresh.count(name) != 0 && bytes == fresh.at(name) &&
                          (earlier.count(name) == 0 || bytes != earlier.at(name));
      if (is_new) ++renamed;
      EXPECT_TRUE(is_new || (earlier.count(name) && bytes == earlier.at(name))) << name;
    }
    EXPECT_EQ(renamed, n - 1);
    ASSERT_EQ(temporaries.size(), fresh.size() - (n - 1));

    const std::string mixed =
        "vtcollect: the files in " + fs::canonical(dir.work()).string() + " may come from two runs\r\n";
    std::string named;
    for (const std::string& t : temporaries) {
      named += "vtcollect: " + t +
               " was left by a run that was cut off; a run that ends normally removes it\r\n";
    }
    const e2e::live_run::ending dry = run_in(dir, {"--dry-run"});
    EXPECT_EQ(dry.exit_code, 0);
    EXPECT_EQ(dry.err, named + mixed);
    EXPECT_TRUE(dir.files() == left);

    const e2e::live_run::ending mended = run_in(dir, {});
    EXPECT_EQ(mended.exit_code, 0);
    EXPECT_EQ(mended.err, named + mixed);
    EXPECT_TRUE(dir.files() == complete);
  }
}

}  // namespace
