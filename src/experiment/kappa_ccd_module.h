// The experiment parameter record that every routine of a run shares: the
// dialogue fills it, the plan adds its counts and times, the writers read it.
// The temperature of the point being written is not kept here: each per-point
// loop hands it to its body (experiment/point_temperatures.h).
#pragma once

#include <cstdint>

#include "text/fixed_text.h"

namespace vtcollect {

// Reals are single precision, in K, K/h, degrees, mm and s. At start every
// number is 0 and both texts hold code-0 characters.
struct kappa_ccd_module {
  float t_initial = 0;
  float t_final = 0;
  float t_step = 0;  // negative for a falling series
  float t_ending = 0;
  float ramp_speed = 0;
  float time_per_frame = 0;
  float control_time = 0;
  float acquisition_time = 0;
  float frame_width = 0;  // omega scans only
  float scan_width = 0;   // omega scans only
  float detector_distance = 0;
  std::int32_t n_temperatures = 0;
  std::int32_t frames_per_scan = 0;
  std::int32_t omega_scans = 0;
  std::int32_t phichi_scans = 0;
  std::int32_t execute_scans = 0;
  fixed_text<64> experiment_label;
  std::int32_t shutdown_temperature = 0;
  std::int32_t index_cells = 0;
  std::int32_t continue_process = 0;
  std::int32_t cell_method = 0;  // 0 none, 1 denzoindex, 2 rotindex
  fixed_text<16> space_group;
};

}  // namespace vtcollect
