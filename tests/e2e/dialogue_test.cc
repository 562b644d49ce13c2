// The parameter dialogue as the operator sees it: the banner, the questions
// in their order, the silent re-asking of answers out of range, the sign of
// the temperature step, the scan-type menu and the experiment label.
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "../expected_files.h"
#include "../expected_text.h"
#include "../support.h"
#include "harness.h"

namespace dialogue_test {
namespace {

using namespace expected_text;
using test_support::end_of_input_diagnostic;
using test_support::record_at;
using e2e::q;

// An omega run that asks every question once and writes no more than it must;
// a case changes the answers it is about.
const e2e::answer_set omega = {
    .label = "x",
    .t_initial = "100",
    .t_final = "300",
    .t_step = "20",
    .ramp_speed = "120",
    .scan_type = "1",
    .distance = "40",
    .frame_width = "1",
    .scan_width = "30",
    .time_per_frame = "20",
    .t_ending = "100",
    .shutdown = "n",
    .execute = "n",
    .cell_method = "0",
    .continue_process = "n",
};

// The console bytes of these blocks shown one after the other.
std::string shown(std::initializer_list<block> blocks) { return e2e::screen(join(blocks)); }

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\n";
  return s;
}

std::size_t count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

TEST(Dialogue, ShowsBannerQuestionsAndPlanUntilTheEndingTemperature) {
  const e2e::run_result r = e2e::run_vtcollect(
      omega.with(q::label, "Si").with(q::frame_width, "1.0").text_before(q::t_ending));

  const std::string expected =
      shown({banner, label_prompt, temperature_header, initial_prompt, final_prompt, step_prompt,
             speed_prompt, scans_header, scan_type_menu, distance_prompt, frame_width_prompt,
             scan_width_prompt, time_prompt, plan_of_11_omega_points});
  EXPECT_EQ(r.out, expected);
  // The first record starts with a bare CR and nothing follows the last
  // prompt: the cursor stays after it.
  EXPECT_EQ(r.out.substr(0, 3), "\r!-");
  EXPECT_EQ(r.out.substr(r.out.size() - 2), ": ");
  EXPECT_EQ(r.exit_code, 12);
  EXPECT_EQ(e2e::first_line(r.err), end_of_input_diagnostic);
  EXPECT_TRUE(r.files.empty());  // nothing is written before the ending temperature
}

// One question of the omega dialogue up to the plan: what is shown only the
// first time, and the prompt shown at every asking.
struct question {
  q asked;
  block header;
  block prompt;
};

const std::vector<question> omega_questions = {
    {q::label, banner, label_prompt},
    {q::t_initial, temperature_header, initial_prompt},
    {q::t_final, {}, final_prompt},
    {q::t_step, {}, step_prompt},
    {q::ramp_speed, {}, speed_prompt},
    {q::scan_type, scans_header, scan_type_menu},
    {q::distance, {}, distance_prompt},
    {q::frame_width, {}, frame_width_prompt},
    {q::scan_width, {}, scan_width_prompt},
    {q::time_per_frame, {}, time_prompt},
};

// The entry of `asked` in omega_questions.
std::size_t entry_of(q asked) {
  std::size_t i = 0;
  while (omega_questions.at(i).asked != asked) ++i;
  return i;
}

// The screen of the dialogue through `asked`, every earlier question answered
// at once.
std::vector<std::string> screen_through(q asked) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i <= entry_of(asked); ++i) {
    const question& shown = omega_questions[i];
    lines.insert(lines.end(), shown.header.begin(), shown.header.end());
    lines.insert(lines.end(), shown.prompt.begin(), shown.prompt.end());
  }
  return lines;
}

// "at input line N" of the omega answers, for the traces.
std::string at_line_of(q asked) { return " at input line " + std::to_string(omega.line_of(asked)); }

