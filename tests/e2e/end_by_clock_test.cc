// The end by the clock and the notes on a plan. At a terminal, right after
// the console's estimate, a line gives when the last scans end with the
// ramps, and after the ending temperature one gives when that is reached,
// each with the clock time if started now; a note is a line after the plan
// summary. From a pipe or a file the console and the files stay as they
// were, and each note is a line on standard error; --batch accepts them.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "harness.h"
#include "terminal_run.h"

namespace end_by_clock_test {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// The README example: 100 to 300 K by 20 K at 120 K/h, 30 frames of 20 s,
// ending at 293 K. From 293 K the last scans end at 5:06:30 (the first ramp
// 1:36:30, then 11 points of 10 min and 10 ramps of 10 min) and 293 K is
// reached at 5:10:00. From 100 K there is no first ramp: 3:30:00, 3:33:30.
const std::vector<std::string> omega = {"'Si'", "100", "300", "20", "120", "1", "40", "1",
                                        "30",   "20",  "293", "n",  "y",   "1", "n"};

// The line of a guided run: the label in the column of the summary, the
// time and the clock time if started at `start`, to the minute.
std::string clock_line(const std::string& label, const std::string& time, std::time_t start,
                       long seconds) {
  const std::time_t end = start + seconds;
  char day[32];
  std::strftime(day, sizeof day, "%a %d %b %H:%M", std::localtime(&end));
  std::string padded = label;
  padded.resize(37, ' ');
  return " >>> " + padded + ": now + " + time + " = " + day + "\r\n";
}

// Whether the screen holds the line for a start at either moment.
bool holds_line(const std::string& screen, const std::string& before_it, const std::string& label,
                const std::string& time, std::time_t before, std::time_t after, long seconds) {
  return screen.find(before_it + clock_line(label, time, before, seconds)) != std::string::npos ||
         screen.find(before_it + clock_line(label, time, after, seconds)) != std::string::npos;
}

TEST(EndByTheClock, AtATerminalAfterTheEstimateAndAfterTheEndingTemperature) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const e2e::run_result piped = e2e::run_vtcollect(joined(omega));
  ASSERT_EQ(piped.exit_code, 0);
  struct {
    std::vector<std::string> arguments;
    std::string from;
    std::string last_scans;
    long last_seconds;
    std::string ending;
    long ending_seconds;
  } const cases[] = {
      {{}, "293 K", "5 h 6 mn", 18390, "5 h 10 mn", 18600},
      {{"--start-temperature", "100"}, "100 K", "3 h 30 mn", 12600, "3 h 33 mn", 12810},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    e2e::scratch_directory dir;
    const std::time_t before = std::time(nullptr);
    const e2e::terminal_ending t =
        e2e::run_at_terminal(dir.work(), c.arguments, joined(omega) + "y\n");
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(t.exit_code, 0) << t.screen;
    // Right after the estimate, which it does not change.
    const std::string total = " >>> Total experiment time                :      3 h    30 mn.\r\n";
    EXPECT_TRUE(holds_line(t.screen, total, "Last scans end, ramps from " + c.from, c.last_scans, before, after,
                           c.last_seconds))
        << t.screen;
    // Right after the answer, before the file is announced.
    EXPECT_TRUE(holds_line(t.screen, "", "Ending temperature reached", c.ending, before, after,
                           c.ending_seconds))
        << t.screen;
    const std::size_t ending_line = t.screen.find(" >>> Ending temperature reached");
    EXPECT_LT(t.screen.find("Enter ending temperature"), ending_line);
    EXPECT_LT(ending_line, t.screen.find("\"nkcd.cmd\" commands file"));
    EXPECT_EQ(t.screen.find("note"), std::string::npos) << t.screen;
    EXPECT_EQ(dir.files(), piped.files);
  }
}

// 100 to 150 K by 20 K: points at 100, 120 and 140 K; 150 K is no point.
const std::vector<std::string> short_of_the_final = {"x", "100", "150", "20", "120", "1", "40",
                                                     "1", "30",  "20",  "293", "n",  "n", "0", "n"};
const std::string final_note =
    "the final temperature, 150.00 K, is not a point: the last is point 3, at 140.00 K";

TEST(PlanNotes, AtATerminalOneLineAfterThePlanAndNoQuestionAgain) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const e2e::run_result piped = e2e::run_vtcollect(joined(short_of_the_final));
  e2e::scratch_directory dir;
  const e2e::terminal_ending t =
      e2e::run_at_terminal(dir.work(), {}, joined(short_of_the_final) + "y\n");
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  // Broken at 79 columns, the rest under the note's text.
  const std::size_t note = t.screen.find(
      "\r\n >>> Note: the final temperature, 150.00 K, is not a point: the last is point\r\n"
      "           3, at 140.00 K.\r\n");
  ASSERT_NE(note, std::string::npos) << t.screen;
  EXPECT_LT(t.screen.find(" >>> Total experiment time"), note);
  EXPECT_LT(note, t.screen.find("Enter ending temperature"));
  EXPECT_EQ(t.screen.find("Enter ending temperature", note + 1),
            t.screen.rfind("Enter ending temperature"));
  EXPECT_EQ(t.screen.find("Enter temperature step"), t.screen.rfind("Enter temperature step"));
  EXPECT_EQ(t.screen.find("vtcollect: note"), std::string::npos) << t.screen;
  EXPECT_EQ(dir.files(), piped.files);
}

// From a pipe and with --batch: the console of a plain run, no line of the
// terminal's, and the note on standard error, CR LF like the warnings.
TEST(PlanNotes, FromAPipeOnStandardErrorAndBatchAcceptsThem) {
  const e2e::run_result plain = e2e::run_vtcollect(joined(short_of_the_final));
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(plain.err, "vtcollect: note: " + final_note + "\r\n");
  EXPECT_EQ(plain.out.find("now +"), std::string::npos);
  EXPECT_EQ(plain.out.find("Note"), std::string::npos);
  EXPECT_FALSE(plain.files.empty());

  e2e::run_options batch;
  batch.arguments = {"--batch"};
  const e2e::run_result accepted = e2e::run_vtcollect(joined(short_of_the_final), batch);
  EXPECT_EQ(accepted.exit_code, 0);
  EXPECT_EQ(accepted.err, plain.err);
  EXPECT_EQ(accepted.files, plain.files);

  // A start temperature changes nothing a pipe shows but the note's clock.
  e2e::run_options started = batch;
  started.arguments.push_back("--start-temperature=77.5");
  const e2e::run_result from_77 = e2e::run_vtcollect(joined(short_of_the_final), started);
  EXPECT_EQ(from_77.out, accepted.out);
  EXPECT_EQ(from_77.err, accepted.err);
  EXPECT_EQ(from_77.files, accepted.files);
}

// The plan that reads as a week and more: 90 to 370 K by 1 K at 1 K/h, 180
// frames of 120 s. From 293 K to 90 K 203 h, 281 points of 6 h, 280 h of
// ramps between them: the last scans end at 2169 h. The estimate is a
// plain run's, the note on standard error only.
TEST(PlanNotes, LongerThanAWeekFromAPipe) {
  const e2e::run_result r = e2e::run_vtcollect(joined(
      {"x", "90", "370", "1", "1", "1", "40", "0.5", "90", "120", "293", "n", "n", "0", "n"}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err,
            "vtcollect: note: the plan runs longer than 7 days: the scans of its last point end "
            "2169 h 0 mn after a start at 293 K, the ramps included\r\n");
}

}  // namespace
}  // namespace end_by_clock_test
