// Resuming an interrupted experiment at point K: nkcd.cmd becomes its own
// records from the first record of point K on; every other file stays as it
// is; whatever refuses the resume writes nothing.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// A value of thousandths as typed: "123.457".
std::string thousandths(long v) {
  const std::string digits = std::to_string(v % 1000);
  return std::to_string(v / 1000) + "." + std::string(3 - digits.size(), '0') + digits;
}

// Plans of both scan types, with and without processing, rising, falling
// and of one point, every value with a third decimal that TK_input rounds
// away, from a seed that a failure names. Valid by construction: every
// value within its question's range, the series between 90 and 370 K.
std::vector<std::string> random_plans(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&random](long low, long high) {
    return std::uniform_int_distribution<long>(low, high)(random);
  };
  std::vector<std::string> plans;
  for (int i = 0; i < 10; ++i) {
    // In thousandths of their units.
    const long initial = pick(90'000, 370'000);
    const long step = pick(250, 10'000);
    const bool falling = pick(0, 1) == 1;
    // As many points as fit between the initial temperature and the end of
    // the range the way the series goes, at most 6.
    const long room = falling ? initial - 90'000 : 370'000 - initial;
    const long points = std::min(pick(1, 6), room / step + 1);
    const long final = initial + (falling ? -1 : 1) * step * (points - 1);
    const bool omega = pick(0, 1) == 1;
    e2e::answer_set a{.label = "'resume " + std::to_string(i) + "'",
                      .t_initial = thousandths(initial),
                      .t_final = thousandths(final),
                      .t_step = (falling ? "-" : "") + thousandths(step),
                      .ramp_speed = thousandths(pick(1'000, 360'000)),
                      .scan_type = omega ? "1" : "2",
                      .distance = thousandths(pick(25'000, 165'000)),
                      .time_per_frame = thousandths(pick(1'000, 120'000)),
                      .t_ending = thousandths(pick(90'000, 370'000)),
                      .shutdown = pick(0, 1) ? "y" : "n",
                      .execute = "y",
                      .cell_method = std::to_string(pick(0, omega ? 2 : 1))};
    if (omega) {
      a.frame_width = thousandths(pick(500, 2'000));
      a.scan_width = thousandths(pick(5'000, 90'000));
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
// resumed again at a later point, the folder gives the same tail, and
// --answers-from prints the same answers from it as from the full plan's.
TEST(Resume, TheCommandFileIsTheFullPlansFromPointK) {
  const unsigned seed = e2e::test_seed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (VTCOLLECT_TEST_SEED repeats it)");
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
      if (k == n) {
        // --answers-from in the resumed folder compares its nkcd.cmd as the
        // tail it is: the label comes whole from the lists, and the values
        // the record rounded are proven.
        const e2e::run_result from_tail = resume(r.files, {"--answers-from", "TK_input"});
        EXPECT_EQ(from_tail.exit_code, 0) << from_tail.err;
        EXPECT_TRUE(from_tail.out.starts_with(answers.substr(0, answers.find('\n')) + " "))
            << from_tail.out;
        EXPECT_EQ(from_tail.err.find("nothing proves"), std::string::npos) << from_tail.err;
        EXPECT_EQ(from_tail.err.find("were written with other answers"), std::string::npos)
            << from_tail.err;
        // Its answers give the folder's files again, nkcd.cmd from point K.
        const e2e::run_result replayed = e2e::run_vtcollect(from_tail.out);
        ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
        files again = replayed.files;
        again["nkcd.cmd"] = tail_from(again.at("nkcd.cmd"), k);
        EXPECT_EQ(again, r.files);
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
  EXPECT_NE(r.out.find("nkcd.cmd will be written from the first record of point 9;\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(told.out.ends_with("nkcd.cmd would be written from the first record of point 9;\r\n"
                                 "manip.kccd, the lists and TK_input stay as they are.\r\n"
                                 "--- dry run: nothing was written ---\r\n"))
      << told.out;
  EXPECT_EQ(told.files, original.files);
}

// The longest label (64 characters) goes under its heading, so that every
// line of the plan keeps to 79 columns.
TEST(Resume, TheLongestLabelKeepsTo79Columns) {
  const std::string label = std::string(30, 'A') + " b b b b b b b b b b b b b b b b b";
  ASSERT_EQ(label.size(), 64u);
  const e2e::run_result original = e2e::run_vtcollect(omega.with(q::label, "'" + label + "'").text());
  ASSERT_EQ(original.exit_code, 0);
  const e2e::run_result r = resume(original.files, {"--resume-at", "9", "--dry-run"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\r\nExperiment label:\r\n  " + label + "\r\n"), std::string::npos) << r.out;
  for (std::size_t at = 0, end; (end = r.out.find("\r\n", at)) != std::string::npos; at = end + 2) {
    EXPECT_LE(end - at, 79u) << r.out.substr(at, end - at);
  }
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
  const std::string no_point = "\" is no point of the command file nkcd.cmd; accepted: a point "
                               "of nkcd.cmd, 1 to 11, or the whole temperature of one with its K";
  // The same experiment to 320 K: its nkcd.cmd has a point beyond the
  // record's final temperature.
  files longer = f;
  {
    e2e::answer_set a = omega;
    a.t_final = "320";
    const e2e::run_result other = e2e::run_vtcollect(a.text());
    ASSERT_EQ(other.exit_code, 0);
    longer["nkcd.cmd"] = other.files.at("nkcd.cmd");
  }
  // From 105 K: as many points, each 5 K above the record's.
  files shifted = f;
  {
    e2e::answer_set a = omega;
    a.t_initial = "105";
    a.t_final = "305";
    const e2e::run_result other = e2e::run_vtcollect(a.text());
    ASSERT_EQ(other.exit_code, 0);
    shifted["nkcd.cmd"] = other.files.at("nkcd.cmd");
  }
  const std::string& command = f.at("nkcd.cmd");
  // The ramp to the ending temperature is its last two records.
  const std::string cut_short =
      command.substr(0, command.rfind("POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959"));
  files cut = f;
  cut["nkcd.cmd"] = cut_short;
  const refusal_case cases[] = {
      {"K beyond the last point", f, "12", "vtcollect: --resume-at: \"12" + no_point + "."},
      {"K of 0", f, "0", "vtcollect: --resume-at: \"0" + no_point + "."},
      {"no number", f, "ten", "vtcollect: --resume-at: \"ten" + no_point + "."},
      // 100 to 300 K every 20 K: 150 K lies between points 3 and 4.
      {"a temperature of no point", f, "150K",
       "vtcollect: --resume-at: \"150K" + no_point +
           "; the nearest are 140K (point 3) and 160K (point 4)."},
      {"a temperature above the last point", f, "301k",
       "vtcollect: --resume-at: \"301k" + no_point + "; the nearest is 300K (point 11)."},
      {"no TK_input", without("TK_input"), "2",
       "vtcollect: --resume-at: cannot read TK_input here: No such file or directory. Run it in "
       "the folder of the experiment, which holds its TK_input. Nothing was written."},
      {"a TK_input that is no answer record", edited("TK_input", "! experiment label", "! label"), "2",
       "vtcollect: --resume-at: TK_input is not an answer record as a run writes it: record 1"},
      {"no nkcd.cmd", without("nkcd.cmd"), "2",
       "vtcollect: --resume-at: no nkcd.cmd that can be read beside TK_input: this folder holds "
       "no command file of the experiment. Nothing was written."},
      {"a command file without points", edited("nkcd.cmd", command, "POS\r\n"), "2",
       "vtcollect: --resume-at: the points of nkcd.cmd cannot be found: it holds no fixed "
       "position and cryostat ramp followed by frames. Nothing was written."},
      {"a command file cut short", cut, "2",
       "vtcollect: --resume-at: the points of nkcd.cmd cannot be found: it does not end with the "
       "fixed position and the ramp to the ending temperature. Nothing was written."},
      // Point 12 starts at record 89, after 11 points of 8 records each.
      {"a command file with a point beyond the final temperature", longer, "2",
       "vtcollect: --resume-at: nkcd.cmd and TK_input describe different experiments: the point "
       "of nkcd.cmd at its record 89 ramps to 320.00 K with frames 320K_*.kcd; point 12 of the "
       "series of TK_input is at 320 K, beyond its final temperature. Nothing was written."},
      {"a command file of other temperatures", shifted, "2",
       "vtcollect: --resume-at: nkcd.cmd and TK_input describe different experiments: the point "
       "of nkcd.cmd at its record 1 ramps to 105.00 K with frames 105K_*.kcd; point 1 of the "
       "series of TK_input is at 100 K. Nothing was written."},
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
       "vtcollect: option '--resume-at' takes its answers from TK_input: it takes no "
       "'--batch'\r\n"},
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

// A hand edit is the operator's: the command file is the experiment, and a
// record of it edited after point K stays in the tail; a script or a list
// that differs is named with its first differing line, kept, and stops
// nothing.
TEST(Resume, HandEditsAreNamedAndKept) {
  const e2e::run_result original = e2e::run_vtcollect(omega.text());
  ASSERT_EQ(original.exit_code, 0);
  const files& f = original.files;
  auto edited = [&f](const char* name, const std::string& from, const std::string& to) {
    files g = f;
    std::string& bytes = g.at(name);
    bytes.replace(bytes.rfind(from), from.size(), to);
    return g;
  };
  struct edit_case {
    const char* what;
    files folder;
    std::string named;  // a line of standard error, whole
  };
  // Point 11 at 300 K: its frame-name records are the file's last; its dark
  // frame's scan record, the fourth record before the end, is changed from
  // 10 s to 12 s (the time per frame, halved, as every scan record holds).
  const edit_case cases[] = {
      {"a scan of the last point", edited("nkcd.cmd", "SCAN 10.00   1 REP=1 SC", "SCAN 12.00   1 REP=1 SC"),
       "vtcollect: --resume-at: 'nkcd.cmd' is not what the answers of TK_input write: line 87 "
       "holds \"SCAN 12.00   1 REP=1 SC\", they write \"SCAN 10.00   1 REP=1 SC\"."},
      // After the ramp to the ending temperature, the file's line 90 (11
      // points of 8 records, then 2).
      {"a record appended to the command file",
       [&f] {
         files g = f;
         g["nkcd.cmd"] += "EXTRA RECORD\r\n";
         return g;
       }(),
       "vtcollect: --resume-at: 'nkcd.cmd' is not what the answers of TK_input write: line 91 "
       "holds \"EXTRA RECORD\", they end after line 90."},
      {"the script's distance", edited("manip.kccd", "distance (mm)      :  40.00",
                                      "distance (mm)      :  45.00"),
       "vtcollect: --resume-at: 'TK_input': the files beside it were written with other answers "
       "than it holds: record 7 holds 40 as the crystal-detector distance, the files 45.00. The "
       "record was changed after its run, or the files come from another run."},
  };
  for (const edit_case& c : cases) {
    SCOPED_TRACE(c.what);
    const e2e::run_result r = resume(c.folder, {"--resume-at", "10"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(c.named + "\r\n"), std::string::npos) << r.err;
    files expected = c.folder;
    expected["nkcd.cmd"] = tail_from(c.folder.at("nkcd.cmd"), 10);
    EXPECT_EQ(r.files, expected);
  }
  // A list edited: each file that differs is named, the rest of the folder
  // kept as it is. Point 9 (260 K) is the list's line 11, after its two
  // header records; the name is followed by 15 blanks and fixed(7,2).
  const files list = edited("TK_HTML.buf", "nreport_260K", "nreport_261K");
  const e2e::run_result r = resume(list, {"--resume-at", "3"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("vtcollect: --resume-at: 'TK_HTML.buf' is not what the answers of "
                       "TK_input write: line 11 holds \"nreport_261K.html               260.00\", "
                       "they write \"nreport_260K.html               260.00\".\r\n"),
            std::string::npos)
      << r.err;
  files expected = list;
  expected["nkcd.cmd"] = tail_from(f.at("nkcd.cmd"), 3);
  EXPECT_EQ(r.files, expected);
}

// A script that cannot be read as a run's file is named and left as it is:
// the command file alone decides the resume.
TEST(Resume, AScriptThatCannotBeReadIsNamed) {
  const e2e::run_result original = e2e::run_vtcollect(omega.text());
  ASSERT_EQ(original.exit_code, 0);
  files without_script = original.files;
  without_script.erase("manip.kccd");
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;  // at manip.kccd
    std::string named;
  } cases[] = {
      {"absent", [](const std::filesystem::path&) {},
       "vtcollect: --resume-at: no manip.kccd beside TK_input: the script of the experiment "
       "cannot cross-check its answers."},
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "vtcollect: --resume-at: 'manip.kccd' is not compared: it is a FIFO, not a regular file."},
      {"a directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "vtcollect: --resume-at: 'manip.kccd' is not compared: it is a directory, not a regular "
       "file."},
      // 200 MB of zeros, far beyond its limit of 8 MiB.
      {"too large",
       [](const std::filesystem::path& p) {
         { std::ofstream{p}; }
         std::filesystem::resize_file(p, 200'000'000);
       },
       "vtcollect: --resume-at: 'manip.kccd' is not compared: it holds more than 8388608 bytes, "
       "more than a run writes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Windows has no FIFO in a folder.
    if (e2e::has_launcher() && std::string(c.what) == "a FIFO") continue;
    e2e::scratch_directory dir;
    dir.place(without_script);
    c.make(dir.work() / "manip.kccd");
    e2e::live_run run(dir.work(), {"--resume-at", "10"});
    run.end_input();
    const e2e::live_run::ending r = run.wait(std::chrono::seconds(20));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(c.named + "\r\n"), std::string::npos) << r.err;
    // Whatever stands at manip.kccd stays (it is not read back here).
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(dir.work() / "manip.kccd")),
              std::string(c.what) != "absent");
    std::filesystem::remove_all(dir.work() / "manip.kccd");
    files expected = without_script;
    expected["nkcd.cmd"] = tail_from(original.files.at("nkcd.cmd"), 10);
    EXPECT_EQ(dir.files(), expected);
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

// The resume at a terminal, driven step by step: what it shows is read as
// it comes, and the test acts where it waits.
class resume_at_terminal {
 public:
  resume_at_terminal(const std::filesystem::path& work, const std::vector<std::string>& arguments) {
    termios mode{};
    cfmakeraw(&mode);
    mode.c_lflag = ICANON | ISIG;
    mode.c_cc[VEOF] = 0x04;
    mode.c_cc[VMIN] = 1;
    child_ = e2e::start_at_terminal(work, e2e::program_command(arguments), &mode, 50, 132);
  }
  ~resume_at_terminal() {
    if (child_.pid > 0 && !reaped_) {
      kill(child_.pid, SIGKILL);
      waitpid(child_.pid, nullptr, 0);
    }
    if (child_.terminal >= 0) close(child_.terminal);
  }
  // Reads until the screen holds `text` `times` times in all; false after
  // 20 s or at the end.
  bool wait_for(std::string_view text, int times = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto count = [&] {
      int n = 0;
      for (std::size_t at = 0; (at = screen_.find(text, at)) != std::string::npos; at += text.size()) ++n;
      return n;
    };
    while (count() < times) {
      if (std::chrono::steady_clock::now() > deadline || !read_some(100)) return false;
    }
    return true;
  }
  void type(std::string_view bytes) {
    ASSERT_EQ(write(child_.terminal, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  int wait() {
    while (read_some(100)) {
    }
    int status = 0;
    waitpid(child_.pid, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& screen() const { return screen_; }

 private:
  // False once the program has closed the terminal.
  bool read_some(int wait_ms) {
    pollfd p{child_.terminal, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(child_.terminal, buffer, sizeof buffer);
    if (n <= 0) return false;
    screen_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  e2e::terminal_child child_;
  bool reaped_ = false;
  std::string screen_;
};

// The resume takes the lock before it reads the folder, and holds it while
// it waits for its answer: a run that would commit meanwhile is refused and
// changes nothing. An answer other than y or n is said and asked again.
TEST(Resume, TheQuestionWaitsUnderTheLock) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const e2e::run_result original = e2e::run_vtcollect(omega.text());
  ASSERT_EQ(original.exit_code, 0);
  e2e::scratch_directory dir;
  dir.place(original.files);
  resume_at_terminal t(dir.work(), {"--resume-at", "5"});
  const std::string question = "Write nkcd.cmd from point 5? (y/n) ";
  ASSERT_TRUE(t.wait_for(question)) << t.screen();
  // Another run in the folder, as from a pipe: refused before its first
  // question (status 1), the folder as it was.
  e2e::answer_set other = omega;
  other.t_initial = "110";
  e2e::live_run run(dir.work());
  run.type(other.text());
  run.end_input();
  const e2e::live_run::ending refused = run.wait();
  EXPECT_EQ(refused.exit_code, 1) << refused.err;
  EXPECT_EQ(dir.files(), original.files);
  t.type("yes\n");
  ASSERT_TRUE(t.wait_for(question, 2)) << t.screen();
  // (The terminal here does not echo what is typed.)
  EXPECT_NE(t.screen().find(question + " ! \"yes\" is not one of the answers; accepted: y, Y, n "
                                       "or N.\r\n" + question),
            std::string::npos)
      << t.screen();
  t.type("y\n");
  EXPECT_EQ(t.wait(), 0) << t.screen();
  files expected = original.files;
  expected["nkcd.cmd"] = tail_from(original.files.at("nkcd.cmd"), 5);
  EXPECT_EQ(dir.files(), expected);
}

// A file that the resume read and that is no longer the same file when the
// answer comes (here nkcd.cmd, put anew under its name with the same bytes)
// stops it: nothing is written, and that is said.
TEST(Resume, AFileReplacedWhileTheQuestionWaitsStopsIt) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const e2e::run_result original = e2e::run_vtcollect(omega.text());
  ASSERT_EQ(original.exit_code, 0);
  for (const char* name : {"nkcd.cmd", "TK_input"}) {
    SCOPED_TRACE(name);
    e2e::scratch_directory dir;
    dir.place(original.files);
    resume_at_terminal t(dir.work(), {"--resume-at", "5"});
    ASSERT_TRUE(t.wait_for("(y/n) ")) << t.screen();
    const std::filesystem::path path = dir.work() / name;
    std::filesystem::copy_file(path, dir.work() / "copy");
    std::filesystem::rename(dir.work() / "copy", path);
    t.type("y\n");
    EXPECT_EQ(t.wait(), 7) << t.screen();
    // Fitted to the terminal's 79 columns, going on two columns in.
    EXPECT_NE(t.screen().find("vtcollect: --resume-at: nkcd.cmd or TK_input was replaced while "
                              "the resume\r\n  waited for its answer. Nothing was written.\r\n"),
              std::string::npos)
        << t.screen();
    EXPECT_EQ(dir.files(), original.files);
  }
}

// A normal run cut off (SIGKILL) at each change of the folder in its commit
// over an earlier experiment's files: the resume that follows settles that
// commit before it reads anything, and the folder ends as one experiment's
// files with nkcd.cmd resumed from its own points, never a mix.
TEST(Resume, AfterACommitCutOffTheFolderIsOneExperiments) {
  if (e2e::has_launcher()) GTEST_SKIP() << "strace follows a POSIX program";
  if (std::system("command -v strace > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  const e2e::run_result earlier = e2e::run_vtcollect(omega.text());
  ASSERT_EQ(earlier.exit_code, 0);
  e2e::answer_set later_answers = omega;
  later_answers.t_initial = "110";
  later_answers.t_final = "250";
  later_answers.cell_method = "2";
  const e2e::run_result later = e2e::run_vtcollect(later_answers.text());
  ASSERT_EQ(later.exit_code, 0);
  // A run leaves the files it does not write (the earlier run's DENZO
  // lists) as they are.
  files over_earlier = earlier.files;
  for (const auto& [name, bytes] : later.files) over_earlier[name] = bytes;
  auto resumed = [](files f) {
    f["nkcd.cmd"] = tail_from(f.at("nkcd.cmd"), 3);
    return f;
  };
  e2e::scratch_directory answers;
  answers.place({{"later.answers", later_answers.text()}});
  const std::string calls =
      "rename,renameat,renameat2,link,linkat,unlink,unlinkat,fsync,fdatasync";
  bool reached_the_end = false;
  int earlier_sets = 0;
  int later_sets = 0;
  for (int n = 1; n <= 80 && !reached_the_end; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    e2e::scratch_directory dir;
    dir.place(earlier.files);
    const std::string command =
        "cd '" + dir.work().string() +
        "' && env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 strace -f -qq -o /dev/null "
        "-e trace=" + calls + " -e inject=" + calls +
        ":signal=SIGKILL:when=" + std::to_string(n) + " '" + e2e::program_path() + "' < '" +
        (answers.work() / "later.answers").string() + "' > /dev/null 2>&1";
    reached_the_end = std::system(command.c_str()) == 0;
    e2e::live_run resume_run(dir.work(), {"--resume-at", "3"});
    resume_run.end_input();
    const e2e::live_run::ending r = resume_run.wait();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const files after = without_leftovers(dir.files());
    if (after == resumed(earlier.files)) {
      ++earlier_sets;
    } else if (after == resumed(over_earlier)) {
      ++later_sets;
    } else {
      ADD_FAILURE() << "neither experiment's files, resumed: " << r.err;
    }
  }
  EXPECT_TRUE(reached_the_end) << "a run's commit makes fewer than 80 such calls";
  // Both outcomes were met: the commit undone and finished.
  EXPECT_GT(earlier_sets, 0);
  EXPECT_GT(later_sets, 0);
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
