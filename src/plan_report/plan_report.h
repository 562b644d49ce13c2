// The report that ends a dry run: every temperature point with the clock
// times of its scans, the estimates with the ramps that the plan leaves out,
// the options chosen, what an operator would not want, and the files a real
// run would write or leave as an earlier run left them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/kappa_ccd_module.h"
#include "experiment/schedule.h"
#include "session/session.h"
#include "text/fields.h"  // value_text, which the report shows every value with

namespace vtcollect {

// Whole seconds as a clock, h:mm:ss; the hours take as many digits as they
// need ("1:36:30", "1686:00:00"). A negative count gives "unknown".
std::string clock_text(std::int64_t seconds);

// What the directory holds under one of the names a run writes.
struct existing_file {
  bool exists = false;
  bool regular = false;    // a file, not a directory or other entry
  std::string first_line;  // of a file: its bytes up to the first CR or LF
};
existing_file look_at(const std::string& name);

// A line of the report's times: what, and its value.
struct labelled_value {
  std::string label;
  std::string value;
};

// The report's times from the plan's clock (`plan`, as experiment_schedule
// gives it): the totals, the estimates with the ramps and, from `now`, when
// the experiment would end.
std::vector<labelled_value> plan_times(const kappa_ccd_module& m, const schedule& plan,
                                       std::time_t now);

// The report's warnings and notes, each a line starting "! " or "Note:",
// and the lines that go on under it, indented; empty when there is none.
std::vector<std::string> plan_warnings(const kappa_ccd_module& m, const session& s,
                                       const schedule& plan);

// The report as displayed, one line per entry: the files a run wrote (or
// would write) are read from the session, the rest from the directory.
std::vector<std::string> plan_report(const kappa_ccd_module& m, const session& s);

// Shows the report on the session's console.
void write_plan_report(const kappa_ccd_module& m, session& s);

}  // namespace vtcollect
