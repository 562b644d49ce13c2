// A whole run, start to end, as the operator sees it: every byte of the
// console, the files left behind and the exit status.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "expected_text.h"
#include "harness.h"
#include "../worked_examples.h"

namespace {

using namespace e2e::expected;

// Omega scans at 100, 110 and 120 K, 120 K/h, 40 mm, 60 frames of 1 degree,
// 20 s per frame, ending at 293 K; the scans are executed, the controller
// left on, no indexation and no processing. The first initial temperature,
// 89.9 K, is out of range and asked again.
const std::string input = e2e::answers({
    "Si", "89.9", "100", "120", "10", "120", "1", "40", "1", "60", "20",  // dialogue
    "293", "n", "y", "0", "n",                                            // run options
});

// The console as displayed: each record loses its first character (the
// line-start control), a free-form line shows its text as it stands.
const std::vector<std::string> transcript = join({
    banner, label_prompt, temperature_header, initial_prompt, initial_prompt, final_prompt,
    step_prompt, speed_prompt, scans_header, scan_type_menu, distance_prompt, frame_width_prompt,
    scan_width_prompt, time_prompt,
    // The plan: 3 points of 60 frames; 3 * 60 * 20 s of acquisition; two
    // 10 K ramps at 120 K/h, 600 s; 4200 s in all.
    {
        "",
        " >>> Number of frames per scan            :     60",
        " >>> Total number of frames               :    180",
        "",
        " >>> Total acquisition time (sec.)        :  3600.",
        " >>> Total temperature control time (sec.):   600.",
        " >>> Total experiment time                :      1 h    10 mn.",
        "",
    },
    // The ending temperature and the command file.
    {" ", " >>> Enter ending temperature (90-370 K)         : "},
    nkcd_cmd_created,
    // The run options.
    options_up_to_the_menu,
    {" ", "  >>> Continue the process (y/n) ? "},
    // The result-file lists: with no indexation none is announced.
    {" ", " "},
    closing_instructions,
});

TEST(Transcript, OmegaRunWithExecution) {
  const e2e::run_result r = e2e::run_vtcollect(input);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // The first line starts with CR alone; the line break owed after the last
  // line is never written.
  EXPECT_EQ(r.out, e2e::screen(transcript));

  std::set<std::string> names;
  for (const auto& [name, bytes] : r.files) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"nkcd.cmd", "manip.kccd", "TK_HTML.buf",
                                          "TK_nprocess_out.buf", "TK_input"}));
  ASSERT_EQ(names.count("nkcd.cmd"), 1u);
  EXPECT_EQ(r.files.at("nkcd.cmd"), worked_omega_nkcd_cmd_bytes());
}

}  // namespace
