/*
 * Derives the point count, frame counts and times from the record; the point count is computed
 * first because both times depend on it.
 */
#include "experiment/acquisition_plan.h"

#include <cmath>

#include "experiment/arithmetic.h"

namespace vtcollect {
namespace {

// The single-precision values nearest to 1/3600 and 1/60. Both lie slightly
// above the fractions, so whole hours and whole minutes come out exact.
constexpr double per_hour = 2386093.0 / 8589934592.0;  // 2386093 / 2^33
constexpr double per_minute = 8947849.0 / 536870912.0;  // 8947849 / 2^29

double d(float x) { return static_cast<double>(x); }

}  // namespace

void compute_plan(kappa_ccd_module& m) {
  // From 300 to 100 K in steps of -10 K, q is 20 and the count 21, both ends included. A zero step
  // gives infinity or NaN, which to_int32 turns into 0.
  const double q = (d(m.t_final) - d(m.t_initial)) / d(m.t_step);
  m.n_temperatures = wrap_abs(to_int32(q + 1));

  const std::int32_t k = wrap_multiply(m.n_temperatures - 1, 3600);
  // Ramps are one fewer than points: 20 ramps of 10 K at 120 K/h take 10 * 72000 / 120 = 6000 s.
  m.control_time = static_cast<float>(std::fabs(d(m.t_step)) * k / d(m.ramp_speed));

  m.frames_per_scan = m.omega_scans == 1 ? to_int32(d(m.scan_width) / d(m.frame_width)) : 8;
  m.acquisition_time =
      static_cast<float>(d(m.time_per_frame) * m.n_temperatures * m.frames_per_scan);
}

std::int32_t total_frames(const kappa_ccd_module& m) {
  return wrap_multiply(m.n_temperatures, m.frames_per_scan);
}

experiment_time split_experiment_time(const kappa_ccd_module& m) {
  const double total = d(m.acquisition_time) + d(m.control_time);
  const float whole_hours = std::trunc(static_cast<float>(total / 3600));
  // A total of 9000 s gives 2 hours, and the remaining 1800 s give 30 minutes.
  return {to_int32(total * per_hour), to_int32((total - d(whole_hours) * 3600) * per_minute)};
}

}  // namespace vtcollect