TEST(Dialogue, BoundedAnswersAreAcceptedWithinTheirRangeAndAskedAgainOutside) {
  struct bounded_case {
    q question;
    const char* answer;
    bool accepted;
  };
  const bounded_case cases[] = {
      {q::t_initial, "90", true}, {q::t_initial, "370", true},
      {q::t_initial, "89.9", false}, {q::t_initial, "370.1", false},
      {q::t_initial, "NaN", false},
      // 90.0 and 370.0 once stored in single precision.
      {q::t_initial, "89.999999", true}, {q::t_initial, "370.00001", true},
      {q::t_final, "90", true}, {q::t_final, "370", true},
      {q::t_final, "89.9", false}, {q::t_final, "370.1", false},
      {q::ramp_speed, "1", true}, {q::ramp_speed, "360", true},
      {q::ramp_speed, "0.5", false}, {q::ramp_speed, "400", false},
      {q::ramp_speed, "Inf", false}, {q::ramp_speed, "-inf", false},
      {q::scan_type, "3", false}, {q::scan_type, "0", false}, {q::scan_type, "-1", false},
      {q::distance, "25", true}, {q::distance, "165", true},
      {q::distance, "20", false}, {q::distance, "170", false},
      {q::distance, "nan", false},
      {q::frame_width, "0.5", true}, {q::frame_width, "2.0", true},
      {q::frame_width, "0.4", false}, {q::frame_width, "2.1", false},
      {q::frame_width, "2.0000001", true},
      {q::scan_width, "5", true}, {q::scan_width, "90", true},
      {q::scan_width, "4.9", false}, {q::scan_width, "91", false},
      {q::time_per_frame, "1", true}, {q::time_per_frame, "120", true},
      {q::time_per_frame, "0", false}, {q::time_per_frame, "121", false},
      {q::time_per_frame, "NaN", false},
      // A comma assigns nothing: the field keeps its 0, which is out of range.
      {q::t_initial, ",", false}, {q::scan_type, ",", false},
  };

  for (const bounded_case& c : cases) {
    SCOPED_TRACE(c.answer + at_line_of(c.question));
    // The input ends after the answer: what follows it is all there is to see.
    std::vector<std::string> input = omega.lines_before(c.question);
    input.push_back(c.answer);
    const e2e::run_result r = e2e::run_vtcollect(joined(input));

    std::vector<std::string> lines = screen_through(c.question);
    if (!c.accepted) {
      // Only the prompt again: no message, no header.
      const block& again = omega_questions[entry_of(c.question)].prompt;
      lines.insert(lines.end(), again.begin(), again.end());
      EXPECT_EQ(r.out, e2e::screen(lines));
    } else if (c.question != q::time_per_frame) {
      const question& next = omega_questions[entry_of(c.question) + 1];
      lines.insert(lines.end(), next.header.begin(), next.header.end());
      lines.insert(lines.end(), next.prompt.begin(), next.prompt.end());
      EXPECT_EQ(r.out, e2e::screen(lines));
    } else {  // the last answer: the plan follows
      lines.push_back("");
      lines.push_back(" >>> Number of frames per scan            :     30");
      const std::string expected = e2e::screen(lines);
      EXPECT_EQ(r.out.substr(0, expected.size() + 2), expected + "\r\n");
    }
    EXPECT_EQ(r.exit_code, 12);
    EXPECT_EQ(e2e::first_line(r.err), end_of_input_diagnostic);
  }
}

TEST(Dialogue, ScanTypeMenuIsAskedAgainAndPhiChiSkipsTheWidths) {
  // 3, 0 and -1 are no scan type; 2 is phi/chi scans, which ask no width.
  const e2e::run_result r = e2e::run_vtcollect(
      omega.with(q::scan_type, {"3", "0", "-1", "2"}).text_before(q::time_per_frame));
  EXPECT_EQ(r.out, shown({banner, label_prompt, temperature_header, initial_prompt, final_prompt,
                          step_prompt, speed_prompt, scans_header, scan_type_menu,
                          scan_type_menu, scan_type_menu, scan_type_menu, distance_prompt,
                          time_prompt}));
  EXPECT_EQ(r.exit_code, 12);
}

// A complete omega run: the step answers go in between the temperatures and
// the speed, and the rest is answered once.
std::string omega_run(const char* initial, const char* final_t,
                      const std::vector<std::string>& step_answers) {
  return joined(omega.with(q::t_initial, initial)
                    .with(q::t_final, final_t)
                    .lines_with(q::t_step, step_answers));
}

TEST(Dialogue, StepTakesTheSignOfTheSeriesAndIsAskedAgainWhenUnusable) {
  struct step_case {
    const char* initial;
    const char* final_t;
    std::vector<std::string> steps;  // every answer typed at the step
    const char* stored;              // fixed(6,2) of the step kept
    const char* total_frames;        // int(6): the points times 30 frames
  };
  const step_case cases[] = {
      {"300", "100", {"10"}, "-10.00", "   630"},
      {"300", "100", {"-10"}, "-10.00", "   630"},
      {"100", "300", {"10"}, " 10.00", "   630"},
      {"100", "300", {"-10"}, " 10.00", "   630"},  // a falling step for a rising series
      {"150", "150", {"10"}, " 10.00", "    30"},
      {"150", "150", {"-10"}, "-10.00", "    30"},
      {"370", "90", {"280"}, "******", "    60"},   // -280 needs seven characters
      {"100", "300", {"0"}, "  0.00", "     0"},    // accepted: no point at all
      {"150", "150", {"0"}, "  0.00", "     0"},
      {"100", "300", {"NaN", "20"}, " 20.00", "   330"},
      {"100", "300", {"Inf", "-Inf", "20"}, " 20.00", "   330"},
      // 0.09996 would give 2802 points; 0.09997 gives 2801, the most allowed.
      {"90", "370", {"0.09996", "0.09997"}, "  0.10", " 84030"},
      {"370", "90", {"0.09996", "-0.09996", "-0.09997"}, " -0.10", " 84030"},
      // Exactly on the limit: q = 175.0625 / 0.0625 = 2801 is asked again,
      // q = 175 / 0.0625 = 2800 is accepted.
      {"100", "275.0625", {"0.0625", "0.125"}, "  0.13", " 42030"},
      {"100", "275", {"0.0625"}, "  0.06", " 84030"},
      {"90", "370", {"1e-30", "1"}, "  1.00", "  8430"},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(std::string(c.initial) + " to " + c.final_t + ", step " + c.steps.back());
    const e2e::run_result r = e2e::run_vtcollect(omega_run(c.initial, c.final_t, c.steps));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(count(r.out, step_prompt[0]), c.steps.size());
    // Each repeated prompt follows the previous one directly.
    std::string repeated;
    for (std::size_t i = 0; i < c.steps.size(); ++i) repeated += "\r\n" + step_prompt[0];
    EXPECT_NE(r.out.find(repeated + "\r\n" + speed_prompt[0]), std::string::npos);
    EXPECT_EQ(record_at(r.files.at("TK_input"), tk_input::step),
              tk_input::record(tk_input::step, c.stored));
    EXPECT_NE(r.out.find(" >>> Total number of frames               : " +
                         std::string(c.total_frames) + "\r\n"),
              std::string::npos);
  }
}

