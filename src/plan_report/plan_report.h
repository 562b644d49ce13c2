// The report that ends a dry run: every temperature point with the clock
// times of its scans, the estimates with the ramps that the plan leaves out,
// what an operator would not want, and the files a real run would write or
// leave as an earlier run left them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/kappa_ccd_module.h"
#include "experiment/session.h"

namespace vtcollect {

// Where the cryostat starts: room temperature, in K.
inline constexpr double room_temperature = 293.0;

// Seconds to ramp between two temperatures at `speed` K/h.
double ramp_seconds(double from, double to, double speed);

// Seconds as a clock, h:mm:ss, rounded to the second; the hours take as many
// digits as they need ("1:36:30", "1686:00:00").
std::string clock_text(double seconds);

// One temperature point and when its scans start and end, in seconds from
// the start of the experiment: the ramp from room temperature to the first
// point, then each point's scans and the ramp to the next point. The waits
// for the temperature to settle are not counted.
struct point_times {
  std::int32_t number;  // from 1
  float temperature;    // as every per-point loop computes it
  double scans_start;
  double scans_end;
};
std::vector<point_times> point_schedule(const kappa_ccd_module& m);

// What the directory holds under one of the names a run writes.
struct existing_file {
  bool exists = false;
  bool regular = false;    // a file, not a directory or other entry
  std::string first_line;  // of a file: its bytes up to the first CR or LF
};
existing_file look_at(const std::string& name);

// The report as displayed, one line per entry: the files a run wrote (or
// would write) are read from the session, the rest from the directory.
std::vector<std::string> plan_report(const kappa_ccd_module& m, const session& s);

// Shows the report on the session's console.
void write_plan_report(const kappa_ccd_module& m, session& s);

}  // namespace vtcollect
