// A whole run, start to end, as the operator sees it: every byte of the
// console, the files left behind and the exit status.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../expected_text.h"
#include "../support.h"
#include "../worked_examples.h"
#include "harness.h"

namespace transcript_test {
namespace {

using namespace expected_text;

// Omega scans at 100, 110 and 120 K, 120 K/h, 40 mm, 60 frames of 1 degree,
// 20 s per frame, ending at 293 K; the scans are executed, the controller
// left on, no indexation and no processing. The first initial temperature,
// 89.9 K, is out of range and asked again.
const e2e::answer_set answers = {
    .label = "Si",
    .t_initial = {"89.9", "100"},
    .t_final = "120",
    .t_step = "10",
    .ramp_speed = "120",
    .scan_type = "1",
    .distance = "40",
    .frame_width = "1",
    .scan_width = "60",
    .time_per_frame = "20",
    .t_ending = "293",
    .shutdown = "n",
    .execute = "y",
    .cell_method = "0",
    .continue_process = "n",
};

// The console as displayed: each record loses its first character (the
// line-start control), a free-form line shows its text as it stands.
const std::vector<std::string> transcript = join({
    banner, label_prompt, temperature_header, initial_prompt, initial_prompt, final_prompt,
    step_prompt, speed_prompt, scans_header, scan_type_menu, distance_prompt, frame_width_prompt,
    scan_width_prompt, time_prompt,
    // The plan: 3 points of 60 frames; 3 * 60 * 20 s of acquisition; two
    // 10 K ramps at 120 K/h, 600 s; 4200 s in all.
    plan_summary("    60", "   180", " 3600.", "  600.", "     1", "    10"),
    // The ending temperature and the command file.
    ending_header, ending_prompt, nkcd_cmd_created,
    // The run options.
    options_up_to_the_menu, continue_question,
    // The result-file lists: with no indexation none is announced.
    lists_created({}),
    closing_instructions,
});

TEST(Transcript, OmegaRunWithExecution) {
  const e2e::run_result r = e2e::run_vtcollect(answers.text());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "vtcollect: warning: input line " +
                       std::to_string(answers.line_of(e2e::q::t_initial)) +
                       ", the initial temperature: \"89.9\" is out of range: not taken; the next "
                       "line answers the same question\r\n");
  // The first line starts with CR alone; the line break owed after the last
  // line is never written.
  EXPECT_EQ(r.out, e2e::screen(transcript));

  EXPECT_EQ(test_support::names_of(r.files),
            (std::set<std::string>{"nkcd.cmd", "manip.kccd", "TK_HTML.buf", "TK_nprocess_out.buf",
                                   "TK_input"}));
  ASSERT_EQ(r.files.count("nkcd.cmd"), 1u);
  EXPECT_EQ(r.files.at("nkcd.cmd"), worked_omega_nkcd_cmd_bytes());
}

}  // namespace
}  // namespace transcript_test
