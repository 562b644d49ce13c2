// How the files of a run are laid out, for the unit and end-to-end tests to
// find a record by what it is and to put expected bytes together: where each
// record of nkcd.cmd stands, the fixed sections of manip.kccd and the sixteen
// records of TK_input.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "expected_bytes.h"

// nkcd.cmd: a group of records per temperature point, then the park position
// and the ramp to the ending temperature, which stand where the next point's
// group would start.
namespace nkcd_cmd_layout {

inline const std::string park_position = "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959";

inline constexpr std::size_t omega_group = 8;    // records of an omega point
inline constexpr std::size_t phichi_group = 27;  // records of a phi/chi point

// A point's group starts with the park position and the ramp to its
// temperature; an omega point's goes on with the scan position, the name and
// scan of its frames, the name and scan of its dark frame and a blank record.
enum point_record : std::size_t {
  park,
  ramp,
  omega_position,
  frames_name,
  frames_scan,
  dark_name,
  dark_scan,
  omega_blank,
};

// A phi/chi point's group goes on with eight scans (1 to 8) of three records
// each, the position, the name and the scan, then a blank record.
constexpr std::size_t phichi_position(std::size_t scan) { return ramp + 1 + 3 * (scan - 1); }
constexpr std::size_t phichi_name(std::size_t scan) { return phichi_position(scan) + 1; }
constexpr std::size_t phichi_scan(std::size_t scan) { return phichi_position(scan) + 2; }
inline constexpr std::size_t phichi_blank = phichi_scan(8) + 1;
static_assert(phichi_blank + 1 == phichi_group);

// Where record `record` of point `point` (from 0) stands; for the point after
// the last one, the park and ramp of the closing records.
constexpr std::size_t omega_record(std::size_t point, std::size_t record) {
  return point * omega_group + record;
}
constexpr std::size_t phichi_record(std::size_t point, std::size_t record) {
  return point * phichi_group + record;
}

// The records of a file of `points` points.
constexpr std::size_t omega_records(std::size_t points) { return omega_record(points, ramp) + 1; }
constexpr std::size_t phichi_records(std::size_t points) { return phichi_record(points, ramp) + 1; }

}  // namespace nkcd_cmd_layout

// The sections of manip.kccd that do not depend on the numbers of a run.
namespace expected_script {

using expected_bytes::lines;

enum class scans { omega, phichi };

inline const std::string separator =
    "echo '---------------------------------------------------------------------- '";

// The title frame: the scans and the cell determination in a frame of stars,
// the data collection named only when the scans are executed; after it an
// echoed blank.
inline lines title_frame(scans kind, bool execute) {
  lines t = {
      "#",
      "clear",
      "echo ' '",
      "echo ' '",
      "echo '            ************************************************'",
      "echo '            *                                              *'",
  };
  t.push_back(kind == scans::omega
                  ? "echo '            *        Omega scans versus temperature        *'"
                  : "echo '            *        PhiChi scans versus temperature       *'");
  if (execute) t.push_back("echo '            *            . nkcd < nkcd.cmd                 *'");
  t.push_back("echo '            *                                              *'");
  t.push_back("echo '            *        Cell parameters versus temperature    *'");
  t.push_back(kind == scans::omega
                  ? "echo '            *            . denzoindex TK*.kcd              *'"
                  : "echo '            *            . phichi TK*.kcd                  *'");
  t.push_back("echo '            *                                              *'");
  t.push_back("echo '            *                                              *'");
  t.push_back("echo '            ************************************************'");
  t.push_back("echo ' '");
  return t;
}

// The headings of the temperature and the scan summaries.
inline const lines temperature_heading = {"echo ' '", "echo ' >>>>> TEMPERATURE PARAMETERS '",
                                          "echo ' '"};
inline const lines scans_heading = {"echo ' '", "echo ' >>>>> SCANS PARAMETERS '", "echo ' '"};

// The temperature summary after its heading, each temperature a fixed(6,2)
// field.
inline lines temperature_summary(std::string_view initial, std::string_view final_t,
                                 std::string_view step, std::string_view speed) {
  lines l = temperature_heading;
  const std::string start = "echo '    > ";
  l.push_back(start + "Initial temperature (K)             : " + std::string(initial) + "'");
  l.push_back(start + "Final temperature (K)               : " + std::string(final_t) + "'");
  l.push_back(start + "Step temperature (K)                : " + std::string(step) + "'");
  l.push_back(start + "Speed (K/h)                         : " + std::string(speed) + "'");
  return l;
}

// The fields of a scan summary as written: lengths and widths fixed(6,2),
// frame counts int(6), times fixed(6,0), hours and minutes int(6).
struct omega_scan_fields {
  std::string_view distance, frame_width, total_width, frames_per_scan, total_frames,
      time_per_frame, acquisition, control, hours, minutes;
};
struct phichi_scan_fields {
  std::string_view distance, time_per_frame, acquisition, control, hours, minutes;
};

// The times that end both scan summaries: an echoed blank, the acquisition
// and control times and the experiment time in hours and minutes.
inline void append_times(lines& l, std::string_view acquisition, std::string_view control,
                         std::string_view hours, std::string_view minutes) {
  l.push_back("echo ' '");
  const std::string start = "echo '    > ";
  l.push_back(start + "Total acquisition time (sec).       : " + std::string(acquisition) + "'");
  l.push_back(start + "Total temperature control time (sec): " + std::string(control) + "'");
  l.push_back(start + "Total experiment time               : " + std::string(hours) + " h" +
              std::string(minutes) + " mn.'");
}

// The scan summary of omega scans after its heading.
inline lines omega_scan_summary(const omega_scan_fields& f) {
  lines l = scans_heading;
  const std::string start = "echo '    > ";
  l.push_back(start + "Crystal-detector distance (mm)      : " + std::string(f.distance) + "'");
  l.push_back(start + "Omega width per frame (deg.)        : " + std::string(f.frame_width) + "'");
  l.push_back(start + "Total Omega width (deg.)            : " + std::string(f.total_width) + "'");
  l.push_back(start + "Number of frames  per scan          : " + std::string(f.frames_per_scan) +
              "'");
  l.push_back(start + "Total number of frames  an          : " + std::string(f.total_frames) + "'");
  l.push_back(start + "Time per frame (sec.)               : " + std::string(f.time_per_frame) +
              "'");
  append_times(l, f.acquisition, f.control, f.hours, f.minutes);
  return l;
}

// The scan summary of phi/chi scans after its heading: the scan width is
// always 5 degrees.
inline lines phichi_scan_summary(const phichi_scan_fields& f) {
  lines l = scans_heading;
  const std::string start = "echo '    > ";
  l.push_back(start + "Crystal-detector distance (mm)      : " + std::string(f.distance) + "'");
  l.push_back(start + "Scan width (deg.)                   :   5.00'");
  l.push_back(start + "Time per frame (sec.)               : " + std::string(f.time_per_frame) +
              "'");
  append_times(l, f.acquisition, f.control, f.hours, f.minutes);
  return l;
}

// The data collection, written only when the scans are executed; the
// controller shutdown after it when chosen.
inline lines data_collection(bool shutdown) {
  lines d = {"echo ' '", separator, "echo ' '", "echo ' >>>>> KappaCCD data collection '",
             "echo ' '", "nkcd < nkcd.cmd", "echo ' '", separator, "echo ' '"};
  if (shutdown) {
    for (const char* r :
         {"echo ' '", "echo ' Shutdown temperature controler '", "tk_off", "echo ' '"}) {
      d.push_back(r);
    }
  }
  return d;
}

// The closing records of the cell determination: the end of a script
// without automatic processing.
inline const lines indexation_end = {"echo ' '", "echo ' >>>>> End of automatic indexation '",
                                     "echo ' '", "echo ' '", separator, "echo ' '"};

// The opening and closing records of the automatic data processing.
inline const lines processing_start = {"echo ' '", "echo ' ... Automatic data processing ...'",
                                       "echo ' '"};
inline const lines processing_end = {"",         "echo ' '",
                                     "echo ' >>>>> End of automatic procedure '",
                                     "echo ' '", "echo ' '",
                                     separator,  "echo ' '",
                                     "echo ' '"};

}  // namespace expected_script

