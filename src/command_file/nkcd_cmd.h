// The instrument command file nkcd.cmd: for every temperature point a fixed
// position, a cryostat ramp with wait and the scans of the point; then the
// fixed position and the ramp to the ending temperature.
#pragma once

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "status/status.h"

namespace vtcollect {

// Writes nkcd.cmd completely (it stays open) and announces it: every point,
// then the ramp to the ending temperature.
status create_nkcd_cmd(const kappa_ccd_module& m, session& s);
// The console's two lines once nkcd.cmd is written out.
void announce_nkcd_cmd(session& s);

}  // namespace vtcollect
