// Resuming an interrupted experiment at point K: nkcd.cmd becomes the full
// plan's from the first record of point K on; every other file stays as it
// is; whatever refuses the resume writes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "answer_sets.h"
#include "harness.h"
#include "terminal_run.h"

namespace resume_test {
namespace {

using e2e::q;
using files = std::map<std::string, std::string>;

// Every point of nkcd.cmd, and the ramp to the ending temperature after
// them, starts with the fixed position record.
constexpr std::string_view fixed_position =
    "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959\r\n";

// The full plan's nkcd.cmd from the first record of point `k` (from 1).
std::string tail_from(const std::string& full, int k) {
  std::size_t at = 0;
  for (int n = 1; n < k; ++n) at = full.find(fixed_position, at) + fixed_position.size();
  return full.substr(full.find(fixed_position, at));
}

int points_in(const std::string& full) {
  int n = -1;  // the ending ramp's position is no point
  for (std::size_t at = 0; (at = full.find(fixed_position, at)) != std::string::npos; ++at) ++n;
  return n;
}

e2e::run_result resume(const files& folder, std::vector<std::string> arguments,
                       const std::string& input = "") {
  e2e::run_options o;
  o.files_before = folder;
  o.arguments = std::move(arguments);
  return e2e::run_vtcollect(input, o);
}

// Plans of both scan types, with and without processing, from a seed that
// a failure names.
std::vector<std::string> random_plans(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<std::string> plans;
  for (int i = 0; i < 6; ++i) {
    const int initial = pick(90, 300);
    const int points = pick(1, 6);
    const bool falling = pick(0, 1) == 1 && initial - 5 * points >= 90;
    // Steps of a whole kelvin, and of a quarter: 0.25 has two decimals.
    const double step = (pick(4, 40) / 4.0) * (falling ? -1 : 1);
    std::string final_text = std::to_string(initial + step * (points - 1));
    const bool omega = pick(0, 1) == 1;
    e2e::answer_set a{.label = "'resume " + std::to_string(i) + "'",
                      .t_initial = std::to_string(initial),
                      .t_final = final_text,
                      .t_step = std::to_string(step),
                      .ramp_speed = std::to_string(pick(1, 360)),
                      .scan_type = omega ? "1" : "2",
                      .distance = std::to_string(pick(25, 165)),
                      .time_per_frame = std::to_string(pick(1, 120)),
                      .t_ending = std::to_string(pick(90, 370)),
                      .shutdown = pick(0, 1) ? "y" : "n",
                      .execute = "y",
                      .cell_method = std::to_string(pick(0, omega ? 2 : 1))};
    if (omega) {
      a.frame_width = "1";
      a.scan_width = std::to_string(pick(5, 30));
      const bool processed = pick(0, 1) == 1;
      a.continue_process = processed ? "y" : "n";
      if (processed) a.space_group = "P21/c";
    }
    plans.push_back(a.text());
  }
  return plans;
}

// For each plan and every K, the resumed nkcd.cmd is the tail of the full
// plan's from point K's first record, and every other file is unchanged;
// resumed again at a later point, the folder gives the same tail.
TEST(Resume, TheCommandFileIsTheFullPlansFromPointK) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (const std::string& answers : random_plans(seed)) {
    SCOPED_TRACE(answers);
    const e2e::run_result original = e2e::run_vtcollect(answers);
    ASSERT_EQ(original.exit_code, 0) << original.err;
    const std::string& full = original.files.at("nkcd.cmd");
    const int n = points_in(full);
    ASSERT_GE(n, 1);
    for (int k = 1; k <= n; ++k) {
      SCOPED_TRACE("K = " + std::to_string(k));
      const e2e::run_result r = resume(original.files, {"--resume-at", std::to_string(k)});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      files expected = original.files;
      expected["nkcd.cmd"] = tail_from(full, k);
      EXPECT_EQ(r.files, expected);
      if (k < n) {
        const e2e::run_result again = resume(r.files, {"--resume-at=" + std::to_string(k + 1)});
        ASSERT_EQ(again.exit_code, 0) << again.err;
        EXPECT_EQ(again.files.at("nkcd.cmd"), tail_from(full, k + 1));
      }
    }
  }
}

const e2e::answer_set omega = {
    .label = "'Omega 100-300 K'", .t_initial = "100", .t_final = "300", .t_step = "20",
    .ramp_speed = "120", .scan_type = "1", .distance = "40", .frame_width = "1",
    .scan_width = "30", .time_per_frame = "20", .t_ending = "293", .shutdown = "y",
    .execute = "y", .cell_method = "1", .continue_process = "n"};

// K as a whole temperature names the point whose frames carry it; the plan
// of what remains is shown first, its clock from point K-1 unless told.
TEST(Resume, AtATemperatureAndThePlanOfWhatRemains) {
  const e2e::run_result original = e2e::run_vtcollect(omega.text());
  ASSERT_EQ(original.exit_code, 0);
  const e2e::run_result r = resume(original.files, {"--resume-at", "260K"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.files.at("nkcd.cmd"), tail_from(original.files.at("nkcd.cmd"), 9));
  // 100 to 300 K every 20 K: points 9 to 11 at 260, 280 and 300 K, 30
  // frames each of 20 s; 20 K ramps at 120 K/h, 10 minutes each.
  for (const char* line : {"--- RESUMING AT POINT 9 OF 11 ---\r\n",
                           "      9    260.00 K   260K_*.kcd\r\n",
                           "     11    300.00 K   300K_*.kcd\r\n",
                           "Points remaining: 3; frames: 90; acquisition time: 0 h 30 mn.\r\n",
                           "The cryostat is taken to be at 240 K (point 8's;"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << "\n" << r.out;
  }
  const e2e::run_result told =
      resume(original.files, {"--resume-at", "9", "--start-temperature", "293", "--dry-run"});
  EXPECT_EQ(told.exit_code, 0);
  EXPECT_NE(told.out.find("The cryostat is taken to be at 293 K (--start-temperature)"),
            std::string::npos)
      << told.out;
  EXPECT_TRUE(told.out.ends_with("--- dry run: nothing was written ---\r\n"));
  EXPECT_EQ(told.files, original.files);
}

// A step that the record rounds (0.125 K recorded as 0.13, which would give
// 8 points where the run had 9, at other temperatures): the files beside it
// prove the third decimal, and the resumed nkcd.cmd is the true plan's.
TEST(Resume, AValueTheRecordRoundedIsTakenFromTheFiles) {
  const e2e::run_result original =
      e2e::run_vtcollect(omega.with(q::t_final, "101").with(q::t_step, "0.125").text());
  ASSERT_EQ(original.exit_code, 0);
  const std::string& full = original.files.at("nkcd.cmd");
  ASSERT_EQ(points_in(full), 9);
  const e2e::run_result r = resume(original.files, {"--resume-at", "6"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.files.at("nkcd.cmd"), tail_from(full, 6));
  // Point 6 at 100.625 K, as nkcd.cmd writes it.
  EXPECT_NE(r.out.find("      6    100.63 K   100K_*.kcd\r\n"), std::string::npos) << r.out;
}

// What refuses a resume ends it with status 7 and one diagnostic whose last
// words say that nothing was written; the folder stays as it was.
TEST(Resume, RefusalsWriteNothing) {
  const e2e::run_result original = e2e::run_vtcollect(omega.text());
  ASSERT_EQ(original.exit_code, 0);
  const files& f = original.files;
  auto without = [&f](const char* name) {
    files g = f;
    g.erase(name);
    return g;
  };
  auto edited = [&f](const char* name, const std::string& from, const std::string& to) {
    files g = f;
    std::string& bytes = g.at(name);
    bytes.replace(bytes.find(from), from.size(), to);
    return g;
  };
  struct refusal_case {
    const char* what;
    files folder;
    std::string point;
    std::string first_line;
  };
  const std::string accepted =
      "accepted: 1 to 11, or a whole temperature of a point with its K (100K to 300K). Nothing "
      "was written.";
  const refusal_case cases[] = {
      {"K beyond the last point", f, "12", "vtcollect: --resume-at: \"12\" is no point of the "
                                            "experiment; " + accepted},
      {"K of 0", f, "0", "vtcollect: --resume-at: \"0\" is no point of the experiment; " + accepted},
      {"no number", f, "ten", "vtcollect: --resume-at: \"ten\" is no point of the experiment; " +
                                  accepted},
      {"a temperature of no point", f, "150K",
       "vtcollect: --resume-at: \"150K\" is no point of the experiment; " + accepted},
      {"no TK_input", without("TK_input"), "2",
       "vtcollect: --resume-at: cannot read TK_input here: No such file or directory. Run it in "
       "the folder of the experiment, which holds its TK_input. Nothing was written."},
      {"a TK_input that is no answer record", edited("TK_input", "! experiment label", "! label"), "2",
       "vtcollect: --resume-at: TK_input is not an answer record as a run writes it: record 1"},
      {"no nkcd.cmd", without("nkcd.cmd"), "2",
       "vtcollect: --resume-at: no nkcd.cmd beside TK_input: this folder holds no command file "
       "of the experiment. Nothing was written."},
      {"nkcd.cmd edited", edited("nkcd.cmd", "  120.00   WAIT", "   60.00   WAIT"), "2",
       "vtcollect: --resume-at: 'nkcd.cmd' is neither the command file that the answers of "
       "TK_input write nor one resumed from it: it was edited or comes from another run. Nothing "
       "was written."},
      // 40 mm in the record, 45 in the script's summary: the script is
      // another run's, or the record was changed.
      {"a script of another run", edited("manip.kccd", "distance (mm)      :  40.00",
                                         "distance (mm)      :  45.00"),
       "2",
       "vtcollect: --resume-at: 'TK_input': the files beside it were written with other answers "
       "than it holds: record 7 holds 40 as the crystal-detector distance, the files 45.00. The "
       "record was changed after its run, or the files come from another run.\r\n"},
      // A list edited: nothing explains it.
      {"a list edited", edited("TK_HTML.buf", "nreport_260K", "nreport_261K"), "2",
       "vtcollect: --resume-at: 'TK_input': nothing proves the answers that wrote the files "
       "beside it"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.what);
    const e2e::run_result r = resume(c.folder, {"--resume-at", c.point});
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_TRUE(r.err.starts_with(c.first_line)) << r.err;
    EXPECT_TRUE(r.err.ends_with("Nothing was written.\r\n")) << r.err;
    EXPECT_EQ(r.files, c.folder);
  }
  // Usage errors: status 2, as for every option.
  const struct {
    std::vector<std::string> arguments;
    const char* first_line;
  } usage_cases[] = {
      // Nor does it read its answers in any other way.
      {{"--resume-at", "2", "--batch"},
       "vtcollect: option '--resume-at' asks no question: it takes no '--batch'\r\n"},
      {{"--resume-at"}, "vtcollect: option '--resume-at' requires an argument\r\n"},
      {{"--resume-at=2", "--resume-at", "3"}, "vtcollect: option '--resume-at' given twice\r\n"},
  };
  for (const auto& c : usage_cases) {
    SCOPED_TRACE(c.first_line);
    const e2e::run_result r = resume(f, c.arguments);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.err.starts_with(c.first_line)) << r.err;
    EXPECT_EQ(r.files, f);
  }
}

// At a terminal the operator confirms before nkcd.cmd is written: y
// writes it, anything else leaves the folder as it was (status 6).
TEST(Resume, AtATerminalTheOperatorConfirms) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const e2e::run_result original = e2e::run_vtcollect(omega.text());
  ASSERT_EQ(original.exit_code, 0);
  struct {
    const char* typed;
    int status;
    bool written;
  } const cases[] = {{"y\n", 0, true}, {"n\n", 6, false}, {"\x04", 6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    e2e::scratch_directory dir;
    dir.place(original.files);
    const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {"--resume-at", "5"}, c.typed);
    EXPECT_EQ(t.exit_code, c.status) << t.screen;
    EXPECT_NE(t.screen.find("\r\nWrite nkcd.cmd from point 5? (y/n) "), std::string::npos)
        << t.screen;
    files expected = original.files;
    if (c.written) expected["nkcd.cmd"] = tail_from(original.files.at("nkcd.cmd"), 5);
    EXPECT_EQ(dir.files(), expected);
    // The last line ends, so that the shell's prompt starts a line. After
    // Ctrl-D, which the terminal does not echo as a line end, the refusal
    // starts a line of its own.
    EXPECT_TRUE(t.screen.ends_with("\r\n")) << t.screen;
    if (!c.written) {
      const std::string refusal = "vtcollect: --resume-at: not confirmed. Nothing was written.\r\n";
      EXPECT_TRUE(t.screen.ends_with(refusal)) << t.screen;
      if (c.typed[0] == '\x04') {
        EXPECT_TRUE(t.screen.ends_with("(y/n) \r\n" + refusal)) << t.screen;
      }
    }
  }
}

// The names of a run's temporaries and of its commit record hold this.
bool is_left_by_a_run(const std::string& name) {
  return name.find(".vtcollect-") != std::string::npos;
}

files without_leftovers(files f) {
  std::erase_if(f, [](const auto& entry) { return is_left_by_a_run(entry.first); });
  return f;
}

// Killed outright (SIGKILL as it enters its n-th call that changes the
// folder or flushes a file), a resume leaves every file whole: the earlier
// nkcd.cmd or the new one. The next run, which here ends at its first
// question for want of answers, settles the commit in the same folder:
// exactly the earlier files or exactly the resumed ones, and at most the
// temporaries of the run cut off before its record, which it names and a
// run that ends normally removes.
TEST(Resume, KilledAtEveryChangeOfTheFolder) {
  if (e2e::has_launcher()) GTEST_SKIP() << "strace follows a POSIX program";
  if (std::system("command -v strace > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  const e2e::run_result original = e2e::run_vtcollect(omega.text());
  ASSERT_EQ(original.exit_code, 0);
  files resumed = original.files;
  resumed["nkcd.cmd"] = tail_from(original.files.at("nkcd.cmd"), 5);
  const std::string calls =
      "rename,renameat,renameat2,link,linkat,unlink,unlinkat,fsync,fdatasync";
  bool reached_the_end = false;
  for (int n = 1; n <= 60 && !reached_the_end; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    e2e::scratch_directory dir;
    dir.place(original.files);
    // The leak check of a sanitized build cannot run under ptrace, and
    // would end the program it watches; a normal build ignores the setting.
    const std::string command =
        "cd '" + dir.work().string() +
        "' && env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 strace -f -qq -o /dev/null "
        "-e trace=" + calls +
        " -e inject=" + calls + ":signal=SIGKILL:when=" + std::to_string(n) + " '" +
        e2e::program_path() + "' --resume-at 5 < /dev/null > /dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      reached_the_end = true;  // fewer such calls than n: it ended normally
      EXPECT_EQ(dir.files(), resumed);
      continue;
    }
    const files killed = dir.files();
    const std::string& cmd = killed.at("nkcd.cmd");
    EXPECT_TRUE(cmd == original.files.at("nkcd.cmd") || cmd == resumed.at("nkcd.cmd"));
    e2e::live_run next(dir.work());
    next.end_input();
    const e2e::live_run::ending settled = next.wait();
    EXPECT_EQ(settled.exit_code, 12) << settled.err;
    const files after = dir.files();
    EXPECT_TRUE(without_leftovers(after) == original.files ||
                without_leftovers(after) == resumed)
        << settled.err;
    for (const auto& [name, bytes] : after) {
      if (is_left_by_a_run(name)) {
        EXPECT_NE(settled.err.find(name + " was left by a run that was cut off"),
                  std::string::npos)
            << settled.err;
      }
    }
  }
  EXPECT_TRUE(reached_the_end) << "a resume makes fewer than 60 such calls";
}

}  // namespace
}  // namespace resume_test
