// A picture of the plan for the dry run's report: the temperature (rows,
// labelled in K) against the clock (columns, labelled in hours from the
// start), from the start temperature to the ending temperature.
#pragma once

#include <string>
#include <vector>

#include "experiment/schedule.h"

namespace vtcollect {

// The picture's width: the row labels and the plot together.
inline constexpr int picture_columns = 71;

// The lines of the picture, plain ASCII without line ends, none longer than
// picture_columns and none ending in a blank; nothing without a point.
//
// Each of the 64 columns of the plot stands for an equal share of the time
// from the start to the ending temperature reached. A column shows, on the
// rows that each part of the plan crosses within that time, '/' for a ramp
// up, '\' for a ramp down and '#' for the scans of a point, which win over a
// ramp. The rows are temperatures every 1, 2 or 5 K times a power of ten,
// the finest that keeps them to 12; a temperature is on the nearest row
// (halfway: the lower). The clock is labelled every 0.25, 0.5, 1, 2, 3, 6,
// 12 or 24 hours, or more, the finest that gives at most 6 steps.
std::vector<std::string> plan_picture(const schedule& plan, double ending_temperature);

}  // namespace vtcollect
