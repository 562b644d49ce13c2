// --answers-from: the answers of a recorded run, printed again so that the
// same experiment can be run on another crystal.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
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

// The most bytes that a file of the run named `name` ("nkcd.cmd") is read
// with from outside the run: about five times what the largest plan writes.
std::size_t size_limit_of(std::string_view name);

// A file of the run read from outside it, where anything may stand at its
// name: only a regular file within its size limit is read, and nothing
// waits (a FIFO or a device there is never read).
struct file_reading {
  enum class outcome { read, absent, not_regular, too_large, unreadable };
  outcome what = outcome::absent;
  std::string bytes;  // when read: the whole file
  // Why it was not read, a clause after its name: "it is absent", "it is a
  // FIFO, not a regular file", "it holds more than 16777216 bytes, more than
  // a run writes", "it cannot be read: Permission denied".
  std::string reason;
  // The system's words, for one absent or unreadable: "Permission denied".
  std::string system_reason;
};
// Reads the file at `path` as the file of the run named `name`.
file_reading read_run_file(const std::string& path, std::string_view name);

// The answer record at `path` (TK_input) read whole, or false and why: the
// system's words ("No such file or directory"), or a clause ("it is a FIFO,
// not a regular file", "it holds more than 4096 bytes, more than a run
// writes").
bool read_record_bytes(const std::string& path, std::string& bytes, std::string& reason);

// A file of the run beside the record that was not read, and why.
struct file_not_read {
  std::string name;   // "manip.kccd"
  std::string shown;  // "'old/manip.kccd'"
  file_reading::outcome what = file_reading::outcome::absent;
  std::string reason;  // as file_reading says it
};
// The files of the run that lie beside the record at `record` (all but
// TK_input): those read, and those not read (absent ones too), each in the
// order a run writes them.
struct files_found {
  std::vector<file_beside> read;
  std::vector<file_not_read> not_read;
};
files_found read_files_beside(const std::string& record);

// The files read beside the record; why one present is not compared goes
// to `err`, one line each ("vtcollect: --answers-from: 'manip.kccd' is not
// compared: it is a FIFO, not a regular file."). One that is absent is not
// read, and nothing is said of it.
std::vector<file_beside> files_beside(const std::string& record, std::ostream& err);

}  // namespace vtcollect
