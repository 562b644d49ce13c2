// The acquisition plan: temperature points, frames, times. Single-precision
// fields, double-precision intermediates in the order written, conversions
// that truncate and keep the low 32 bits, 32-bit products.
#pragma once

#include <cstdint>

#include "experiment/kappa_ccd_module.h"

namespace vtcollect {

// Most temperature points a step may give: a 0.1 K step over 90 to 370 K.
inline constexpr std::int32_t max_temperature_points = 2801;

// Stores n_temperatures, control_time, frames_per_scan, acquisition_time.
void compute_plan(kappa_ccd_module& m);

// n_temperatures times frames_per_scan, a 32-bit product.
std::int32_t total_frames(const kappa_ccd_module& m);

struct experiment_time {
  std::int32_t hours;
  std::int32_t minutes;
};
// The total of acquisition and control time in whole hours and minutes.
experiment_time split_experiment_time(const kappa_ccd_module& m);

}  // namespace vtcollect
