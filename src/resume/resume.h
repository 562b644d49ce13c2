// Resuming an interrupted experiment at one of its points: a new nkcd.cmd
// that holds exactly the records of the full plan's nkcd.cmd from that
// point's first record to its end. The answers come from TK_input, proven
// by the experiment's files beside it; every other file stays as it is, so
// that the processing after the collection still covers every point.
#pragma once

#include <iosfwd>
#include <string>

#include "session/session.h"
#include "status/exit_status.h"

namespace vtcollect {

// Resumes the experiment in the current directory at `point`: a point
// number (1 to the plan's count) or a whole temperature with its unit as
// the frames carry it ("172K"). The plan of what remains is shown on `out`
// first, the clock starting at the mode's start temperature when
// `start_told`, else at point K-1's; a dry run ends there. At a terminal (`in`) the operator is asked
// before nkcd.cmd is written. Whatever refuses the resume ends the run
// with resume_refused and one diagnostic, nothing written.
exit_status resume_experiment(const std::string& point, bool start_told, std::istream& in,
                              std::ostream& out, std::ostream& err, run_mode mode);

}  // namespace vtcollect
