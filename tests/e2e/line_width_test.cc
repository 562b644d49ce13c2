// Every line the program adds to what the operator reads fits 79 columns,
// so that an 80-column window never wraps it on its own; the old dialogue's
// own lines, some wider, stay as they always were.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "../support.h"
#include "harness.h"
#include "terminal_run.h"

namespace line_width_test {
namespace {

using e2e::q;

// The old dialogue's lines that were always wider than 79 columns.
bool is_old_dialogue_line(std::string_view line) {
  return line.find("(input file for ") != std::string_view::npos ||
         line.starts_with("   To execute the \"manip.kccd\" command file") ||
         line.starts_with("     . Change the properties of the command file");
}

// The lines of `text` (CR LF or LF ended, CRs dropped) wider than 79
// columns, the old dialogue's left out.
std::vector<std::string> too_wide(const std::string& text) {
  std::vector<std::string> wide;
  std::string line;
  for (const char c : text + "\n") {
    if (c == '\r') continue;
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line.size() > 79 && !is_old_dialogue_line(line)) wide.push_back(line);
    line.clear();
  }
  return wide;
}

// The longest label, 64 characters, with the blanks of words.
const std::string label_64 = "Tolvik crystal 7 omega scans from 100 to 300 K every 20 K 1h run";

// 90 to 370 K by 0.1 K at 1 K/h: 2801 points asked, the widest clocks, the
// points sharing their names, values beyond their fields.
const e2e::answer_set long_plan = e2e::omega_example.with(q::t_initial, "90")
                                      .with(q::t_final, "370")
                                      .with(q::t_step, "0.1")
                                      .with(q::ramp_speed, "1")
                                      .with(q::distance, "25")
                                      .with(q::frame_width, "0.5")
                                      .with(q::scan_width, "90")
                                      .with(q::time_per_frame, "120")
                                      .with(q::t_ending, "90");

const e2e::answer_set phichi = {
    .label = "'PhiChi falling'", .t_initial = "300", .t_final = "100", .t_step = "50",
    .ramp_speed = "60", .scan_type = "2", .distance = "50", .time_per_frame = "30",
    .t_ending = "300", .shutdown = "y", .execute = "n", .cell_method = "1"};

TEST(LineWidth, NoLineOfAPipedRunPasses79Columns) {
  struct run_case {
    const char* what;
    std::string input;
    std::vector<std::string> arguments;
  };
  const std::string label_64(64, 'L');
  const run_case cases[] = {
      {"the omega example", e2e::omega_example.text(), {}},
      {"its dry run", e2e::omega_example.text(), {"--dry-run"}},
      {"its dry run with --batch", e2e::omega_example.text(), {"--batch", "--dry-run"}},
      {"phi/chi scans, dry run", phichi.text(), {"--dry-run"}},
      {"a long plan, dry run", long_plan.text(), {"--dry-run"}},
      {"a long plan from 123.45 K", long_plan.text(), {"--dry-run", "--start-temperature", "123.45"}},
      {"slips, dry run",
       e2e::omega_example.with(q::label, label_64 + "X")
           .with(q::t_initial, "300 K")
           .with(q::t_step, "20 K")
           .with(q::shutdown, "yes")
           .with(q::cell_method, "3")
           .with(q::space_group, "P21/c is a long space group")
           .text(),
       {"--dry-run"}},
      {"a label cut at a blank and 0.1 K steps, phi/chi",
       phichi.with(q::label, "300 K").with(q::t_initial, "90").with(q::t_final, "370")
           .with(q::t_step, "0.1").with(q::ramp_speed, "1").with(q::time_per_frame, "120")
           .text(),
       {"--dry-run"}},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::run_options options;
    options.arguments = c.arguments;
    const e2e::run_result r = e2e::run_vtcollect(c.input, options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(too_wide(r.out), std::vector<std::string>{}) << r.out;
  }
}

// At a terminal: the notes and the clock lines of a plan of weeks, the
// lines that say why an answer is asked again, and the review.
TEST(LineWidth, NoLineAtATerminalPasses79Columns) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const e2e::answer_set weeks = long_plan.with(q::t_step, {"0.1", "1"});
  e2e::scratch_directory dir;
  const e2e::terminal_ending t =
      e2e::run_at_terminal(dir.work(), {}, weeks.text() + "y\n");
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  EXPECT_EQ(too_wide(t.screen), std::vector<std::string>{}) << t.screen;
}

// The longest label, 64 characters with blanks, at the review and as the
// previous answer offered when it is changed: the comment goes on the next
// line in the column of the others, the answer on the line after the words.
TEST(LineWidth, TheLongestLabelAtTheReviewAndInTheOffer) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const e2e::answer_set a = e2e::omega_example.with(q::label, "'" + label_64 + "'");
  const e2e::run_result plain = e2e::run_vtcollect(a.text());
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  e2e::scratch_directory dir;
  // Answer 1 changed, Enter keeping it, then y.
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, a.text() + "1\n\ny\n");
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  EXPECT_EQ(too_wide(t.screen), std::vector<std::string>{}) << t.screen;
  const std::string listed = "\r\n   1  '" + label_64 + "'\r\n" + std::string(24, ' ') +
                             "! experiment label\r\n   2  100 ";
  const std::size_t first = t.screen.find(listed);
  EXPECT_NE(first, std::string::npos) << t.screen;
  EXPECT_NE(t.screen.find(listed, first + 1), std::string::npos) << "listed again" << t.screen;
  EXPECT_NE(t.screen.find("\r\n   Enter alone keeps the previous answer:\r\n   '" + label_64 +
                          "'\r\n"),
            std::string::npos)
      << t.screen;
  EXPECT_EQ(dir.files(), plain.files);
}

