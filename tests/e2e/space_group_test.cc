// The space-group question of the automatic data processing: asked again,
// with its empty line, as long as the answer is blank; the end of the input
// there ends the run and leaves the script without its processing section.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../expected_bytes.h"
#include "../expected_files.h"
#include "../expected_text.h"
#include "../support.h"
#include "harness.h"

namespace space_group_test {
namespace {

using e2e::q;

// An omega series of two points, indexed with denzoindex, processing chosen;
// the space group is the case's.
const e2e::answer_set omega_run = {
    .label = "label",
    .t_initial = "100",
    .t_final = "120",
    .t_step = "20",
    .ramp_speed = "120",
    .scan_type = "1",
    .distance = "40",
    .frame_width = "1",
    .scan_width = "10",
    .time_per_frame = "1",
    .t_ending = "300",
    .shutdown = "y",
    .execute = "y",
    .cell_method = "1",
    .continue_process = "y",
};

// Console bytes from the last prompt of the cell-determination menu on.
std::string tail_after_menu(const std::string& out) {
  const std::string menu_prompt = "  > Enter your choice :  ";
  const std::size_t at = out.rfind(menu_prompt);
  if (at == std::string::npos) return "(no menu prompt)";
  return out.substr(at + menu_prompt.size());
}

const std::string continue_question =
    expected_bytes::screen_continued(expected_text::continue_question);
// The empty line and the prompt, each time the question is put.
const std::string space_group_question =
    expected_bytes::screen_continued(expected_text::space_group_question);

TEST(space_group, EndOfInputAfterBlankAnswers) {
  // The script as it stands when the processing is declined.
  const e2e::run_result declined =
      e2e::run_vtcollect(omega_run.with(q::continue_process, "n").text());
  ASSERT_EQ(declined.exit_code, 0) << declined.err;
  const std::string script_without_processing = declined.files.at("manip.kccd");
  EXPECT_TRUE(script_without_processing.ends_with(
      expected_bytes::records(expected_script::indexation_end)));

  const struct {
    const char* name;
    std::vector<std::string> blank_answers;
  } cases[] = {
      {"no answer at all", {}},
      {"an empty line", {""}},
      {"a line of blanks", {"                "}},
      {"an empty line, then blanks beyond 16 characters", {"", "                      "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The input ends while the space group is awaited.
    const e2e::run_result r = e2e::run_vtcollect(omega_run.text_before(q::space_group) +
                                                 e2e::answers(c.blank_answers));
    EXPECT_EQ(r.exit_code, 12);
    EXPECT_EQ(e2e::first_line(r.err), test_support::end_of_input_diagnostic);

    std::string expected = continue_question;
    for (std::size_t i = 0; i <= c.blank_answers.size(); ++i) expected += space_group_question;
    EXPECT_EQ(tail_after_menu(r.out), expected);

    // The script without the processing the operator asked for looks
    // complete: it is not kept, nor anything else of the run.
    EXPECT_TRUE(r.files.empty());
  }
}

TEST(space_group, AnswerAfterBlankLines) {
  const e2e::run_result r =
      e2e::run_vtcollect(omega_run.with(q::space_group, {"", "   ", "P2   "}).text());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string out = tail_after_menu(r.out);
  const std::string asked_three_times =
      continue_question + space_group_question + space_group_question + space_group_question;
  // The next record starts with its own line break after the third prompt.
  EXPECT_EQ(out.substr(0, asked_three_times.size() + 2), asked_three_times + "\r\n");
  EXPECT_EQ(out.find("Enter space group", asked_three_times.size()), std::string::npos);

  const std::string& script = r.files.at("manip.kccd");
  EXPECT_NE(script.find("\r\nmakescalein nogui 100K_*.x spacegroup=P2 merge scalerestrain=0.001\r\n"
                        "mv scale_all.out scale_out_100K.out\r\n"),
            std::string::npos);
  EXPECT_NE(script.find("\r\nmakescalein nogui 120K_*.x spacegroup=P2 merge scalerestrain=0.001\r\n"
                        "mv scale_all.out scale_out_120K.out\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace space_group_test
