// What the files of a run show of its plan where a third decimal of an
// answer can reach, which a value shown with two decimals cannot: the points
// (how many, each temperature as written and its whole kelvins in the file
// names), the time a scan record gives each frame, the frames per scan, and
// the summary's totals. Every other use of a real in the files shows it with
// two decimals, as TK_input records it. So a record whose plan shows as the
// files show it here writes those files again, unless they were changed
// elsewhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/kappa_ccd_module.h"

namespace vtcollect {

// A file of a run as it lies beside the record, its lines ended by CR LF.
struct run_file_view {
  std::string_view name;  // "nkcd.cmd"
  std::string_view bytes;
};

// A point as the files show it.
struct shown_point {
  std::string temperature;            // fixed(6,2)
  std::optional<std::int32_t> whole;  // from the file names of the point
};

class plan_shown {
 public:
  // What `files` show, each fact from the first file that holds it; a file
  // that does not hold it in the form a run writes tells nothing of it.
  explicit plan_shown(const std::vector<run_file_view>& files);

  // Whether the points of `m` (its n_temperatures, t_initial and t_step) are
  // those that the files show, in number and temperatures, and its step is
  // the summary's (whose sign follows the series).
  bool shows_points_of(const kappa_ccd_module& m) const;
  // Whether its frames per scan are those that the files show.
  bool shows_frames_of(const kappa_ccd_module& m) const;
  // Whether the time per frame of its scan records is that of nkcd.cmd.
  bool shows_scan_time_of(const kappa_ccd_module& m) const;
  // Whether its count of all frames and its acquisition time are those of
  // the summary.
  bool shows_acquisition_of(const kappa_ccd_module& m) const;
  // Whether its control time and its experiment time are those of the
  // summary.
  bool shows_control_of(const kappa_ccd_module& m) const;

 private:
  std::optional<std::vector<shown_point>> points_;
  // Shown by nkcd.cmd alone, which a resume leaves with the plan's last
  // points: they are those of the plan's end.
  bool points_end_the_plan_ = false;
  std::optional<std::string> step_;            // fixed(6,2)
  std::optional<std::string> scan_time_;      // fixed(5,2)
  std::optional<std::string> frames_in_scan_;  // integer(4), omega scans
  // The summary's values: frames per scan, all frames, acquisition time,
  // control time, experiment time.
  std::optional<std::string> frames_per_scan_;
  std::optional<std::string> total_frames_;
  std::optional<std::string> acquisition_time_;
  std::optional<std::string> control_time_;
  std::optional<std::string> experiment_time_;
};

}  // namespace vtcollect
