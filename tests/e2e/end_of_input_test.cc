// The console input ending at any question of the dialogue. The run ends with
// the end-of-input diagnostic and status 12; the question awaited is the last
// thing on the console; the files the run had begun (nkcd.cmd once the ending
// temperature is answered, manip.kccd once the menu is) are not kept, and an
// earlier run's files stay exactly as they were: a cut script that looks
// complete, or a new command file beside an old script, is never left. The
// last line of standard error says that no file was changed.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

// The questions, in the order a run asks them: TK_input keeps an answer to
// each in that order.
using question = tk_input::answer;

// The last thing on the console while `q` awaits its answer: the question as
// shown after the record before it.
std::string awaited(question q) {
  const block* const shown[tk_input::answers] = {
      &label_prompt,       &initial_prompt,  &final_prompt,     &step_prompt,
      &speed_prompt,       &scan_type_menu,  &distance_prompt,  &frame_width_prompt,
      &scan_width_prompt,  &time_prompt,     &ending_prompt,    &shutdown_prompt,
      &execute_prompt,     &cell_method_menu, &continue_question, &space_group_question,
  };
  return expected_bytes::screen_continued(*shown[q]);
}

struct run_table {
  const char* name;
  std::vector<std::string_view> answers;
  // The question awaited after the first k answers, for every k.
  std::vector<question> asked;
};

// Omega scans with everything chosen, processing included: every question.
const run_table omega_run = {
    "omega",
    {"Si-cubic", "100", "300", "20", "120", "1", "40", "1", "30", "20", "300", "y", "y", "1", "y",
     "P 21/c"},
    {tk_input::label, tk_input::initial, tk_input::final_t, tk_input::step, tk_input::speed,
     tk_input::scan_type, tk_input::distance, tk_input::frame_width, tk_input::scan_width,
     tk_input::time_per_frame, tk_input::ending, tk_input::shutdown, tk_input::execute,
     tk_input::cell_method, tk_input::continue_process, tk_input::space_group},
};

// Phi/chi scans with rotindex: no widths, no continue question.
const run_table phichi_run = {
    "phichi",
    {"Phase II", "300", "100", "50", "60", "2", "50", "10", "100", "y", "n", "2"},
    {tk_input::label, tk_input::initial, tk_input::final_t, tk_input::step, tk_input::speed,
     tk_input::scan_type, tk_input::distance, tk_input::time_per_frame, tk_input::ending,
     tk_input::shutdown, tk_input::execute, tk_input::cell_method},
};

std::string join_answers(const std::vector<std::string_view>& answers, std::size_t k) {
  std::string s;
  for (std::size_t i = 0; i < k; ++i) {
    s += answers[i];
    s += '\n';
  }
  return s;
}

void check_cuts(const run_table& table) {
  const e2e::run_result full =
      e2e::run_vtcollect(join_answers(table.answers, table.answers.size()));
  ASSERT_EQ(full.exit_code, 0) << full.err;
  ASSERT_EQ(table.asked.size(), table.answers.size());

  for (std::size_t k = 0; k < table.asked.size(); ++k) {
    SCOPED_TRACE(std::string(table.name) + ", input cut after " + std::to_string(k) + " lines");
    const e2e::run_result r =
        e2e::run_vtcollect(join_answers(table.answers, k), e2e::over_earlier_run());
    EXPECT_EQ(r.exit_code, 12);
    EXPECT_EQ(e2e::first_line(r.err), end_of_input_diagnostic);
    EXPECT_TRUE(r.err.ends_with("\r\n" + e2e::no_file_was_changed)) << r.err;
    EXPECT_TRUE(r.out.ends_with(awaited(table.asked[k]))) << r.out;
    EXPECT_EQ(r.out, full.out.substr(0, r.out.size()));
    e2e::expect_earlier_run_intact(r);
  }
}

TEST(EndOfInput, AtEveryQuestionOfAnOmegaRun) { check_cuts(omega_run); }

TEST(EndOfInput, AtEveryQuestionOfAPhiChiRun) { check_cuts(phichi_run); }

// The phi/chi script has no processing section: it is complete as soon as
// the menu is answered.
TEST(EndOfInput, PhiChiScriptIsCompleteAfterTheMenu) {
  const e2e::run_result r = e2e::run_vtcollect(join_answers(phichi_run.answers, 12));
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
  const std::string to_ending = join_answers(omega_run.answers, 10);
  const std::string to_space_group = join_answers(omega_run.answers, 15);
  const cut cuts[] = {
      {"blank lines at the label", "\n   \n\t\n"},
      {"open quote in the label", "'Si-cubic\nat 100 K\n"},
      {"temperature out of range", "x\n80\n400\n"},
      {"ending temperature out of range", to_ending + "80\n"},
      {"blank space group", to_space_group + "\n    \n"},
      {"line without its line end", "Si-cubic\n100"},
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
  EXPECT_TRUE(r.out.ends_with(awaited(tk_input::label))) << r.out;
  EXPECT_TRUE(r.files.empty());
}

}  // namespace
}  // namespace end_of_input_test
