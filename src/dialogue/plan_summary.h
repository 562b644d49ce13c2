// The plan as the operator sees it, right after the last scan question.
#pragma once

#include "experiment/kappa_ccd_module.h"
#include "experiment/session.h"

namespace vtcollect {

// Computes the plan into the record and prints its summary: frames per scan,
// total frames, both times and the total in hours and minutes.
void acquisition_plan(kappa_ccd_module& m, session& s);

}  // namespace vtcollect
