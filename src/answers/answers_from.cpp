#include "answers/answers_from.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "companion_files/input_file_reader.h"
#include "console/console.h"
#include "platform/platform.h"
#include "answers/repeated_answers.h"
#include "answers/answers_check.h"
#include "session/session.h"
#include "text/shown_text.h"

namespace vtcollect {
namespace {

// Far more than an answer record (about 750 bytes): a
// larger file is no answer record, and what is read of it says so.
constexpr std::size_t read_limit = std::size_t{1} << 16;

// Far more than the largest file of a run (nkcd.cmd of 2801 points of
// phi/chi scans, 3 MB): a larger file beside the record is no file of its
// run, and is not read.
constexpr std::size_t beside_limit = std::size_t{1} << 25;

// The first `limit` bytes of the file, or the system's reason.
bool read_start(const std::string& path, std::string& bytes, std::string& reason,
                std::size_t limit = read_limit, std::size_t expected_size = 0) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  // In pieces: a small file takes no more memory than it holds, and
  // reading stops at the limit whatever the file has become since its size
  // was known.
  bytes.clear();
  bytes.reserve(std::min(limit, expected_size));
  errno = 0;
  std::array<char, read_limit> piece;
  while (bytes.size() < limit) {
    const std::size_t n = std::fread(piece.data(), 1, std::min(piece.size(), limit - bytes.size()), f);
    bytes.append(piece.data(), n);
    if (n == 0) break;
  }
  const bool failed = std::ferror(f) != 0;
  if (failed) reason = std::strerror(errno != 0 ? errno : EIO);
  std::fclose(f);
  return !failed;
}

void diagnostic(std::ostream& err, const std::string& line) { write_diagnostic(err, line); }

// The answers that repeat the recorded run, with what the files beside
// the record prove; what was not compared is said on `err` at once.
checked_answers check_beside(const std::string& path, const std::string& shown_path,
                             const input_file_reading& reading, const repeated_answers& answers,
                             std::ostream& err) {
  keep_freed_memory();
  try {
    return check_files_beside(reading.answers, answers, files_beside(path, err), shown_path);
  } catch (const std::bad_alloc&) {
    // The record's answers are printed: the check is no reason to end
    // otherwise.
    checked_answers c;
    c.answers = answers;
    c.said = {"vtcollect: --answers-from: " + shown_path +
              ": out of memory, so the files beside it were not compared."};
    return c;
  }
}

}  // namespace

bool read_record_bytes(const std::string& path, std::string& bytes, std::string& reason) {
  return read_start(path, bytes, reason);
}

// The files of the run that lie beside the record, each read whole when it
// is a regular file (a device or a FIFO there is never opened) of at most
// `beside_limit` bytes. Why one is not compared goes to `err`; one that is
// absent is not compared either, and says nothing.
std::vector<file_beside> files_beside(const std::string& record, std::ostream& err) {
  namespace fs = std::filesystem;
  // The record's path as given, up to its name: "old/", or nothing.
  constexpr std::string_view separators = fs::path::preferred_separator == '/' ? "/" : "/\\:";
  const std::size_t name_at = record.find_last_of(separators);
  const std::string directory = name_at == std::string::npos ? "" : record.substr(0, name_at + 1);
  std::vector<file_beside> files;
  for (const std::string_view name : output_files::names) {
    if (name == "TK_input") continue;
    const std::string path = directory + std::string(name);
    const std::string shown = "'" + shown_text(path) + "'";
    auto not_compared = [&](const std::string& why) {
      diagnostic(err, "vtcollect: --answers-from: " + shown + " is not compared: " + why + ".");
    };
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) continue;
    if (error) {
      not_compared(error.message());
      continue;
    }
    if (!fs::is_regular_file(status)) {
      not_compared("it is no regular file");
      continue;
    }
    const std::string too_large =
        "it holds more than " + std::to_string(beside_limit) + " bytes, more than a run writes";
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > beside_limit) {
      not_compared(too_large);
      continue;
    }
    file_beside f{std::string(name), shown, {}};
    std::string reason;
    if (!read_start(path, f.bytes, reason, beside_limit + 1, error ? 0 : size + 1)) {
      not_compared("it cannot be read: " + reason);
      continue;
    }
    if (f.bytes.size() > beside_limit) {  // grown since
      not_compared(too_large);
      continue;
    }
    files.push_back(std::move(f));
  }
  return files;
}

exit_status print_answers_from(const std::string& path, std::ostream& out, std::ostream& err) {
  const std::string shown_path = "'" + shown_text(path) + "'";
  std::string bytes;
  std::string reason;
  if (!read_record_bytes(path, bytes, reason)) {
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
  err << not_compared.str();
  for (const std::string& line : checked.said) diagnostic(err, line);
  err.flush();
  return exit_status::success;
}

}  // namespace vtcollect
