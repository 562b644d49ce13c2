// The geometry of the sheet's profile: temperature against time on a
// drawing of fixed size, its axes with ticks at round values, and where a
// moment of the plan's clock at a temperature falls on it.
#pragma once

#include <string>
#include <vector>

namespace vtcollect {

// An axis from `low` to `high` with a tick every `step`, from `low` on.
struct axis {
  double low = 0;
  double high = 1;
  double step = 1;
  std::vector<double> ticks;
};

// The axis that holds `from`..`to` with at most `most` steps (at least 1) of
// 1, 2 or 5 times a power of ten, its ends on ticks. A span of nothing gets
// one step around its value.
axis round_axis(double from, double to, int most);

// A tick's value as its label: no more decimals than the step needs
// ("0.5", "10", "-20").
std::string tick_label(double value, double step);

// The drawing: its size, and the plot inside it, in the SVG's units.
struct frame {
  double width = 1000;
  double height = 520;
  double left = 64;    // room for the temperature labels
  double right = 24;
  double top = 24;
  double bottom = 76;  // room for two rows of time labels
  axis hours;          // the time axis, in hours from the start
  axis kelvin;         // the temperature axis, in K
};

// The profile's frame for a plan whose clock runs to `last_seconds` and
// whose temperatures lie within `coldest`..`warmest`.
frame profile_frame(double last_seconds, double coldest, double warmest);

struct place {
  double x;
  double y;
};

// Where `seconds` from the start at `kelvin` falls: time to the right,
// temperature upwards.
place place_of(const frame& f, double seconds, double kelvin);

// A coordinate as the SVG gets it: one decimal, no "-0".
std::string coordinate(double v);

}  // namespace vtcollect
