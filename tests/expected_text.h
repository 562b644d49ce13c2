// Console text that many runs show alike, as displayed (a record without its
// first character, the line-start control), in blocks for the unit and
// end-to-end tests to put together in order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "expected_bytes.h"

namespace expected_text {

using block = expected_bytes::lines;
using expected_bytes::join;

inline const block banner = {
    "!-------------------------------------------------!",
    "!                                                 !",
    "!         Create command file for NKCD:           !",
    "!                scans = f(temperature)           !",
    "!                                                 !",
    "!-------------------------------------------------!",
    "",
};
inline const block label_prompt = {" >>> Experiment label                            : "};
inline const block temperature_header = {"", "--- TEMPERATURE PARAMETERS ---:", ""};
inline const block initial_prompt = {" >>> Enter initial temperature (90-370 K)       : "};
inline const block final_prompt = {" >>> Enter final temperature (90-370 K)         : "};
inline const block step_prompt = {" >>> Enter temperature step (K)                 : "};
inline const block speed_prompt = {" >>> Enter speed (1 - 360 K/h)                  : "};
inline const block scans_header = {"", "--- SCANS PARAMETERS ---:", ""};
inline const block scan_type_menu = {
    " >>> Enter scan type: 1. Omega scans",
    "                      2. PhiChi scans",
    " ",
};
inline const block distance_prompt = {" >>> Crystal - detector distance (25. - 165. mm): "};
inline const block frame_width_prompt = {" >>> Omega width per frame (0.5-2.0 deg.)       : "};
inline const block scan_width_prompt = {" >>> Total Omega width (5-90 deg.)              : "};
inline const block time_prompt = {" >>> Enter time per frame (1 - 120 sec.)        : "};

// The plan summary, eight records, with its printed fields as shown: the
// frame counts, hours and minutes int(6), the times fixed(6,0).
inline block plan_summary(std::string_view frames_per_scan, std::string_view total_frames,
                          std::string_view acquisition, std::string_view control,
                          std::string_view hours, std::string_view minutes) {
  return {
      "",
      " >>> Number of frames per scan            : " + std::string(frames_per_scan),
      " >>> Total number of frames               : " + std::string(total_frames),
      "",
      " >>> Total acquisition time (sec.)        : " + std::string(acquisition),
      " >>> Total temperature control time (sec.): " + std::string(control),
      " >>> Total experiment time                : " + std::string(hours) + " h" +
          std::string(minutes) + " mn.",
      "",
  };
}

// The ending-temperature question after the plan: a line of one blank, then
// the prompt, which alone is shown again while the answer is out of range.
inline const block ending_header = {" "};
inline const block ending_prompt = {" >>> Enter ending temperature (90-370 K)         : "};

// The plan of the omega run 100 to 300 K by 20 K at 120 K/h, 30 frames of
// 20 s: 11 points, 11 * 30 * 20 s of acquisition and 10 ramps of 20 K taking
// 600 s each, 12600 s in all; then the ending-temperature question.
inline const block plan_of_11_omega_points =
    join({plan_summary("    30", "   330", " 6600.", " 6000.", "     3", "    30"), ending_header,
          ending_prompt});

// After the ending temperature: the command file is announced.
inline const block nkcd_cmd_created = {
    " ",
    "   The  \"nkcd.cmd\" commands file for nkcd program has been created",
};

// The run options: the shutdown question after an empty line, the execute
// question and the cell-determination menu each after a line of one blank.
inline const block shutdown_prompt = {"  >>> Shutdown temperature (y,n) ? "};
inline const block execute_prompt = {" >>> Execute scans (y/n) ? "};
inline const block cell_method_menu = {
    "  >>> Cell parameters determination versus temperature : ",
    " ",
    "   0. No indexation",
    "   1. with DENZOINDEX",
    "   2. with ROTINDEX",
    " ",
    "  > Enter your choice :  ",
};
inline const block options_up_to_the_menu =
    join({{""}, shutdown_prompt, {" "}, execute_prompt, {" "}, cell_method_menu});

// After the menu of an omega run: the continue question.
inline const block continue_question = {" ", "  >>> Continue the process (y/n) ? "};

// The space-group question: an empty line and the prompt, each time it is put.
inline const block space_group_question = {"", "  >>> Enter space group (ex: P2):  "};

// The result-file lists, each announced once written.
inline const std::string html_list_created =
    "    . The TK_HTML.buf         file has been created (input file for HARVEST_PAGE.exe)";
inline const std::string denzo_x_list_created =
    "    . The TK_DENZO_x.buf      file has been created (input file for GLEAN_index_x.exe)";
inline const std::string denzo_out_list_created =
    "    . The TK_DENZO_out.buf    file has been created (input file for GLEAN_index_out.exe)";
inline const std::string nprocess_list_created =
    "    . The TK_NPROCESS_out.buf file has been created (input file for GLEAN_process_out.exe)";
inline const std::string dirax_list_created =
    "    . The TK_DIRAX_out.buf file has been created (input file for GLEAN_lattice_out.exe)";

// The announcements of the lists a run writes, between two lines of one blank.
inline block lists_created(std::initializer_list<std::string> announced) {
  block b = {" "};
  b.insert(b.end(), announced.begin(), announced.end());
  b.push_back(" ");
  return b;
}

// The last lines of every completed run.
inline const block closing_instructions = {
    " ",
    "   The  \"manip.kccd\" and \"nkcd.cmd\" command files has been created.",
    " ",
    "   Please transfer the files in ASCII mode from the Windows to the",
    "   Linux environment.",
    " ",
    "   To execute the \"manip.kccd\" command file on the KappaCCD driver PC under Linux:",
    "     . Change the properties of the command file with the following syntax at the console:",
    "         chmod 755 manip.kccd",
    "     . Write the following syntax at the console:",
    "         manip.kccd",
    " ",
};

}  // namespace expected_text
