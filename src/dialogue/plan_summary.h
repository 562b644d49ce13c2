// The plan as the operator sees it, right after the last scan question.
#pragma once

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"

namespace vtcollect {

// Prints the summary of the plan computed into the record (compute_plan):
// frames per scan, total frames, both times and the total in hours and
// minutes. A guided run adds, after the total, when the last scans end with
// the ramps from the start temperature (and the clock time if started now),
// and after the summary a line for each note on the plan; any other run
// keeps its notes for standard error.
void show_acquisition_plan(const kappa_ccd_module& m, session& s);

// A guided run, once the ending temperature is known: when it is reached,
// the ramps included, and the clock time if started now. Nothing otherwise.
void show_end_by_clock(const kappa_ccd_module& m, session& s);

}  // namespace vtcollect
