// The operator's console: records shown on standard output with the
// line-start convention, answers read line by line from standard input,
// diagnostics written to standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "text_io/status.h"

namespace vtcollect {

// The errno of a failed read of `in`, or 0. Only standard input read by the
// program itself keeps it; any other stream shows a read error as an end.
int read_error_of(const std::istream& in);

class console {
 public:
  console(std::istream& in, std::ostream& out, std::ostream& err)
      : in_(in), out_(out), err_(err) {}

  // Shows one console record. Its first character is the line-start control
  // (always a blank here: start a new line) and is not displayed. The line
  // break that ends a record is owed until the next record starts, so a
  // prompt leaves the cursor after its last character.
  void write_record(std::string_view record);
  // A free-form console line: one blank, then the text, shown as it stands.
  void write_line(std::string_view text);

  // The longest input line taken (without its line end): lines of two
  // megabytes keep memory bounded whatever the input, and hold any answer.
  static constexpr std::size_t max_line_length = std::size_t{1} << 21;

  // Why the last next_line() gave no line when the input had not ended.
  enum class input_failure { none, line_too_long, read_error };

  // Takes the next input line without its line end; false when there is
  // none: at the end of the input, or on the failure that failure() names.
  // In batch mode the line is shown as if typed: the line, then CR LF.
  bool next_line(std::string& line);
  input_failure failure() const { return failure_; }
  // The errno of a failed read, for input_failure::read_error.
  int read_error() const { return read_error_; }
  // Number of input lines taken so far.
  std::int64_t line_number() const { return line_number_; }
  // The last input line taken, as typed.
  const std::string& last_line() const { return last_line_; }

  // Batch mode: answers from a file or a pipe, shown after their prompts
  // and read by strict rules (see console_reader.h).
  void set_batch(bool on) { batch_ = on; }
  bool batch() const { return batch_; }

  // Writes the diagnostic of an error to standard error.
  void report(const status& s);
  // Writes lines that are no error (what the run found or did) to standard
  // error.
  void tell(const std::vector<std::string>& lines);

  // The errno of the first write to standard output that failed, 0 while
  // none has. The dialogue goes on without its console; a report, which is
  // all the output there is, does not.
  int write_error() const { return write_error_; }

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool started_ = false;  // the first record starts with CR, not CR LF
  bool batch_ = false;
  std::int64_t line_number_ = 0;
  std::string last_line_;
  input_failure failure_ = input_failure::none;
  int read_error_ = 0;
  int write_error_ = 0;
};

}  // namespace vtcollect