// The answer record TK_input: sixteen records, each an answer in columns 1 to
// 16 and its comment from column 17.
namespace tk_input {

// The records, in their order in the file.
enum answer : std::size_t {
  label,
  initial,
  final_t,
  step,
  speed,
  scan_type,
  distance,
  frame_width,
  scan_width,
  time_per_frame,
  ending,
  shutdown,
  execute,
  cell_method,
  continue_process,
  space_group,
  answers,  // how many there are
};

inline constexpr std::string_view comments[answers] = {
    "! experiment label",
    "! initial temperature (90-370 K)",
    "! final temperature (90-370 K)",
    "! temperature step",
    "! temperature ramp speed (1-360 K/h)",
    "! scan type (1: omega / 2: phichi)",
    "! crystal-detector distance (25-165 mm)",
    "! frame width (deg.)",
    "! total scan width (deg.)",
    "! time per frame (1-120 sec.)",
    "! ending temperature (90-370 K)",
    "! shutdown temperature controler",
    "! execute scans",
    "! unit cell determination (0: no / 1: denzo / 2:rotindex)",
    "! continue data process",
    "! space group (ex: P2)x",
};

// A record: `value` filled with blanks to 16 characters, then the comment.
inline std::string record(answer a, std::string_view value) {
  if (value.size() > 16) {
    ADD_FAILURE() << "an answer of TK_input holds 16 characters at most: " << value;
  }
  std::string r(value);
  r.resize(16, ' ');
  return r + std::string(comments[a]);
}

// The file's bytes: the sixteen values in their order.
inline std::string bytes(std::initializer_list<std::string_view> values) {
  if (values.size() != answers) {
    ADD_FAILURE() << "TK_input has 16 records, not " << values.size();
    return "";
  }
  expected_bytes::lines records;
  for (std::string_view v : values) records.push_back(record(answer(records.size()), v));
  return expected_bytes::records(records);
}

}  // namespace tk_input

namespace expected_answers {

// The answers that --answers-from prints for the README's example run
// (examples/omega_100_300K.answers), worked out by hand: one per line in the
// order of the dialogue, each comment in column 19, the space group bare.
inline const expected_bytes::lines example_run = {
    "'Omega 100-300 K' ! experiment label",
    "100               ! initial temperature (90-370 K)",
    "300               ! final temperature (90-370 K)",
    "20                ! temperature step (K)",
    "120               ! ramp speed (1-360 K/h)",
    "1                 ! scan type (1: omega scans, 2: phi/chi scans)",
    "40                ! crystal-detector distance (25-165 mm)",
    "1                 ! omega width per frame (0.5-2.0 deg.)",
    "30                ! total omega width (5-90 deg.)",
    "20                ! time per frame (1-120 s)",
    "293               ! ending temperature (90-370 K)",
    "y                 ! shut the temperature controller down (y/n)",
    "y                 ! execute the scans (y/n)",
    "1                 ! cell determination (0: none, 1: DENZOINDEX, 2: ROTINDEX)",
    "y                 ! continue with the automatic processing (y/n)",
    "P21/c",
};

}  // namespace expected_answers
