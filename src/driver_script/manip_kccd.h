// The driver-PC shell script manip.kccd: title frame and summary, the data
// collection and controller shutdown, the cell determination per point, and
// on request the automatic data processing per point.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "status/status.h"

namespace vtcollect {

// Opens manip.kccd and writes everything up to the end of the cell
// determination; the file stays open for continue_manip_kccd.
status create_manip_kccd(const kappa_ccd_module& m, session& s);

// Appends the processing chain of every point, for the space group that the
// operator has given, and closes the script's last section.
status continue_manip_kccd(const kappa_ccd_module& m, session& s);

// The separator that closes the sections of the script.
inline constexpr std::string_view script_separator =
    "echo '---------------------------------------------------------------------- '";

// Operator text for the inside of a single-quoted shell word: each quote
// closes the quoted text, is given escaped, and opens it again.
std::string escape_single_quotes(std::string_view text);

// The space group as one shell word: unchanged when made only of letters,
// digits and / - + . : _, otherwise single-quoted.
std::string space_group_word(std::string_view space_group);

// A value of the script's summary: its line up to the value, which follows
// with two decimals, and the field of the experiment record it shows.
struct summary_value {
  std::string_view label;
  float kappa_ccd_module::*field;
};

// In the order the summary shows them; the widths of the omega scans (5 and
// 6) only for omega scans.
inline constexpr summary_value summary_values[] = {
    {"echo '    > Initial temperature (K)             : ", &kappa_ccd_module::t_initial},
    {"echo '    > Final temperature (K)               : ", &kappa_ccd_module::t_final},
    {"echo '    > Step temperature (K)                : ", &kappa_ccd_module::t_step},
    {"echo '    > Speed (K/h)                         : ", &kappa_ccd_module::ramp_speed},
    {"echo '    > Crystal-detector distance (mm)      : ", &kappa_ccd_module::detector_distance},
    {"echo '    > Omega width per frame (deg.)        : ", &kappa_ccd_module::frame_width},
    {"echo '    > Total Omega width (deg.)            : ", &kappa_ccd_module::scan_width},
    {"echo '    > Time per frame (sec.)               : ", &kappa_ccd_module::time_per_frame},
};

// The summary's lines of the plan's counts and times, up to their values:
// integer(6) for the frames (omega scans only), fixed(6,0) for the times,
// and the experiment's hours and minutes as "integer(6) h integer(6) mn.".
inline constexpr std::string_view frames_per_scan_label =
    "echo '    > Number of frames  per scan          : ";
inline constexpr std::string_view total_frames_label =
    "echo '    > Total number of frames  an          : ";
inline constexpr std::string_view acquisition_time_label =
    "echo '    > Total acquisition time (sec).       : ";
inline constexpr std::string_view control_time_label =
    "echo '    > Total temperature control time (sec): ";
inline constexpr std::string_view experiment_time_label =
    "echo '    > Total experiment time               : ";

// A value as a script's summary shows it, without its leading blanks.
struct shown_value {
  float kappa_ccd_module::*field;
  std::string text;
};

// The values that the summary of `script` (manip.kccd's bytes) shows, in
// its order; none that it does not hold.
std::vector<shown_value> shown_in_summary(std::string_view script);

}  // namespace vtcollect
