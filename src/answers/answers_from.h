// --answers-from: the answers of a recorded run, printed again so that the
// same experiment can be run on another crystal.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "answers/answers_check.h"

#include "status/exit_status.h"

namespace vtcollect {

// Prints on `out` the answer file that repeats the run recorded in the
// answer record (TK_input) at `path`, each line ended by CR LF; what the
// record cannot give back goes to `err`, one line each. A file that cannot
// be read, or a write error on `out`, is file_error; a file that is no
// answer record as a run writes it is usage, with nothing printed.
exit_status print_answers_from(const std::string& path, std::ostream& out, std::ostream& err);

// The start of the file at `path` (at most 64 KiB, far more than an answer
// record), or false and the system's reason.
bool read_record_bytes(const std::string& path, std::string& bytes, std::string& reason);

// The files of a run that lie beside the record at `record` (all but
// TK_input), each read whole when it is a regular file of at most 32 MiB;
// why one is not compared goes to `err`, one line each. One that is absent
// is not read, and nothing is said of it.
std::vector<file_beside> files_beside(const std::string& record, std::ostream& err);

}  // namespace vtcollect
