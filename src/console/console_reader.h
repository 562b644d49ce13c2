// Reading answers from the console. A free-form read takes one value from a
// new input line (blank lines are skipped) and discards the rest of the line;
// a comma, a slash or a repeat count without value ("3*") leaves the field as
// it was. A line read takes one whole line as typed.
//
// The reader only reads: it returns what it read and the slips it noticed
// (answer_rules.h), in the order met; the question loop judges them. The
// reading policy says whether blank lines are skipped, whether a quoted text
// may go on over lines, and whether nothing may follow the last answer. The
// slips it notices: a blank line where blank lines are not skipped, an
// answer that gives no value, a quoted text that does not end on its line
// where it may not run on, a second value after the first, a UTF-8 mark,
// and an answer that cannot be read. What may follow a value: blanks, one
// comma, then a slash (which ends the answer, as the reading itself stops
// there) or a comment, "!" after a blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/answer_rules.h"
#include "console/console.h"
#include "status/status.h"
#include "text/fixed_text.h"

namespace vtcollect {

struct read_outcome {
  // Not ok: the run ends (the input ended or could not be read).
  status error = status::ok();
  std::vector<noticed> slips;
  // A value was stored; else the field keeps what it held.
  bool assigned = false;
};

// `q` names the answer in the messages and says what it accepts.
read_outcome read_real(console& c, const question& q, float& field);
read_outcome read_integer(console& c, const question& q, std::int32_t& field);
read_outcome read_text(console& c, const question& q, std::string& value);
// One of a few answers (y or n, a menu choice): a text read as above, but
// two words are no label, so no hint to put them in quotes.
read_outcome read_choice(console& c, const question& q, fixed_text<8>& field);
// Takes the next input line as typed, without its line end.
read_outcome read_line(console& c, const question& q, std::string& line);
// The answer syntax, for what else reads a typed line (the review).
// The index of the quote that closes a quoted text whose characters start
// at line[from]: two quotes in a row stand for one and close nothing; npos
// when the line ends first.
std::size_t closing_quote(std::string_view line, std::size_t from, char quote);
// The end of an unquoted item that starts at line[column]: the next blank,
// comma or slash, or the line's end.
std::size_t item_end(std::string_view line, std::size_t column);
// The first value of a line as typed, without the blanks before it and what
// may follow it (a comma, a slash, a comment): a quoted text with its
// quotes (to the line's end when it does not close there), else an item.
std::string_view value_typed(std::string_view line);

// After the last question, where the policy checks that nothing follows.
read_outcome read_end(console& c);
extern const question after_the_last_question;

}  // namespace vtcollect
