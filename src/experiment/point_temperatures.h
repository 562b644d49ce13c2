// The temperature points of the series. Every per-point loop walks them with
// the same rule, so the k-th point has the same temperature, and the same
// whole temperature in its file names, in every file of a run.
#pragma once

#include <cstdint>
#include <string>

#include "experiment/arithmetic.h"
#include "experiment/kappa_ccd_module.h"

namespace vtcollect {

// The temperature of point k (from 1): (k - 1) * t_step + t_initial, formed
// in double and rounded to single precision.
inline float point_temperature(const kappa_ccd_module& m, std::int32_t k) {
  return static_cast<float>(static_cast<double>(k - 1) * static_cast<double>(m.t_step) +
                            static_cast<double>(m.t_initial));
}

// Calls f with the temperature of each point in turn from point `first`
// (from 1), as point_temperature gives it: a loop from a later point gives
// its points the same temperatures. With no points (a count of 0 or less) f
// is never called. Every per-point loop starts again from the first point.
template <class F>
void for_each_point(const kappa_ccd_module& m, F&& f, std::int32_t first = 1) {
  const std::int32_t n = m.n_temperatures;
  for (std::int32_t k = first - 1; k < n; ++k) f(point_temperature(m, k + 1));
}

// The whole temperature: truncated, never rounded (95.99 K gives 95).
inline std::int32_t t_whole(float t) { return to_int32(t); }

// int(3) of the whole temperature, for names that begin with it (" 95").
std::string three_char_temperature(float t);

// The whole temperature in two characters below 100 K, three otherwise, for
// names where it follows a prefix inside one word ("nprocess_95K.out").
std::string short_temperature(float t);

}  // namespace vtcollect
