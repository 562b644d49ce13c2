// Console text that many runs show alike, as displayed (a record without its
// first character, the line-start control), for tests to put together in order.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace e2e::expected {

using block = std::vector<std::string>;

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

// The plan of the omega run 100 to 300 K by 20 K at 120 K/h, 30 frames of
// 20 s: 11 points, 11 * 30 * 20 s of acquisition and 10 ramps of 20 K taking
// 600 s each, 12600 s in all; then the ending-temperature question.
inline const block plan_of_11_omega_points = {
    "",
    " >>> Number of frames per scan            :     30",
    " >>> Total number of frames               :    330",
    "",
    " >>> Total acquisition time (sec.)        :  6600.",
    " >>> Total temperature control time (sec.):  6000.",
    " >>> Total experiment time                :      3 h    30 mn.",
    "",
    " ",
    " >>> Enter ending temperature (90-370 K)         : ",
};

// After the ending temperature: the command file is announced.
inline const block nkcd_cmd_created = {
    " ",
    "   The  \"nkcd.cmd\" commands file for nkcd program has been created",
};

// The run options up to the indexation menu and its choice prompt.
inline const block options_up_to_the_menu = {
    "",
    "  >>> Shutdown temperature (y,n) ? ",
    " ",
    " >>> Execute scans (y/n) ? ",
    " ",
    "  >>> Cell parameters determination versus temperature : ",
    " ",
    "   0. No indexation",
    "   1. with DENZOINDEX",
    "   2. with ROTINDEX",
    " ",
    "  > Enter your choice :  ",
};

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

// The lines of `blocks`, one block after the other.
inline std::vector<std::string> join(std::initializer_list<block> blocks) {
  std::vector<std::string> lines;
  for (const block& b : blocks) lines.insert(lines.end(), b.begin(), b.end());
  return lines;
}

}  // namespace e2e::expected