TEST(Dialogue, LabelIsKeptAsReadOrReplacedByTheDefaultWhenBlank) {
  struct label_case {
    const char* answer;
    std::string first_16;  // the label's first 16 characters in TK_input
  };
  const label_case cases[] = {
      {"'Si crystal'", "Si crystal      "},
      {"\"Si crystal\"", "Si crystal      "},
      {"Si crystal", "Si              "},  // the first word only
      {"''", "VELKO - Tolvik  "},
      {"'   '", "VELKO - Tolvik  "},
      // No value assigned: the code-0 characters stay, and are not blanks.
      {",", std::string(16, '\0')},
      {"/", std::string(16, '\0')},
  };
  // One point at 150 K, phi/chi scans.
  const e2e::answer_set one_point = omega.with(q::t_initial, "150")
                                        .with(q::t_final, "150")
                                        .with(q::t_step, "10")
                                        .with(q::scan_type, "2")
                                        .with(q::time_per_frame, "10")
                                        .with(q::t_ending, "150");
  for (const label_case& c : cases) {
    SCOPED_TRACE(c.answer);
    const e2e::run_result r = e2e::run_vtcollect(one_point.with(q::label, c.answer).text());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(record_at(r.files.at("TK_input"), tk_input::label),
              tk_input::record(tk_input::label, c.first_16));
  }
}

TEST(Dialogue, EmptyLinesAreNoAnswerAndPrintNothing) {
  const e2e::run_result r = e2e::run_vtcollect(omega.with(q::label, {"", "   ", "x"})
                                                   .with(q::t_initial, {"", "\t", "100"})
                                                   .with(q::t_step, {" ", "20"})
                                                   .with(q::scan_type, {"", "1"})
                                                   .text_before(q::distance));
  EXPECT_EQ(r.out, shown({banner, label_prompt, temperature_header, initial_prompt, final_prompt,
                          step_prompt, speed_prompt, scans_header, scan_type_menu,
                          distance_prompt}));
  EXPECT_EQ(r.exit_code, 12);
}

TEST(Dialogue, EndOfInputAtAnyQuestionEndsTheRun) {
  for (const question& awaited : omega_questions) {
    SCOPED_TRACE("input ends" + at_line_of(awaited.asked));
    const e2e::run_result r = e2e::run_vtcollect(omega.text_before(awaited.asked));
    EXPECT_EQ(r.out, e2e::screen(screen_through(awaited.asked)));
    EXPECT_EQ(r.exit_code, 12);
    EXPECT_EQ(e2e::first_line(r.err), end_of_input_diagnostic);
    EXPECT_TRUE(r.files.empty());
  }
}

TEST(Dialogue, CharacterThatIsNotPartOfANumberEndsTheRun) {
  struct bad_case {
    q question;
    const char* answer;
    char shown;  // the character the diagnostic names
  };
  const bad_case cases[] = {
      {q::t_initial, "abc", 'a'}, {q::t_step, "2a", 'a'},    {q::ramp_speed, "12a", 'a'},
      {q::scan_type, "a", 'a'},   {q::scan_type, "1.", '.'}, {q::time_per_frame, "A1", 'A'},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.answer + at_line_of(c.question));
    // The bad answer, then the good one, never read; the input ends there.
    std::vector<std::string> input = omega.lines_before(c.question);
    input.push_back(c.answer);
    input.push_back(omega[c.question].typed().back());
    const e2e::run_result r = e2e::run_vtcollect(joined(input));
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(e2e::first_line(r.err), test_support::invalid_character_diagnostic(c.shown));
    EXPECT_EQ(r.out, e2e::screen(screen_through(c.question)));  // not asked again
    EXPECT_TRUE(r.files.empty());
  }
}

}  // namespace
}  // namespace dialogue_test
