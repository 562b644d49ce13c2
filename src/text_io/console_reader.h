// Reading answers from the console. A free-form read takes one value from a
// new input line (blank lines are skipped) and discards the rest of the line;
// a comma, a slash or a repeat count without value ("3*") leaves the field as
// it was. A line read takes one whole line as typed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text_io/console.h"
#include "text_io/fixed_text.h"
#include "text_io/status.h"

namespace vtcollect {

// `what` names the answer in the diagnostic, e.g. "the initial temperature".
status read_real(console& c, float& field, std::string_view what);
status read_integer(console& c, std::int32_t& field, std::string_view what);
status read_text(console& c, std::string& value, bool& assigned, std::string_view what);

template <std::size_t N>
status read_text(console& c, fixed_text<N>& field, std::string_view what) {
  std::string value;
  bool assigned = false;
  RETURN_IF_ERROR(read_text(c, value, assigned, what));
  if (assigned) field.assign(value);
  return status::ok();
}

// Takes the next input line as typed, without its line end.
status read_line(console& c, std::string& line, std::string_view what);

// Takes the next input line into the field: its first N characters exactly
// as typed, blanks after a shorter line.
template <std::size_t N>
status read_line(console& c, fixed_text<N>& field, std::string_view what) {
  std::string line;
  RETURN_IF_ERROR(read_line(c, line, what));
  field.assign(line);
  return status::ok();
}

}  // namespace vtcollect
