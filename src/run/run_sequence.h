// The whole run: the dialogue, the plan, the ending temperature and the run
// options, and the writers of every file, in their fixed order.
#pragma once

#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/discarding_buffer.h"

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "status/exit_status.h"
#include "status/status.h"

namespace vtcollect {

// Runs the steps from the dialogue to the answer record; stops at the first
// error. The files stay open for the caller to close.
status run_sequence(kappa_ccd_module& m, session& s);

// A run in memory of answer lines, read as from a pipe: a dry run (its files
// only counted, nothing in the directory touched) whose console shows
// nothing. Its session may be set up before run() (files compared as they
// are written, a first point) and looked at after.
class memory_run {
 public:
  explicit memory_run(const std::vector<std::string>& lines = {});
  memory_run(const memory_run&) = delete;
  memory_run& operator=(const memory_run&) = delete;

  session& s() { return session_; }
  // The whole sequence on the lines; the record is left in `m`.
  status run(kappa_ccd_module& m) { return run_sequence(m, session_); }

 private:
  std::istringstream in_;
  discarding_buffer nothing_;
  std::ostream nowhere_{&nothing_};
  session session_;
};

// One complete run on these streams: the sequence, then every file closed.
// Diagnostics go to `err`. A dry run leaves the directory as it is and ends
// with the plan report. Batch answers are read whole (1 MiB at most) and
// checked by a run that writes and shows nothing; only answers that pass
// are run for real, else the one refusal ends the run (batch_refused).
exit_status run(std::istream& in, std::ostream& out, std::ostream& err, run_mode mode = {});

}  // namespace vtcollect
