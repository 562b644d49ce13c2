// An interrupted run changes nothing. SIGINT, SIGTERM, SIGHUP or SIGQUIT, at a
// prompt or while the largest plan is being written, leave the directory of
// an earlier run exactly as it was, with no temporary of the run, say so in
// one line on standard error, and end the run with that signal's status. A
// signal that comes once the files are in place finds them complete.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness.h"
#include "reference_runs.h"

namespace interrupt_test {
namespace {

using namespace std::chrono_literals;

const char* const changed_nothing = "vtcollect: interrupted; no file was changed\r\n";
const char* const after_the_files =
    "vtcollect: interrupted; the files of the run were already in place\r\n";

using e2e::largest_plan;
using e2e::q;
using e2e::reference;

// The typical run: omega scans with everything chosen.
const e2e::answer_set& typical = e2e::omega_run;

// The files an earlier run left: a phi/chi run, so that the typical run
// would replace some of them and add others.
const std::map<std::string, std::string>& earlier_files() {
  static const std::map<std::string, std::string> files =
      reference(e2e::phichi_answers).files;
  return files;
}

const char* name_of(int sig) {
  return sig == SIGINT    ? "SIGINT"
         : sig == SIGTERM ? "SIGTERM"
         : sig == SIGQUIT ? "SIGQUIT"
                          : "SIGHUP";
}

struct prompt_case {
  const char* where;
  q awaited;  // the question of the prompt, every one before it answered
  std::string_view prompt;
};

// Before any file, with nkcd.cmd written, with manip.kccd written too.
const prompt_case prompt_cases[] = {
    {"the first question", q::label, " >>> Experiment label                            : "},
    {"the shutdown question", q::shutdown, "  >>> Shutdown temperature (y,n) ? "},
    {"the space-group question", q::space_group, "  >>> Enter space group (ex: P2):  "},
};

// Under wine, SIGINT reaches the Windows program as Ctrl-C, which ends it
// with STATUS_CONTROL_C_EXIT (0xC000013A), seen by a POSIX parent as its low
// byte; SIGTERM and SIGHUP end wine's process outright, as ending a task
// does on Windows, and are not tried there.
constexpr int control_c_exit_low_byte = 0x3A;

TEST(Interrupt, AtAPromptChangesNothing) {
  ASSERT_FALSE(earlier_files().empty());
  const std::vector<int> signals =
      e2e::has_launcher() ? std::vector<int>{SIGINT}
                          : std::vector<int>{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int sig : signals) {
    for (const prompt_case& c : prompt_cases) {
      SCOPED_TRACE(std::string(name_of(sig)) + " at " + c.where);
      e2e::scratch_directory dir;
      dir.place(earlier_files());
      const std::vector<std::string> names_before = dir.names();
      e2e::live_run run(dir.work());
      ASSERT_TRUE(run.type(typical.text_before(c.awaited)));
      ASSERT_TRUE(run.wait_for_output(c.prompt));
      run.send_signal(sig);
      const e2e::live_run::ending end = run.wait();
      if (e2e::has_launcher()) {
        EXPECT_EQ(end.exit_code, control_c_exit_low_byte);
      } else {
        EXPECT_EQ(end.signal, sig);
      }
      EXPECT_EQ(end.err, changed_nothing);
      EXPECT_EQ(dir.files(), earlier_files());
      EXPECT_EQ(dir.names(), names_before);  // no core dump of SIGQUIT either
    }
  }
}

// Signals at random moments of a run that writes about 3.5 MB. Each run ends
// normally, or changes nothing, or (when the signal came as the files were
// being put in place) leaves them complete: never a file cut or mixed.
TEST(Interrupt, AtRandomMomentsWhileTheLargestPlanIsWritten) {
  if (e2e::has_launcher()) GTEST_SKIP() << "POSIX signals do not reach a program under a launcher";
  const e2e::run_result& largest = reference(largest_plan);
  ASSERT_EQ(largest.exit_code, 0);
  const std::map<std::string, std::string> before = reference(typical.text()).files;
  std::map<std::string, std::string> complete = before;
  for (const auto& [name, bytes] : largest.files) complete[name] = bytes;

  // How long a run takes from its banner to its end, to aim the signals.
  auto banner_to_end = [&] {
    e2e::scratch_directory dir;
    e2e::live_run run(dir.work());
    run.type(largest_plan);
    run.end_input();
    run.wait_for_output("Create command file for NKCD");
    const auto start = std::chrono::steady_clock::now();
    run.wait();
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
  };
  const std::chrono::microseconds duration = banner_to_end();

  const unsigned seed = e2e::test_seed();
  std::cout << "[          ] a run takes " << duration.count() << " us\n";
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, duration.count() * 6 / 5);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  std::map<std::string, int> outcomes;
  for (int i = 0; i < 32; ++i) {
    const int sig = signals[i % 4];
    const long at = moment(random);
    SCOPED_TRACE(std::string(name_of(sig)) + " after " + std::to_string(at) + " us");
    e2e::scratch_directory dir;
    dir.place(before);
    e2e::live_run run(dir.work());
    run.type(largest_plan);
    run.end_input();
    // The handlers are in place before the banner is written.
    ASSERT_TRUE(run.wait_for_output("Create command file for NKCD"));
    std::this_thread::sleep_for(std::chrono::microseconds(at));
    run.send_signal(sig);
    const e2e::live_run::ending end = run.wait();
    const std::map<std::string, std::string> after = dir.files();
    EXPECT_EQ(dir.names().size(), after.size()) << "no temporary, nothing but files";
    if (end.signal == 0) {
      EXPECT_EQ(end.exit_code, 0);
      EXPECT_EQ(end.err, e2e::largest_plan_warning + e2e::largest_plan_notes);
      EXPECT_TRUE(after == complete);
      ++outcomes["ended normally"];
    } else if (end.err == changed_nothing) {
      EXPECT_EQ(end.signal, sig);
      EXPECT_TRUE(after == before);
      ++outcomes["interrupted, nothing changed"];
    } else {
      EXPECT_EQ(end.signal, sig);
      // The warnings and notes, which follow the commit, may have begun.
      const std::string told = e2e::largest_plan_warning + e2e::largest_plan_notes;
      const std::string last(after_the_files);
      ASSERT_TRUE(end.err.ends_with(last)) << end.err;
      EXPECT_TRUE(told.starts_with(end.err.substr(0, end.err.size() - last.size()))) << end.err;
      EXPECT_TRUE(after == complete);
      ++outcomes["interrupted after the files were in place"];
    }
  }
  for (const auto& [outcome, count] : outcomes) std::cout << "[ outcome  ] " << count << " " << outcome << "\n";
  EXPECT_GT(outcomes["interrupted, nothing changed"], 0);
}

}  // namespace
}  // namespace interrupt_test
