// The plan as the operator sees it, right after the last scan question.
#pragma once

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"

namespace vtcollect {

// Prints the summary of the plan computed into the record (compute_plan):
// frames per scan, total frames, both times and the total in hours and
// minutes.
void show_acquisition_plan(const kappa_ccd_module& m, session& s);

}  // namespace vtcollect
