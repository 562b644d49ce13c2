/*
 * Prints the answers that repeat the run held in an answer record, and reports on a second stream
 * how the files beside that record compare with them. The record and its neighbours go through one
 * size-limited read, which sorts each failure into a kind that callers turn into a message or an
 * exit status. The comparison runs before anything is printed, because it can replace answers with
 * what the files prove. Notes about files left out wait in a buffer until the answers are out, so
 * a failed write reports only itself.
 */
#include "answers/answers_from.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "companion_files/input_file_reader.h"
#include "console/console.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "answers/repeated_answers.h"
#include "answers/answers_check.h"
#include "session/session.h"
#include "text/shown_text.h"

namespace vtcollect {
namespace {

void diagnostic(std::ostream& err, const std::string& line) { write_diagnostic(err, line); }

// The answers that repeat the recorded run, with what the files beside
// the record prove; what was not compared is said on `err` at once.
checked_answers check_beside(const std::string& path, const std::string& shown_path,
                             const input_file_reading& reading, const repeated_answers& answers,
                             std::ostream& err) {
  keep_freed_memory();
  // The files are read inside the try as well, so running out of memory while loading them ends
  // the same way as running out while comparing.
  try {
    return check_files_beside(reading.answers, answers, files_beside(path, err), shown_path);
  } catch (const std::bad_alloc&) {
    // The record's answers are printed: the check is no reason to end
    // otherwise.
    checked_answers c;
    // `compared` and `agree` keep their default false, so this result claims nothing about the
    // files.
    c.answers = answers;
    c.said = {"vtcollect: --answers-from: " + shown_path +
              ": out of memory, so the files beside it were not compared."};
    return c;
  }
}

}  // namespace

// About five times what the largest plan (2801 points, a 64-character
// label) writes of each file: nkcd.cmd 3011163 bytes with phi/chi scans,
// manip.kccd 1579008 with omega scans, DIRAX and the processing, each list
// 112118, TK_input 750.
std::size_t size_limit_of(std::string_view name) {
  // A shift by 20 counts mebibytes, one by 10 kibibytes: 16 << 20 is 16777216, about 5.6 times
  // 3011163, and 4 << 10 is 4096 against 750.
  if (name == "nkcd.cmd") return std::size_t{16} << 20;
  if (name == "manip.kccd") return std::size_t{8} << 20;
  if (name == "TK_input") return std::size_t{4} << 10;
  return std::size_t{512} << 10;  // a list
}

// The limit follows `name`, not `path`, so a record stored under another file name is still held
// to the TK_input limit.
file_reading read_run_file(const std::string& path, std::string_view name) {
  file_reading r;
  const std::size_t limit = size_limit_of(name);
  file_kind kind = file_kind::absent;
  const int error = read_untrusted(path, limit, r.bytes, kind);
  if (error == 0) {
    r.what = file_reading::outcome::read;
  } else if (error == ENOENT || error == ENOTDIR) {
    // ENOTDIR means that a parent in the path is not a directory, so no such file can exist there.
    r.what = file_reading::outcome::absent;
    r.system_reason = std::strerror(error);
    r.reason = "it is absent";
  } else if (error == EINVAL && kind != file_kind::regular) {
    // EINVAL alone does not prove a wrong file type: when `kind` is regular, the last branch
    // reports it with the system's text.
    r.what = file_reading::outcome::not_regular;
    r.reason = kind == file_kind::directory ? "it is a directory, not a regular file"
               : kind == file_kind::fifo    ? "it is a FIFO, not a regular file"
               : kind == file_kind::device  ? "it is a device, not a regular file"
               : kind == file_kind::socket  ? "it is a socket, not a regular file"
                                            : "it is not a regular file";
  } else if (error == EFBIG) {
    // `system_reason` stays empty here, which makes callers fall back on `reason`.
    r.what = file_reading::outcome::too_large;
    r.reason = "it holds more than " + std::to_string(limit) + " bytes, more than a run writes";
  } else {  // a name that cannot even be looked at is not taken as absent
    r.what = file_reading::outcome::unreadable;
    r.system_reason = std::strerror(error);
    r.reason = "it cannot be read: " + r.system_reason;
  }
  return r;
}

// On failure `bytes` is left as it was; on success `reason` is.
bool read_record_bytes(const std::string& path, std::string& bytes, std::string& reason) {
  file_reading r = read_run_file(path, "TK_input");
  if (r.what != file_reading::outcome::read) {
    reason = r.system_reason.empty() ? r.reason : r.system_reason;
    return false;
  }
  bytes = std::move(r.bytes);
  return true;
}

files_found read_files_beside(const std::string& record) {
  namespace fs = std::filesystem;
  // The record's path as given, up to its name: "old/", or nothing.
  constexpr std::string_view separators = fs::path::preferred_separator == '/' ? "/" : "/\\:";
  // The separator stays in the directory: "old/rec" gives "old/", and a bare "rec" gives nothing,
  // so the names are looked up in the current directory. With the colon among the separators,
  // "C:rec" gives "C:".
  const std::size_t name_at = record.find_last_of(separators);
  const std::string directory = name_at == std::string::npos ? "" : record.substr(0, name_at + 1);
  files_found found;
  for (const std::string_view name : output_files::names) {
    // The skip goes by name, so a TK_input lying beside a record of another name is passed over
    // too.
    if (name == "TK_input") continue;
    const std::string path = directory + std::string(name);
    const std::string shown = "'" + shown_text(path) + "'";
    file_reading r = read_run_file(path, name);
    if (r.what == file_reading::outcome::read) {
      found.read.push_back(file_beside{std::string(name), shown, std::move(r.bytes)});
    } else {
      found.not_read.push_back(file_not_read{std::string(name), shown, r.what, std::move(r.reason)});
    }
  }
  return found;
}

std::vector<file_beside> files_beside(const std::string& record, std::ostream& err) {
  files_found found = read_files_beside(record);
  for (const file_not_read& f : found.not_read) {
    // Absence is passed over in silence, since a run need not write every one of these files.
    if (f.what == file_reading::outcome::absent) continue;
    diagnostic(err, "vtcollect: --answers-from: " + f.shown + " is not compared: " + f.reason + ".");
  }
  // A member of a local is not moved implicitly on return; without the move every file's bytes
  // would be copied.
  return std::move(found.read);
}

// Files that disagree with the answers still end in success; only an unusable record or a failed
// write changes the status.
exit_status print_answers_from(const std::string& path, std::ostream& out, std::ostream& err) {
  const std::string shown_path = "'" + shown_text(path) + "'";
  const file_reading record = read_run_file(path, "TK_input");
  // Tested before the general failure, which would report an oversized record as a file error
  // instead of a usage error.
  if (record.what == file_reading::outcome::too_large) {
    diagnostic(err, "vtcollect: --answers-from: " + shown_path +
                        " is not an answer record as a run writes it: " + record.reason +
                        ". Nothing was printed.");
    err.flush();
    return exit_status::usage;
  }
  if (record.what != file_reading::outcome::read) {
    diagnostic(err, "vtcollect: --answers-from: cannot read " + shown_path + ": " +
                        (record.system_reason.empty() ? record.reason : record.system_reason));
    err.flush();
    return exit_status::file_error;
  }
  const input_file_reading reading = read_input_file(record.bytes);
  if (!reading.ok()) {
    diagnostic(err, "vtcollect: --answers-from: " + shown_path +
                        " is not an answer record as a run writes it: record " +
                        std::to_string(reading.fault_record) + " " + reading.problem +
                        ". Nothing was printed.");
    err.flush();
    return exit_status::usage;
  }
  // What the record lost and nothing proves is said first, then what was
  // not compared, then what the files beside it tell.
  std::ostringstream not_compared;
  const checked_answers checked =
      check_beside(path, shown_path, reading, repeat_answers(reading.answers), not_compared);
  for (const std::string& line : checked.answers.lines) out << line << "\r\n";
  if (!close_out(out).is_ok()) {
    diagnostic(err, "vtcollect: --answers-from: write error");
    err.flush();
    return exit_status::file_error;
  }
  for (const std::string& lost : checked.answers.losses) {
    diagnostic(err, "vtcollect: --answers-from: " + shown_path + ": " + lost + ".");
  }
  // These lines were already formatted by `diagnostic`, so they are copied as they stand.
  err << not_compared.str();
  for (const std::string& line : checked.said) diagnostic(err, line);
  err.flush();
  return exit_status::success;
}

}  // namespace vtcollect
