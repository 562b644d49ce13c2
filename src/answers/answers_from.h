// --answers-from: the answers of a recorded run, printed again so that the
// same experiment can be run on another crystal.
#pragma once

#include <ostream>
#include <string>

#include "status/exit_status.h"

namespace vtcollect {

// Prints on `out` the answer file that repeats the run recorded in the
// answer record (TK_input) at `path`, each line ended by CR LF; what the
// record cannot give back goes to `err`, one line each. A file that cannot
// be read, or a write error on `out`, is file_error; a file that is no
// answer record as a run writes it is usage, with nothing printed.
exit_status print_answers_from(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace vtcollect
