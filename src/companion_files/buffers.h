// The result-file lists TK_*.buf: for each per-temperature output file that
// the script will produce, its name and the temperature of its point.
#pragma once

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "status/status.h"

namespace vtcollect {

// Writes the lists of the chosen scan type and method and announces them.
status create_buffers(const kappa_ccd_module& m, session& s);

}  // namespace vtcollect
