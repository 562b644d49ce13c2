// Reading answers from the console. A free-form read takes one value from a
// new input line (blank lines are skipped) and discards the rest of the line;
// a comma, a slash or a repeat count without value ("3*") leaves the field as
// it was. A line read takes one whole line as typed.
//
// A plain reading takes every answer as it always did and notes the slips
// of answer_rules.h that took an answer otherwise than typed. In batch mode
// (console::batch) and in the guided dialogue the slips are judged instead:
// a blank line (batch only), an answer that gives no value, a quoted text
// that does not end on its line, a second value after the first, and an
// answer that cannot be read. What may follow a value: blanks, one comma,
// then a slash (which ends the answer, as the reading itself stops there)
// or a comment, "!" after a blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/answer_rules.h"
#include "console/console.h"
#include "text/fixed_text.h"
#include "status/status.h"

namespace vtcollect {

// `what` names the answer in the diagnostic, e.g. "the initial temperature";
// `accepted` says in a batch refusal what it may be ("a number from 90 to 370").
status read_real(console& c, float& field, std::string_view what,
                 std::string_view accepted = "a number");
status read_integer(console& c, std::int32_t& field, std::string_view what,
                    std::string_view accepted = "a whole number");
status read_text(console& c, std::string& value, bool& assigned, std::string_view what,
                 std::string_view accepted = "one text, in quotes when it holds blanks");

// One of a few answers (y or n, a menu choice): a text read as above, but
// two words are no label, so no hint to put them in quotes.
status read_choice(console& c, fixed_text<8>& field, std::string_view what,
                   std::string_view accepted);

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

// Batch mode: after the last question nothing may follow in the input.
status expect_end_of_input(console& c);

}  // namespace vtcollect
