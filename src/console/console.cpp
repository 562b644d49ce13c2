#include "console/console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/terminal.h"
#include "text/wrapped.h"

namespace vtcollect {

int read_error_of(const std::istream& in) {
  // Only standard input read by the program itself tells the two apart.
  const auto* standard = dynamic_cast<const standard_input_buffer*>(in.rdbuf());
  return standard != nullptr ? standard->read_error() : 0;
}

bool is_terminal_input(const std::istream& in) {
  const auto* standard = dynamic_cast<const standard_input_buffer*>(in.rdbuf());
  return standard != nullptr && is_terminal(standard->descriptor());
}

status close_out(std::ostream& out, int earlier_error) {
  errno = 0;
  out.flush();
  int error = earlier_error;
  if (error == 0 && !out) error = errno != 0 ? errno : EIO;
  if (error == 0) return status::ok();
  return status::error(exit_status::file_error,
                       {"vtcollect: write error: " + std::string(std::strerror(error))});
}

void console::write_record(std::string_view record) {
  if (replaying()) return;  // shown when the answer was first given
  out_ << (started_ ? "\r\n" : "\r");
  started_ = true;
  if (!record.empty()) record.remove_prefix(1);  // the line-start control
  out_ << record;
  out_.flush();
  if (!out_ && write_error_ == 0) write_error_ = errno != 0 ? errno : EIO;
}

void console::end_line() {
  if (replaying()) return;
  if (!started_) return;
  out_ << "\r\n";
  out_.flush();
  started_ = false;  // the next record starts where this line ended
}

void console::write_line(std::string_view text) {
  std::string record = " ";
  record += text;
  write_record(record);
}

namespace {

// One character more than the longest line: the CR of a CR LF line end.
constexpr std::size_t longest_raw_line = console::max_line_length + 1;

// Takes the characters up to the next LF (not kept) or the end of the input;
// `ended` says whether an LF came. False, the line released, when more than
// the longest raw line came first.
bool take_raw_line(std::streambuf& in, std::string& line, bool& ended) {
  using traits = std::char_traits<char>;
  ended = false;
  for (traits::int_type ch; !traits::eq_int_type(ch = in.sbumpc(), traits::eof());) {
    if (traits::to_char_type(ch) == '\n') {
      ended = true;
      return true;
    }
    if (line.size() == longest_raw_line) {
      line.clear();
      line.shrink_to_fit();
      return false;
    }
    // Doubled while short; then room for the longest line at once, which
    // stays virtual memory as far as the line does not use it.
    if (line.size() == line.capacity()) {
      line.reserve(line.size() < 65536 ? 2 * line.size() + 64 : longest_raw_line);
    }
    line.push_back(traits::to_char_type(ch));
  }
  return true;
}

}  // namespace

bool console::next_line(std::string& line) {
  line.clear();
  if (replaying()) {
    line = replayed_[replay_next_++];
    ++line_number_;
    last_line_ = line;
    return true;
  }
  const bool offered = has_offer_;
  has_offer_ = false;
  if (has_kept_) {
    has_kept_ = false;
    line = std::move(kept_);
    ++line_number_;
    last_line_ = line;
    // As the terminal shows a line typed, and its Enter.
    out_ << line << "\r\n";
    out_.flush();
    return true;
  }
  if (failure_ != input_failure::none) return false;
  bool ended = false;
  if (!take_raw_line(*in_.rdbuf(), line, ended)) {
    failure_ = input_failure::line_too_long;
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > max_line_length) {
    failure_ = input_failure::line_too_long;
    return false;
  }
  if (!ended && line.empty()) {
    // The end of the input, or a read that failed.
    read_error_ = read_error_of(in_);
    if (read_error_ != 0) failure_ = input_failure::read_error;
    return false;
  }
  if (offered && line.find_first_not_of(" \t") == std::string::npos) line = std::move(offered_);
  ++line_number_;
  last_line_ = line;
  if (show_lines_) {
    // Where an operator's Enter ends the line; the line break owed to the
    // next record stays owed, so an empty line follows as on a terminal.
    out_ << line << "\r\n";
    out_.flush();
  }
  return true;
}

namespace {
bool fit_diagnostics_on = false;
}  // namespace

void fit_diagnostics(bool on) { fit_diagnostics_on = on; }
bool diagnostics_fit() { return fit_diagnostics_on; }

void write_diagnostic(std::ostream& err, std::string_view line, std::size_t together) {
  if (!fit_diagnostics_on) {
    err << line << "\r\n";
    return;
  }
  const std::size_t leading = std::min(line.find_first_not_of(' '), line.size());
  const std::string indent(leading + 2, ' ');
  for (const std::string& part : fitted(line, indent, together)) err << part << "\r\n";
}

void console::report(const status& s) { tell(s.lines()); }

void console::tell(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) write_diagnostic(err_, line);
  err_.flush();
}

void console::report_slips() {
  constexpr std::string_view warning = "vtcollect: warning: ";
  for (std::size_t i = 0; i < slips_.size(); ++i) {
    // The answer quoted stays with the question it answers.
    const std::size_t answer_end = slip_answer_ends_[i];
    write_diagnostic(err_, std::string(warning) + slips_[i],
                     answer_end == 0 ? 0 : warning.size() + answer_end);
  }
  if (slips_not_kept_ > 0) {
    err_ << warning << slips_not_kept_ << " more like these were not shown\r\n";
  }
  for (const std::string& text : notes_) write_diagnostic(err_, "vtcollect: note: " + text);
  err_.flush();
}

}  // namespace vtcollect
