// Resuming an interrupted experiment at one of its points: a new nkcd.cmd
// that holds exactly the records of the nkcd.cmd there from that point's
// first record to its end. The command file is the experiment: its points
// are found by its own records; TK_input, proven by the files beside it,
// numbers them and gives the label and the clock, and each file that
// differs is named. Every other file stays as it is, so that the processing
// after the collection still covers every point.
#pragma once

#include <iosfwd>
#include <string>

#include "session/session.h"
#include "status/exit_status.h"

namespace vtcollect {

// Resumes the experiment in the current directory at `point`: a point
// number of the command file's or a whole temperature with its unit as the
// frames carry it ("172K", "172k"). The lock is taken and a cut-off commit
// settled first. The plan of what remains is shown on `out`, the clock
// starting at the mode's start temperature when `start_told`, else at
// point K-1's; a dry run ends there. At a terminal (`in`) the operator is
// asked, under the lock, before nkcd.cmd is written. Whatever refuses the
// resume ends the run with resume_refused and one diagnostic, nothing
// written.
exit_status resume_experiment(const std::string& point, bool start_told, std::istream& in,
                              std::ostream& out, std::ostream& err, run_mode mode);

}  // namespace vtcollect
