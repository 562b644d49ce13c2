// The first half of the dialogue: banner, label, temperature series, ramp
// speed, scan type and geometry, each bounded answer asked again until it is
// in range (silently, but for the one line of the guided dialogue).
#pragma once

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "status/status.h"

namespace vtcollect {

// Most temperature points a step may give: a 0.1 K step over 90 to 370 K.
inline constexpr double max_temperature_points = 2801;

status parameter_dialogue(kappa_ccd_module& m, session& s);

// Asks `prompt` until the real read lies in [low, high] (NaN never does).
status ask_bounded(session& s, std::string_view prompt, float& field, float low, float high,
                   std::string_view what);

}  // namespace vtcollect
