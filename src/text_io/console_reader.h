// Reading answers from the console. A free-form read takes one value from a
// new input line (blank lines are skipped) and discards the rest of the line;
// a comma, a slash or a repeat count without value ("3*") leaves the field as
// it was. A line read takes one whole line as typed.
//
// In batch mode (console::batch) an answer is held to strict rules instead,
// and anything they refuse ends the run with status batch_refused and one
// message: a blank line, an answer that gives no value, a quoted text that
// does not end on its line, anything but blanks after the value, an answer
// that cannot be read, and the end of the input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text_io/console.h"
#include "text_io/fixed_text.h"
#include "text_io/status.h"

namespace vtcollect {

// `what` names the answer in the diagnostic, e.g. "the initial temperature";
// `accepted` says in a batch refusal what it may be ("a number from 90 to 370").
status read_real(console& c, float& field, std::string_view what,
                 std::string_view accepted = "a number");
status read_integer(console& c, std::int32_t& field, std::string_view what,
                    std::string_view accepted = "a whole number");
status read_text(console& c, std::string& value, bool& assigned, std::string_view what,
                 std::string_view accepted = "one text, in quotes when it holds blanks");

template <std::size_t N>
status read_text(console& c, fixed_text<N>& field, std::string_view what,
                 std::string_view accepted = "one text, in quotes when it holds blanks") {
  std::string value;
  bool assigned = false;
  RETURN_IF_ERROR(read_text(c, value, assigned, what, accepted));
  if (assigned) field.assign(value);
  return status::ok();
}

// Takes the next input line as typed, without its line end.
status read_line(console& c, std::string& line, std::string_view what,
                 std::string_view accepted = "one line");

// Takes the next input line into the field: its first N characters exactly
// as typed, blanks after a shorter line.
template <std::size_t N>
status read_line(console& c, fixed_text<N>& field, std::string_view what) {
  std::string line;
  RETURN_IF_ERROR(read_line(c, line, what));
  field.assign(line);
  return status::ok();
}

// The refusal of a batch answer, the last input line: one message naming the
// line, the question (`what`), the line as typed, the `problem` found and
// what is `accepted`. Status batch_refused.
status refuse_answer(const console& c, std::string_view what, std::string_view problem,
                     std::string_view accepted);

// Batch mode: after the last question nothing may follow in the input.
status expect_end_of_input(console& c);

}  // namespace vtcollect
