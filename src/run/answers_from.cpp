/*
 * Turns the answer record of an earlier run back into the lines of an answer file on the output
 * stream. A bounded read of the file goes through read_input_file, and only a reading it accepts
 * reaches repeat_answers, whose lines are printed and whose losses go to the error stream. Nothing
 * reaches the output before the record has been accepted.
 */
#include "run/answers_from.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "companion_files/input_file_reader.h"
#include "console/console.h"
#include "companion_files/repeated_answers.h"
#include "text/shown_text.h"

namespace vtcollect {
namespace {

// Far more than the 16 records of an answer record (about 750 bytes): a
// larger file is no answer record, and what is read of it says so.
constexpr std::size_t read_limit = std::size_t{1} << 16;

// The first `read_limit` bytes of the file, or the system's reason.
bool read_start(const std::string& path, std::string& bytes, std::string& reason) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  bytes.resize(read_limit);
  errno = 0;
  const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  bytes.resize(n);
  const bool failed = std::ferror(f) != 0;
  // The reason is taken before fclose, which may itself change errno. fread need not set errno, so
  // the 0 stored before it becomes EIO here, not an older, unrelated error.
  if (failed) reason = std::strerror(errno != 0 ? errno : EIO);
  std::fclose(f);
  return !failed;
}

void diagnostic(std::ostream& err, const std::string& line) { err << line << "\r\n"; }

}  // namespace

exit_status print_answers_from(const std::string& path, std::ostream& out, std::ostream& err) {
  const std::string shown_path = "'" + shown_text(path) + "'";
  std::string bytes;
  std::string reason;
  if (!read_start(path, bytes, reason)) {
    diagnostic(err, "vtcollect: --answers-from: cannot read " + shown_path + ": " + reason);
    err.flush();
    return exit_status::file_error;
  }
  const input_file_reading reading = read_input_file(bytes);
  if (!reading.ok()) {
    diagnostic(err, "vtcollect: --answers-from: " + shown_path +
                        " is not an answer record as a run writes it: record " +
                        std::to_string(reading.fault_record) + " " + reading.problem +
                        ". Nothing was printed.");
    err.flush();
    return exit_status::usage;
  }
  const repeated_answers answers = repeat_answers(reading.answers);
  for (const std::string& line : answers.lines) out << line << "\r\n";
  // The output is finished before any loss is named: a failed write ends with file_error alone,
  // without the losses. A loss by itself leaves the status at success.
  if (!close_out(out).is_ok()) {
    diagnostic(err, "vtcollect: --answers-from: write error");
    err.flush();
    return exit_status::file_error;
  }
  for (const std::string& lost : answers.losses) {
    diagnostic(err, "vtcollect: --answers-from: " + shown_path + ": " + lost + ".");
  }
  err.flush();
  return exit_status::success;
}

}  // namespace vtcollect
