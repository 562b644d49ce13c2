#include "plan_sheet/sheet_geometry.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace vtcollect {

axis round_axis(double from, double to, int most) {
  if (most < 1) most = 1;
  // Nothing a plan gives, but never a loop without end.
  if (!std::isfinite(from) || !std::isfinite(to)) from = to = 0;
  if (to < from) std::swap(from, to);
  if (to == from) {
    // A flat plan: the value in the middle of a step of its own size.
    const double half = from == 0 ? 1 : std::fabs(from) / 10;
    from -= half;
    to += half;
  }
  const double rough = (to - from) / most;
  double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    // The ends on ticks may take one step more than the span: counted.
    if (std::ceil(to / step - 1e-9) - std::floor(from / step + 1e-9) <= most) break;
  }
  axis a;
  a.step = step;
  const long first = std::lround(std::floor(from / step + 1e-9));
  const long last = std::lround(std::ceil(to / step - 1e-9));
  a.low = static_cast<double>(first) * step;
  a.high = static_cast<double>(last) * step;
  for (long k = first; k <= last; ++k) a.ticks.push_back(static_cast<double>(k) * step);
  return a;
}

std::string tick_label(double value, double step) {
  int decimals = 0;
  while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                   std::round(step * std::pow(10.0, decimals))) > 1e-6) {
    ++decimals;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  // -0 and -0.0 are 0.
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
  return s;
}

frame profile_frame(double last_seconds, double coldest, double warmest) {
  frame f;
  f.hours = round_axis(0, std::max(last_seconds, 1.0) / 3600, 12);
  f.hours.low = 0;  // the clock starts at 0, whatever the step
  f.kelvin = round_axis(coldest, warmest, 8);
  return f;
}

place place_of(const frame& f, double seconds, double kelvin) {
  const double plot_width = f.width - f.left - f.right;
  const double plot_height = f.height - f.top - f.bottom;
  const double hours = seconds / 3600;
  return {f.left + (hours - f.hours.low) / (f.hours.high - f.hours.low) * plot_width,
          f.top + (f.kelvin.high - kelvin) / (f.kelvin.high - f.kelvin.low) * plot_height};
}

std::string coordinate(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", v);
  std::string s = text;
  if (s == "-0.0") s = "0.0";
  if (s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

}  // namespace vtcollect
