// The clock of an experiment: when each point's scans start and end, counted
// from the start, with the ramps at the chosen speed from the crystal's
// temperature at the start (room temperature unless told) to the first
// point, between the points and to the ending temperature. Only the ramps and
// the scans are on it; what cannot be known beforehand (the waits for the
// temperature to settle) and what the plan does not count (dark frames,
// detector readouts, goniometer and detector moves) are left out.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "experiment/kappa_ccd_module.h"

namespace vtcollect {

// Where the cryostat starts unless told otherwise: room temperature, in K.
// The one place that names it.
inline constexpr double room_temperature = 293.0;

// Seconds to ramp between two temperatures at `speed` K/h, up or down alike.
double ramp_seconds(double from, double to, double speed);

// The whole second that a clock shows at `exact` seconds: the seconds begun,
// never rounded up (a thousandth of a second of arithmetic noise aside), as
// the summary cuts its hours and minutes. Negative, infinite and NaN give -1.
std::int64_t clock_seconds(double exact);

// Whole seconds as the console shows a time: "5 h 6 mn", the minutes begun
// cut as the summary cuts them; a negative count gives "unknown".
std::string duration_text(std::int64_t seconds);

// A temperature in K as given: "293 K", "100.50 K", "100.125 K".
std::string kelvin_text(double kelvin);

// The day and time, in local time to the minute, `seconds` after `now`:
// "Wed 16 Dec 19:36"; "unknown" for a negative count or a time the
// calendar cannot show.
std::string day_and_time(std::time_t now, std::int64_t seconds);

// One temperature point and when its scans start and end, exact seconds.
struct point_times {
  std::int32_t number;  // from 1
  float temperature;    // as every per-point loop computes it
  double scans_start;
  double scans_end;
};

struct schedule {
  double start_temperature = room_temperature;  // K, where the clock starts
  std::vector<point_times> points;
  // When the ending temperature is reached: after the last point's scans,
  // or straight from the start when there is no point.
  double ending_reached = 0;
};
schedule experiment_schedule(const kappa_ccd_module& m, double start = room_temperature);

// The clock of an experiment resumed at point `first` (from 1, at most the
// plan's count): a ramp from `start` to that point, then the points from it
// on and the ramp to the ending temperature as the full plan times them.
schedule remaining_schedule(const kappa_ccd_module& m, double start, std::int32_t first);

// The plan's totals as the clock shows them, in whole seconds, cut once from
// the exact sum, so that acquisition + control == estimate always.
struct estimate_clock {
  std::int64_t acquisition;
  std::int64_t control;
  std::int64_t estimate;
};
estimate_clock shown_estimate(const kappa_ccd_module& m);

}  // namespace vtcollect