// --plain at a terminal: the dialogue's last line, a blank one, ends before
// the warnings, whose first line reaches column 79: "omega" ends it.
TEST(LineWidth, PlainAtATerminalEndsItsLastLineBeforeTheWarnings) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const std::string answers = e2e::omega_example.with(q::label, label_64).text();
  e2e::run_options plain;
  plain.arguments = {"--plain"};
  const e2e::run_result piped = e2e::run_vtcollect(answers, plain);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  ASSERT_TRUE(piped.out.ends_with("\r\n ")) << "the piped output ends in a blank line unended";
  e2e::scratch_directory dir;
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), plain.arguments, answers);
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  EXPECT_EQ(too_wide(t.screen), std::vector<std::string>{}) << t.screen;
  EXPECT_TRUE(t.screen.starts_with(
      piped.out +
      "\r\nvtcollect: warning: input line 1, the experiment label: \"Tolvik crystal 7 omega\r\n"
      "  scans from 100 to 300 K every 20 K 1h run\" holds more than one value"))
      << t.screen;
  EXPECT_EQ(dir.files(), piped.files);
}

// The breaks, worked out from the rule: the text goes on under its start.
TEST(LineWidth, NotesAndClockLinesOfALongPlanAtATerminal) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const e2e::answer_set weeks = long_plan.with(q::t_step, "1");
  e2e::scratch_directory dir;
  const e2e::terminal_ending t =
      e2e::run_at_terminal(dir.work(), {}, weeks.text() + "y\n");
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  // 203 h to 90 K, 281 points of 6 h and 280 ramps of 1 h: 2169 h.
  EXPECT_NE(t.screen.find("\r\n >>> Last scans end, ramps from 293 K     : now + 2169 h 0 mn\r\n"
                          "                                            = "),
            std::string::npos)
      << t.screen;
  EXPECT_NE(t.screen.find(
                "\r\n >>> Note: the plan runs longer than 7 days: the scans of its last point end\r\n"
                "           2169 h 0 mn after a start at 293 K, the ramps included.\r\n"),
            std::string::npos)
      << t.screen;
}

// Standard error at a terminal: each diagnostic broken to fit, its lines
// after the first two columns in; joined again, they say what a pipe gets
// in one line each.
TEST(LineWidth, DiagnosticsAtATerminalFitAndSayWhatAPipeGets) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const std::string answers = long_plan.with(q::label, std::string(64, 'L') + "X")
                                  .with(q::t_initial, "90 K")
                                  .with(q::shutdown, "yes")
                                  .with(q::cell_method, "3")
                                  .text();
  e2e::run_options plain;
  plain.arguments = {"--plain", "--dry-run"};
  const e2e::run_result piped = e2e::run_vtcollect(answers, plain);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  ASSERT_FALSE(too_wide(piped.err).empty()) << "the case needs lines wider than 79 columns";
  e2e::scratch_directory dir;
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), plain.arguments, answers);
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  EXPECT_EQ(too_wide(t.screen), std::vector<std::string>{}) << t.screen;
  std::string joined = t.screen;
  for (std::size_t at; (at = joined.find("\r\n  ")) != std::string::npos;) joined.replace(at, 4, " ");
  std::size_t from = 0;
  for (std::size_t end; (end = piped.err.find("\r\n", from)) != std::string::npos; from = end + 2) {
    const std::string line = piped.err.substr(from, end - from);
    EXPECT_NE(joined.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace line_width_test
