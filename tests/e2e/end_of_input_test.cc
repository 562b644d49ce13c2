// The console input ending at any question of the dialogue. The run ends with
// the end-of-input diagnostic and status 12; the question awaited is the last
// thing on the console; the files the run had begun (nkcd.cmd once the ending
// temperature is answered, manip.kccd once the menu is) are not kept, and an
// earlier run's files stay exactly as they were: a cut script that looks
// complete, or a new command file beside an old script, is never left. The
// last line of standard error says that no file was changed.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "../expected_bytes.h"
#include "../expected_files.h"
#include "../expected_text.h"
#include "../support.h"
#include "harness.h"
#include "reference_runs.h"

namespace end_of_input_test {
namespace {

using namespace expected_text;
using test_support::end_of_input_diagnostic;

using e2e::q;

// The last thing on the console while `question` awaits its answer: the
// question as shown after the record before it.
std::string awaited(q question) {
  // In the order of the dialogue, as e2e::q.
  const block* const shown[e2e::question_count] = {
      &label_prompt,       &initial_prompt,  &final_prompt,     &step_prompt,
      &speed_prompt,       &scan_type_menu,  &distance_prompt,  &frame_width_prompt,
      &scan_width_prompt,  &time_prompt,     &ending_prompt,    &shutdown_prompt,
      &execute_prompt,     &cell_method_menu, &continue_question, &space_group_question,
  };
  return expected_bytes::screen_continued(*shown[static_cast<std::size_t>(question)]);
}

struct run_table {
  const char* name;
  e2e::answer_set answers;
};

// Omega scans with everything chosen, processing included: every question.
const run_table omega_run = {"omega", e2e::omega_run};

// Phi/chi scans with rotindex: no widths, no continue question.
const run_table phichi_run = {
    "phichi",
    {
        .label = "Phase II",
        .t_initial = "300",
        .t_final = "100",
        .t_step = "50",
        .ramp_speed = "60",
        .scan_type = "2",
        .distance = "50",
        .time_per_frame = "10",
        .t_ending = "100",
        .shutdown = "y",
        .execute = "n",
        .cell_method = "2",
    },
};

void check_cuts(const run_table& table) {
  const e2e::run_result full = e2e::run_vtcollect(table.answers.text());
  ASSERT_EQ(full.exit_code, 0) << full.err;
  // One line per question: a cut after every line.
  ASSERT_EQ(table.answers.questions().size(), table.answers.lines().size());

  for (q question : table.answers.questions()) {
    const std::string cut = table.answers.text_before(question);
    SCOPED_TRACE(std::string(table.name) + ", input cut after " +
                 std::to_string(table.answers.lines_before(question).size()) + " lines");
    const e2e::run_result r = e2e::run_vtcollect(cut, e2e::over_earlier_run());
    EXPECT_EQ(r.exit_code, 12);
    EXPECT_EQ(e2e::first_line(r.err), end_of_input_diagnostic);
    EXPECT_TRUE(r.err.ends_with("\r\n" + e2e::no_file_was_changed)) << r.err;
    EXPECT_TRUE(r.out.ends_with(awaited(question))) << r.out;
    EXPECT_EQ(r.out, full.out.substr(0, r.out.size()));
    e2e::expect_earlier_run_intact(r);
  }
}

TEST(EndOfInput, AtEveryQuestionOfAnOmegaRun) { check_cuts(omega_run); }

TEST(EndOfInput, AtEveryQuestionOfAPhiChiRun) { check_cuts(phichi_run); }

// The phi/chi script has no processing section: it is complete as soon as
// the menu is answered.
TEST(EndOfInput, PhiChiScriptIsCompleteAfterTheMenu) {
  const e2e::run_result r = e2e::run_vtcollect(phichi_run.answers.text());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.files.at("manip.kccd")
                  .ends_with(expected_bytes::records(expected_script::indexation_end)));
}

// The input may also end where an answer is still being looked for: after
// blank lines, inside a quoted text that goes on over lines, or while an
// out-of-range or blank answer is asked again.
TEST(EndOfInput, WhileAnAnswerIsStillAwaited) {
  struct cut {
    const char* why;
    std::string input;
  };
  const e2e::answer_set& omega = omega_run.answers;
  // The answers before the question awaited, then what is typed there.
  const cut cuts[] = {
      {"blank lines at the label", "\n   \n\t\n"},
      {"open quote in the label", "'Si-cubic\nat 100 K\n"},
      {"temperature out of range",
       omega.with(q::label, "x").text_before(q::t_initial) + "80\n400\n"},
      {"ending temperature out of range", omega.text_before(q::t_ending) + "80\n"},
      {"blank space group", omega.text_before(q::space_group) + "\n    \n"},
      {"line without its line end", omega.text_before(q::t_initial) + "100"},
  };
  for (const cut& c : cuts) {
    SCOPED_TRACE(c.why);
    const e2e::run_result r = e2e::run_vtcollect(c.input, e2e::over_earlier_run());
    EXPECT_EQ(r.exit_code, 12);
    EXPECT_EQ(e2e::first_line(r.err), end_of_input_diagnostic);
    EXPECT_TRUE(r.err.ends_with("\r\n" + e2e::no_file_was_changed)) << r.err;
    e2e::expect_earlier_run_intact(r);
  }
}

// Closed standard input is the end of the input at the first question.
TEST(EndOfInput, ClosedStandardInput) {
  e2e::run_options options;
  options.close_stdin = true;
  const e2e::run_result r = e2e::run_vtcollect("", options);
  EXPECT_EQ(r.exit_code, 12);
  EXPECT_EQ(e2e::first_line(r.err), end_of_input_diagnostic);
  EXPECT_TRUE(r.out.ends_with(awaited(q::label))) << r.out;
  EXPECT_TRUE(r.files.empty());
}

}  // namespace
}  // namespace end_of_input_test
