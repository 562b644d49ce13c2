// One run per directory. A run started where another is working is refused
// before its first question, with status 1 and a message saying so, and
// touches no file; the files are those of the one run. A directory where no
// file can be created is said before the first question too.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../small_tmpfs.h"
#include "harness.h"
#include "reference_runs.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Two different plans, so that files of the one are told from the other's.
using e2e::omega_answers;
using e2e::phichi_answers;
using e2e::reference;

// Under wine the directory is named as Windows names it (Z:\tmp\...).
bool is_refusal(const std::string& err, const fs::path& work) {
  const std::string start = "vtcollect: another vtcollect run is working in ";
  if (e2e::has_launcher()) return err.rfind(start, 0) == 0 && err.find("\r\n") == err.size() - 2;
  return err == start + fs::canonical(work).string() +
                    "\r\n  (a process of any account that can read the directory can hold its "
                    "lock)\r\n";
}

// Both started before either has an answer: one takes the directory and
// waits at its first question, the other is refused at once.
// Also under wine: the lock file that Windows holds without sharing.
TEST(OneRunPerDirectory, SecondRunIsRefusedBeforeItsFirstQuestion) {
  for (int pair = 0; pair < 20; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    e2e::scratch_directory dir;
    e2e::live_run omega(dir.work());
    e2e::live_run phichi(dir.work());
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!omega.ended() && !phichi.ended() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    const bool omega_won = phichi.ended();
    ASSERT_TRUE(omega_won || omega.ended()) << "neither was refused";
    e2e::live_run& winner = omega_won ? omega : phichi;
    e2e::live_run& loser = omega_won ? phichi : omega;

    const e2e::live_run::ending refused = loser.wait();
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(is_refusal(refused.err, dir.work())) << refused.err;

    // Nothing in the directory while the one run waits for its first answer
    // but, on Windows, its lock file.
    ASSERT_TRUE(winner.wait_for_output(" >>> Experiment label"));
    EXPECT_EQ(dir.names(), e2e::has_launcher() ? std::vector<std::string>{"vtcollect-run.lock"}
                                               : std::vector<std::string>{});
    winner.type(omega_won ? omega_answers : phichi_answers);
    winner.end_input();
    const e2e::live_run::ending done = winner.wait();
    EXPECT_EQ(done.exit_code, 0);
    // The warnings of the answers, as without the other run.
    EXPECT_EQ(done.err, reference(omega_won ? omega_answers : phichi_answers).err);
    EXPECT_EQ(dir.files(), reference(omega_won ? omega_answers : phichi_answers).files);
    EXPECT_EQ(dir.names().size(), dir.files().size()) << "no temporary left";
  }
}

// Both with all their answers at once: one after the other, or one refused;
// never files of the two mixed. A later run replaces the files that both
// write and leaves the earlier one's others.
TEST(OneRunPerDirectory, RunsStartedTogetherWithTheirAnswers) {
  if (e2e::has_launcher()) GTEST_SKIP() << "runs two programs at once through pipes";
  const std::map<std::string, std::string>& omega_files = reference(omega_answers).files;
  const std::map<std::string, std::string>& phichi_files = reference(phichi_answers).files;
  int refused_runs = 0;
  for (int pair = 0; pair < 20; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    e2e::scratch_directory dir;
    e2e::live_run omega(dir.work());
    e2e::live_run phichi(dir.work());
    omega.type(omega_answers);
    phichi.type(phichi_answers);
    omega.end_input();
    phichi.end_input();
    const e2e::live_run::ending o = omega.wait();
    const e2e::live_run::ending p = phichi.wait();
    for (const e2e::live_run::ending* e : {&o, &p}) {
      if (e->exit_code == 1) {
        ++refused_runs;
        EXPECT_EQ(e->out, "");
        EXPECT_TRUE(is_refusal(e->err, dir.work())) << e->err;
      } else {
        EXPECT_EQ(e->exit_code, 0);
      }
    }
    ASSERT_FALSE(o.exit_code == 1 && p.exit_code == 1) << "both refused";
    const std::map<std::string, std::string> files = dir.files();
    EXPECT_EQ(dir.names().size(), files.size()) << "no temporary left";
    if (o.exit_code == 1 || p.exit_code == 1) {
      EXPECT_TRUE(files == (o.exit_code == 0 ? omega_files : phichi_files));
      continue;
    }
    // Both ran: the one that ended last wrote the files they share.
    const bool omega_last = files.at("nkcd.cmd") == omega_files.at("nkcd.cmd");
    for (const auto& [name, bytes] : files) {
      const auto& last = omega_last ? omega_files : phichi_files;
      const auto& first = omega_last ? phichi_files : omega_files;
      EXPECT_EQ(bytes, last.count(name) ? last.at(name) : first.at(name)) << name;
    }
  }
  std::cout << "[ refused  ] " << refused_runs << " of 20 pairs\n";
}

// A read-only file system: said before the first question, naming the
// directory and the system's reason; nothing asked.
TEST(OneRunPerDirectory, DirectoryWhereNoFileCanBeCreated) {
  if (e2e::has_launcher()) GTEST_SKIP() << "the reason is POSIX's";
  if (!small_tmpfs::unavailable().empty()) GTEST_SKIP() << small_tmpfs::unavailable();
  auto disk = std::make_shared<std::unique_ptr<small_tmpfs>>();
  auto where = std::make_shared<std::string>();
  e2e::run_options options;
  options.prepare = [disk, where](const fs::path& work) {
    *where = fs::canonical(work).string();
    *disk = std::make_unique<small_tmpfs>(work, 64 * 1024, MS_RDONLY);
    ASSERT_TRUE((*disk)->mounted()) << (*disk)->why_not();
  };
  options.finish = [disk](const fs::path&) { disk->reset(); };
  const e2e::run_result r = e2e::run_vtcollect(omega_answers, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "vtcollect: cannot create files in " + *where + ": " + std::strerror(EROFS) + "\r\n");
  EXPECT_TRUE(r.files.empty());
}

}  // namespace
