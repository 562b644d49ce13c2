// The clock of an experiment: when each point's scans start and end, counted
// from the start, with the ramps at the chosen speed from room temperature to
// the first point, between the points and to the ending temperature. Only
// the ramps and the scans are on it; what cannot be known beforehand (the
// waits for the temperature to settle) and what the plan does not count (dark
// frames, detector readouts, goniometer and detector moves) are left out.
#pragma once

#include <cstdint>
#include <vector>

#include "experiment/kappa_ccd_module.h"

namespace vtcollect {

// Where the cryostat starts: room temperature, in K.
inline constexpr double room_temperature = 293.0;

// Seconds to ramp between two temperatures at `speed` K/h, up or down alike.
double ramp_seconds(double from, double to, double speed);

// The whole second that a clock shows at `exact` seconds: the seconds begun,
// never rounded up (a thousandth of a second of arithmetic noise aside), as
// the summary cuts its hours and minutes. Negative, infinite and NaN give -1.
std::int64_t clock_seconds(double exact);

// One temperature point and when its scans start and end, exact seconds.
struct point_times {
  std::int32_t number;  // from 1
  float temperature;    // as every per-point loop computes it
  double scans_start;
  double scans_end;
};

struct schedule {
  std::vector<point_times> points;
  // When the ending temperature is reached: after the last point's scans,
  // or straight from room temperature when there is no point.
  double ending_reached = 0;
};
schedule experiment_schedule(const kappa_ccd_module& m);

// The plan's totals as the clock shows them, in whole seconds, cut once from
// the exact sum, so that acquisition + control == estimate always.
struct estimate_clock {
  std::int64_t acquisition;
  std::int64_t control;
  std::int64_t estimate;
};
estimate_clock shown_estimate(const kappa_ccd_module& m);

}  // namespace vtcollect
