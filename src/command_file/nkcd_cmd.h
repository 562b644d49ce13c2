// The instrument command file nkcd.cmd: for every temperature point a fixed
// position, a cryostat ramp with wait and the scans of the point; then the
// fixed position and the ramp to the ending temperature.
#pragma once

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "files/output_file.h"
#include "status/status.h"

namespace vtcollect {

// Writes nkcd.cmd completely (it stays open) and announces it.
status create_nkcd_cmd(const kappa_ccd_module& m, session& s);

// The six records of the omega scan of the point at t_current.
void nkcd_omega_scan(const kappa_ccd_module& m, float t_current, output_file& f);

// The 25 records of the eight phi/chi scans of the point at t_current.
void nkcd_phichi_scan(const kappa_ccd_module& m, float t_current, output_file& f);

}  // namespace vtcollect
