// The parameter dialogue as the operator sees it: the banner, the questions
// in their order, the silent re-asking of answers out of range, the sign of
// the temperature step, the scan-type menu and the experiment label.
#include <gtest/gtest.h>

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
      e2e::answers({"Si", "100", "300", "20", "120", "1", "40", "1.0", "30", "20"}));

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

// One question of the omega dialogue: what is shown only the first time, the
// prompt shown at every asking, and the answer that other cases give it.
struct question {
  block header;
  block prompt;
  const char* answer;
};

const std::vector<question> omega_questions = {
    {banner, label_prompt, "x"},
    {temperature_header, initial_prompt, "100"},
    {{}, final_prompt, "300"},
    {{}, step_prompt, "20"},
    {{}, speed_prompt, "120"},
    {scans_header, scan_type_menu, "1"},
    {{}, distance_prompt, "40"},
    {{}, frame_width_prompt, "1"},
    {{}, scan_width_prompt, "30"},
    {{}, time_prompt, "20"},
};
constexpr int time_question = 9;

// The screen and the answers of the dialogue up to question `n` (excluded),
// every earlier question answered at once.
std::vector<std::string> answers_before(int n) {
  std::vector<std::string> a;
  for (int i = 0; i < n; ++i) a.push_back(omega_questions[i].answer);
  return a;
}
std::vector<std::string> screen_through(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i <= n; ++i) {
    const question& q = omega_questions[i];
    lines.insert(lines.end(), q.header.begin(), q.header.end());
    lines.insert(lines.end(), q.prompt.begin(), q.prompt.end());
  }
  return lines;
}

TEST(Dialogue, BoundedAnswersAreAcceptedWithinTheirRangeAndAskedAgainOutside) {
  struct bounded_case {
    int question;
    const char* answer;
    bool accepted;
  };
  const bounded_case cases[] = {
      {1, "90", true}, {1, "370", true}, {1, "89.9", false}, {1, "370.1", false},
      {1, "NaN", false},
      // 90.0 and 370.0 once stored in single precision.
      {1, "89.999999", true}, {1, "370.00001", true},
      {2, "90", true}, {2, "370", true}, {2, "89.9", false}, {2, "370.1", false},
      {4, "1", true}, {4, "360", true}, {4, "0.5", false}, {4, "400", false},
      {4, "Inf", false}, {4, "-inf", false},
      {5, "3", false}, {5, "0", false}, {5, "-1", false},
      {6, "25", true}, {6, "165", true}, {6, "20", false}, {6, "170", false},
      {6, "nan", false},
      {7, "0.5", true}, {7, "2.0", true}, {7, "0.4", false}, {7, "2.1", false},
      {7, "2.0000001", true},
      {8, "5", true}, {8, "90", true}, {8, "4.9", false}, {8, "91", false},
      {9, "1", true}, {9, "120", true}, {9, "0", false}, {9, "121", false},
      {9, "NaN", false},
      // A comma assigns nothing: the field keeps its 0, which is out of range.
      {1, ",", false}, {5, ",", false},
  };

  for (const bounded_case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " at question " + std::to_string(c.question));
    std::vector<std::string> input = answers_before(c.question);
    input.push_back(c.answer);
    const e2e::run_result r = e2e::run_vtcollect(joined(input));

    std::vector<std::string> lines = screen_through(c.question);
    if (!c.accepted) {
      // Only the prompt again: no message, no header.
      const block& again = omega_questions[c.question].prompt;
      lines.insert(lines.end(), again.begin(), again.end());
      EXPECT_EQ(r.out, e2e::screen(lines));
    } else if (c.question < time_question) {
      const question& next = omega_questions[c.question + 1];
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
  const e2e::run_result r = e2e::run_vtcollect(
      e2e::answers({"x", "100", "300", "20", "120", "3", "0", "-1", "2", "40"}));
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
  std::vector<std::string> input = {"x", initial, final_t};
  input.insert(input.end(), step_answers.begin(), step_answers.end());
  for (const char* a : {"120", "1", "40", "1", "30", "20", "100", "n", "n", "0", "n"}) {
    input.push_back(a);
  }
  return joined(input);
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
  for (const label_case& c : cases) {
    SCOPED_TRACE(c.answer);
    const e2e::run_result r = e2e::run_vtcollect(e2e::answers(
        {c.answer, "150", "150", "10", "120", "2", "40", "10", "150", "n", "n", "0"}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(record_at(r.files.at("TK_input"), tk_input::label),
              tk_input::record(tk_input::label, c.first_16));
  }
}

TEST(Dialogue, EmptyLinesAreNoAnswerAndPrintNothing) {
  const e2e::run_result r = e2e::run_vtcollect(
      e2e::answers({"", "   ", "x", "", "\t", "100", "300", " ", "20", "120", "", "1"}));
  EXPECT_EQ(r.out, shown({banner, label_prompt, temperature_header, initial_prompt, final_prompt,
                          step_prompt, speed_prompt, scans_header, scan_type_menu,
                          distance_prompt}));
  EXPECT_EQ(r.exit_code, 12);
}

TEST(Dialogue, EndOfInputAtAnyQuestionEndsTheRun) {
  for (int n = 0; n <= time_question; ++n) {
    SCOPED_TRACE("input ends at question " + std::to_string(n));
    const e2e::run_result r = e2e::run_vtcollect(joined(answers_before(n)));
    EXPECT_EQ(r.out, e2e::screen(screen_through(n)));
    EXPECT_EQ(r.exit_code, 12);
    EXPECT_EQ(e2e::first_line(r.err), end_of_input_diagnostic);
    EXPECT_TRUE(r.files.empty());
  }
}

TEST(Dialogue, CharacterThatIsNotPartOfANumberEndsTheRun) {
  struct bad_case {
    int question;
    const char* answer;
    char shown;  // the character the diagnostic names
  };
  const bad_case cases[] = {
      {1, "abc", 'a'}, {3, "2a", 'a'}, {4, "12a", 'a'},
      {5, "a", 'a'},   {5, "1.", '.'}, {9, "A1", 'A'},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " at question " + std::to_string(c.question));
    std::vector<std::string> input = answers_before(c.question);
    input.push_back(c.answer);
    input.push_back(omega_questions[c.question].answer);  // never read
    const e2e::run_result r = e2e::run_vtcollect(joined(input));
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(e2e::first_line(r.err), test_support::invalid_character_diagnostic(c.shown));
    EXPECT_EQ(r.out, e2e::screen(screen_through(c.question)));  // not asked again
    EXPECT_TRUE(r.files.empty());
  }
}

}  // namespace
}  // namespace dialogue_test
