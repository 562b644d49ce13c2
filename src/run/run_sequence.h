// The whole run: the dialogue, the plan, the ending temperature and the run
// options, and the writers of every file, in their fixed order.
#pragma once

#include <istream>
#include <ostream>

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "status/exit_status.h"
#include "status/status.h"

namespace vtcollect {

// Runs the steps from the dialogue to the answer record; stops at the first
// error. The files stay open for the caller to close.
status run_sequence(kappa_ccd_module& m, session& s);

// One complete run on these streams: the sequence, then every file closed.
// Diagnostics go to `err`. A dry run leaves the directory as it is and ends
// with the plan report. Batch answers are read whole (1 MiB at most) and
// checked by a run that writes and shows nothing; only answers that pass
// are run for real, else the one refusal ends the run (batch_refused).
exit_status run(std::istream& in, std::ostream& out, std::ostream& err, run_mode mode = {});

}  // namespace vtcollect
