#include "experiment/schedule.h"

#include <cmath>

#include "experiment/point_temperatures.h"
#include "text/fields.h"

namespace vtcollect {
namespace {

double d(float x) { return static_cast<double>(x); }

// Sums of many ramps may fall a hair short of the whole second they make.
constexpr double arithmetic_noise = 1e-3;

}  // namespace

double ramp_seconds(double from, double to, double speed) {
  return std::fabs(to - from) * 3600.0 / speed;
}

std::int64_t clock_seconds(double exact) {
  if (!std::isfinite(exact) || exact < 0 || exact >= 9.2e18) return -1;
  return static_cast<std::int64_t>(std::floor(exact + arithmetic_noise));
}

std::string duration_text(std::int64_t seconds) {
  if (seconds < 0) return "unknown";
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " mn";
}

std::string kelvin_text(double kelvin) {
  if (std::trunc(kelvin) == kelvin && std::fabs(kelvin) < 1e9) {
    return std::to_string(static_cast<std::int64_t>(kelvin)) + " K";
  }
  return value_text(static_cast<float>(kelvin)) + " K";
}

std::string day_and_time(std::time_t now, std::int64_t seconds) {
  // Far beyond any plan, and within every calendar.
  constexpr std::int64_t century = 100LL * 366 * 24 * 3600;
  if (seconds < 0 || seconds > century) return "unknown";
  const std::time_t then = now + static_cast<std::time_t>(seconds);
  const std::tm* local = std::localtime(&then);
  char text[64];
  if (local == nullptr || std::strftime(text, sizeof text, "%a %d %b %H:%M", local) == 0) {
    return "unknown";
  }
  return text;
}

schedule experiment_schedule(const kappa_ccd_module& m, double start) {
  schedule s;
  s.start_temperature = start;
  const double scans = d(m.time_per_frame) * m.frames_per_scan;
  const double first_ramp = ramp_seconds(start, d(m.t_initial), d(m.ramp_speed));
  // Point i starts after i steps of ramp and i scans, each a product rather
  // than a sum of many rounded terms (which drifts by seconds over
  // thousands of points): the ramps as the plan's own total counts them.
  double i = 0.0;
  double clock = first_ramp;
  float last = m.t_initial;
  for_each_point(m, [&](float t) {
    const double ramps = std::fabs(d(m.t_step)) * (i * 3600.0) / d(m.ramp_speed);
    clock = first_ramp + ramps + i * scans;
    s.points.push_back({static_cast<std::int32_t>(s.points.size() + 1), t, clock, clock + scans});
    clock += scans;
    last = t;
    i += 1.0;
  });
  const double from = s.points.empty() ? start : d(last);
  s.ending_reached = (s.points.empty() ? 0.0 : clock) +
                     ramp_seconds(from, d(m.t_ending), d(m.ramp_speed));
  return s;
}

schedule remaining_schedule(const kappa_ccd_module& m, double start, std::int32_t first) {
  const schedule full = experiment_schedule(m, start);
  schedule rest;
  rest.start_temperature = start;
  const point_times& from = full.points[static_cast<std::size_t>(first - 1)];
  const double to_first = ramp_seconds(start, from.temperature, d(m.ramp_speed));
  // Each time as an offset from point K's scans, so that the full plan's
  // differences stay as they are.
  for (std::size_t k = static_cast<std::size_t>(first - 1); k < full.points.size(); ++k) {
    const point_times& p = full.points[k];
    rest.points.push_back({p.number, p.temperature, to_first + (p.scans_start - from.scans_start),
                           to_first + (p.scans_end - from.scans_start)});
  }
  rest.ending_reached = to_first + (full.ending_reached - from.scans_start);
  return rest;
}

estimate_clock shown_estimate(const kappa_ccd_module& m) {
  const std::int64_t acquisition = clock_seconds(d(m.acquisition_time));
  const std::int64_t estimate = clock_seconds(d(m.acquisition_time) + d(m.control_time));
  return {acquisition, estimate - acquisition, estimate};
}

}  // namespace vtcollect
