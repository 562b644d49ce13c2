#include "text_io/console.h"

namespace vtcollect {

void console::write_record(std::string_view record) {
  out_ << (started_ ? "\r\n" : "\r");
  started_ = true;
  if (!record.empty()) record.remove_prefix(1);  // the line-start control
  out_ << record;
  out_.flush();
}

void console::write_line(std::string_view text) {
  std::string record = " ";
  record += text;
  write_record(record);
}

bool console::next_line(std::string& line) {
  if (!std::getline(in_, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++line_number_;
  last_line_ = line;
  if (batch_) {
    // Where an operator's Enter ends the line; the line break owed to the
    // next record stays owed, so an empty line follows as on a terminal.
    out_ << line << "\r\n";
    out_.flush();
  }
  return true;
}

void console::report(const status& s) {
  for (const std::string& line : s.lines()) err_ << line << "\r\n";
  err_.flush();
}

}  // namespace vtcollect
