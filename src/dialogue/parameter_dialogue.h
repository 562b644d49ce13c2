// The first half of the dialogue: banner, label, temperature series, ramp
// speed, scan type and geometry, each bounded answer asked again until it is
// in range (silently, but for the one line of the guided dialogue).
#pragma once

#include "experiment/kappa_ccd_module.h"
#include "questions/questions.h"
#include "session/session.h"
#include "status/status.h"

namespace vtcollect {

status parameter_dialogue(kappa_ccd_module& m, session& s);

// Asks the question `id` until the real read lies in its range (NaN never
// does).
status ask_bounded(session& s, question_id id, float& field);

}  // namespace vtcollect
