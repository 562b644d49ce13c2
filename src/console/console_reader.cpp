#include "console/console_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "console/answer_encoding.h"
#include "text/shown_text.h"

namespace vtcollect {
namespace {

// A choice is a text of one of a few answers: no label, so no quotes hint.
enum class kind { real, integer, text, choice };

bool is_text(kind k) { return k == kind::text || k == kind::choice; }

bool is_separator(char ch) { return ch == ' ' || ch == '\t' || ch == ',' || ch == '/'; }
bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }
bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
bool is_sign(char ch) { return ch == '+' || ch == '-'; }
bool is_quote(char ch) { return ch == '\'' || ch == '"'; }

std::string while_reading(std::string_view what) { return "  while reading " + std::string(what); }

// What one read found: the slips in the order met, and the end of the run.
using outcome = read_outcome;

// No line came: a failure of the console input, or the end of the input.
status end_of_input(const console& c, const question& q) {
  switch (c.failure()) {
    case console::input_failure::line_too_long:
      return status::error(exit_status::out_of_range,
                           {"An input line longer than " +
                                std::to_string(console::max_line_length) +
                                " characters was detected (unit=5).",
                            "  at input line " + std::to_string(c.line_number() + 1),
                            while_reading(q.what)});
    case console::input_failure::read_error:
      return status::error(exit_status::file_error,
                           {"vtcollect: cannot read standard input: " +
                                std::string(std::strerror(c.read_error())),
                            "  after input line " + std::to_string(c.line_number()),
                            while_reading(q.what)});
    case console::input_failure::none:
      break;
  }
  return input_ended(c, q);
}

std::string position(const console& c, std::size_t column) {
  return "  at character " + std::to_string(column + 1) + " of input line " +
         std::to_string(c.line_number());
}

// An answer that cannot be read, at `column` of the last line: a plain
// reading ends the run with the diagnostic of its rule. `character` is the
// one at fault, shown exactly as typed.
void unreadable(const console& c, slip kind, std::size_t column, const question& q,
                outcome& out, std::string_view character = {}) {
  noticed n = in_last_line(c, kind);
  n.plain_end = unreadable_end(kind, character, position(c, column), q);
  out.slips.push_back(std::move(n));
}

// One answer as found on the console: nothing (a null value) or the
// characters of the value, with where they start for the diagnostics.
struct raw_value {
  bool null = true;
  bool quoted = false;
  std::string chars;
  std::size_t column = 0;
  std::size_t end = 0;  // just after the value (after a closing quote)
};

// Reads a quoted text that starts at line[column]; it may go on over further
// lines, and two quotes in a row stand for one. False when the read ends
// without a value (the text runs on where it may not, or the input ends).
bool read_quoted(console& c, std::string& line, std::size_t column, const question& q,
                 raw_value& value, outcome& out) {
  const char quote = line[column];
  std::size_t i = column + 1;
  std::string& text = value.chars;
  // A text over many lines keeps no more than a line would: every field is
  // far shorter, and memory stays bounded however long the text runs on.
  auto keep = [&text](char ch) {
    if (text.size() < console::max_line_length) text += ch;
  };
  // Where the text opened, for the warning when it runs on.
  noticed ran_on = in_last_line(c, slip::open_quote);
  for (;;) {
    const std::size_t close = closing_quote(line, i, quote);
    // Before the closing quote every quote is one of a doubled pair.
    for (const std::size_t stop = std::min(close, line.size()); i < stop; ++i) {
      keep(line[i]);
      if (line[i] == quote) ++i;
    }
    if (close != std::string::npos) {
      value.end = close + 1;
      if (c.line_number() != ran_on.line) {
        ran_on.value = "\"" + shown_text(text) + "\"";
        out.slips.push_back(std::move(ran_on));
      }
      return true;
    }
    // An answer must not take the lines of the answers after it, unless
    // the reading allows it, as the plain one always did.
    if (!policy_of(c.how_read()).quotes_run_on) {
      out.slips.push_back(std::move(ran_on));
      return false;
    }
    if (!c.next_line(line)) {
      out.error = end_of_input(c, q);
      return false;
    }
    i = 0;
  }
}

// Takes the value that starts at line[column] (a quoted text or an item up to
// the next separator), or a null value at a separator or the line end. False
// when the read ends without a value.
bool take_value(console& c, std::string& line, std::size_t column, kind k, const question& q,
                raw_value& value, outcome& out) {
  value.column = column;
  value.end = column;
  if (column >= line.size() || is_separator(line[column])) return true;
  if (is_quote(line[column])) {
    if (!is_text(k)) {
      unreadable(c, slip::quoted_number, column, q, out);
      return false;
    }
    value.null = false;
    value.quoted = true;
    return read_quoted(c, line, column, q, value, out);
  }
  const std::size_t end = item_end(line, column);
  value.null = false;
  value.chars = line.substr(column, end - column);
  value.end = end;
  return true;
}

bool take_answer(console& c, std::string& line, std::size_t i, kind k, const question& q,
                 raw_value& value, outcome& out) {
  if (line[i] == ',' || line[i] == '/') return true;
  // Repeat form: a count, an asterisk and the value ("2*300"); the count is
  // of no further use, each read taking one value.
  std::size_t digits_end = i;
  while (digits_end < line.size() && is_digit(line[digits_end])) ++digits_end;
  if (digits_end > i && digits_end < line.size() && line[digits_end] == '*') {
    return take_value(c, line, digits_end + 1, k, q, value, out);
  }
  if (line[i] == '*' && !is_text(k)) {
    unreadable(c, slip::missing_count, i, q, out);
    return false;
  }
  return take_value(c, line, i, k, q, value, out);
}

// The first line of a file saved by Notepad as "UTF-8" starts with a mark
// that the reading takes as part of the answer (--batch skips it).
void marked(const console& c, std::string_view line, outcome& out) {
  if (c.line_number() == 1 && line.starts_with(utf8_mark)) {
    out.slips.push_back(in_last_line(c, slip::byte_order_mark));
  }
}

// What may follow the value without a second one: blanks, one comma, and
// then nothing, a slash (where the reading stops anyway) or a comment: "!"
// after a blank.
bool only_the_value(std::string_view line, std::size_t end) {
  std::size_t i = end;
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i < line.size() && line[i] == ',') ++i;
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i == line.size() || line[i] == '/') return true;
  return line[i] == '!' && is_blank(line[i - 1]);
}

// The slip of a line that holds more than its value, with the likely cause
// where the text shows one: 2,5 for 2.5; Si crystal unquoted.
slip second_value_slip(std::string_view line, const raw_value& value, kind k) {
  const std::string_view item = value.chars;
  const bool whole = !item.empty() &&
                     item.find_first_not_of("0123456789", is_sign(item[0]) ? 1 : 0) ==
                         std::string_view::npos;
  if (k == kind::real && !value.quoted && whole && line[value.end] == ',' &&
      value.end + 1 < line.size() && is_digit(line[value.end + 1])) {
    return slip::decimal_comma;
  }
  // "300 K", "40 mm", "20 s": a word after the number, as a unit is written.
  if ((k == kind::real || k == kind::integer) && is_blank(line[value.end])) {
    const std::size_t next = line.find_first_not_of(" \t", value.end);
    const unsigned char first = static_cast<unsigned char>(line[next]);
    const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    const bool degree_sign = line.substr(next, 2) == "\xC2\xB0";
    if (letter || degree_sign) return slip::unit_after_number;
  }
  if (k == kind::text && !value.quoted && is_blank(line[value.end])) {
    const std::size_t next = line.find_first_not_of(" \t", value.end);
    if (next != std::string_view::npos && !is_separator(line[next])) return slip::unquoted_blanks;
  }
  return slip::second_value;
}

// The value as the warning shows what was taken: a text in quotes.
std::string taken_value(const raw_value& value, kind k) {
  return is_text(k) ? "\"" + shown_text(value.chars) + "\"" : shown_text(value.chars);
}

// Reads one answer's value; false when there is none to convert (a null
// value, or the read ended).
bool read_value(console& c, kind k, const question& q, raw_value& value, outcome& out) {
  std::string line;
  std::size_t i = 0;
  for (;;) {  // blank and empty lines are no answer
    if (!c.next_line(line)) {
      out.error = end_of_input(c, q);
      return false;
    }
    i = line.find_first_not_of(" \t");
    if (i != std::string::npos) break;
    if (!policy_of(c.how_read()).blank_lines_skipped) {
      out.slips.push_back(in_last_line(c, slip::blank_line));
      return false;
    }
  }
  marked(c, line, out);
  if (!take_answer(c, line, i, k, q, value, out)) return false;
  if (value.null) {
    out.slips.push_back(in_last_line(c, slip::no_value));
    return false;
  }
  if (!only_the_value(line, value.end)) {
    out.slips.push_back(
        in_last_line(c, second_value_slip(line, value, k), taken_value(value, k)));
  }
  return true;
}

// Checks an item against the syntax of a real; returns the column of the
// first character that breaks it (the last one when the item stops short).
std::optional<std::size_t> bad_real_character(std::string_view s) {
  std::size_t i = 0;
  auto stop_short = [&]() -> std::optional<std::size_t> {
    return i < s.size() ? i : s.size() - 1;
  };
  if (i < s.size() && is_sign(s[i])) ++i;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return stop_short();
  if (i == s.size()) return std::nullopt;
  const char e = s[i];
  if (e == 'e' || e == 'E' || e == 'd' || e == 'D' || e == 'q' || e == 'Q') {
    ++i;
    if (i < s.size() && is_sign(s[i])) ++i;
  } else if (is_sign(e)) {
    ++i;  // an exponent written as a bare sign: 1.5-3
  } else {
    return i;
  }
  std::size_t exponent_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
  if (exponent_digits == 0 || i < s.size()) return stop_short();
  return std::nullopt;
}

bool equals_ignoring_case(std::string_view a, std::string_view upper) {
  if (a.size() != upper.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char ch = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (ch != upper[i]) return false;
  }
  return true;
}

}  // namespace

read_outcome read_real(console& c, const question& q, float& field) {
  outcome out;
  raw_value value;
  if (!read_value(c, kind::real, q, value, out)) return out;
  std::string_view item = value.chars;

  const bool negative = item[0] == '-';
  std::string_view unsigned_item = is_sign(item[0]) ? item.substr(1) : item;
  if (equals_ignoring_case(unsigned_item, "INF")) {
    field = negative ? -std::numeric_limits<float>::infinity()
                     : std::numeric_limits<float>::infinity();
    out.assigned = true;
    return out;
  }
  if (equals_ignoring_case(unsigned_item, "NAN")) {
    field = std::numeric_limits<float>::quiet_NaN();
    out.assigned = true;
    return out;
  }
  if (auto bad = bad_real_character(item)) {
    unreadable(c, slip::not_a_number, value.column + *bad, q, out, item.substr(*bad, 1));
    return out;
  }

  // Rewrite the exponent in the form strtof knows: D, Q or a bare sign -> e.
  std::string normal;
  normal.reserve(item.size() + 1);
  bool mantissa = true;
  for (std::size_t i = 0; i < item.size(); ++i) {
    const char ch = item[i];
    if (mantissa && i > 0 && (is_sign(ch) || (!is_digit(ch) && ch != '.'))) {
      mantissa = false;
      normal += 'e';
      if (is_sign(ch)) normal += ch;
      continue;
    }
    normal += ch;
  }
  const float result = std::strtof(normal.c_str(), nullptr);
  // Beyond the single-precision range is an error; values too small for it
  // become 0 or a subnormal number.
  if (std::isinf(result)) {
    unreadable(c, slip::beyond_real, value.column, q, out);
    return out;
  }
  field = result;
  out.assigned = true;
  return out;
}

read_outcome read_integer(console& c, const question& q, std::int32_t& field) {
  outcome out;
  raw_value value;
  if (!read_value(c, kind::integer, q, value, out)) return out;
  std::string_view item = value.chars;

  std::size_t i = is_sign(item[0]) ? 1 : 0;
  if (i == item.size()) {
    unreadable(c, slip::not_a_whole_number, value.column, q, out, item.substr(0, 1));
    return out;
  }
  std::int64_t magnitude = 0;
  bool too_large = false;
  for (; i < item.size(); ++i) {
    if (!is_digit(item[i])) {
      unreadable(c, slip::not_a_whole_number, value.column + i, q, out, item.substr(i, 1));
      return out;
    }
    magnitude = magnitude * 10 + (item[i] - '0');
    if (magnitude > std::int64_t{1} << 31) {
      too_large = true;
      magnitude = std::int64_t{1} << 31;  // keeps the sum bounded; the value is rejected
    }
  }
  const std::int64_t v = item[0] == '-' ? -magnitude : magnitude;
  if (too_large || v > std::numeric_limits<std::int32_t>::max()) {
    unreadable(c, slip::beyond_integer, value.column, q, out);
    return out;
  }
  field = static_cast<std::int32_t>(v);
  out.assigned = true;
  return out;
}

read_outcome read_text(console& c, const question& q, std::string& text) {
  outcome out;
  raw_value value;
  out.assigned = read_value(c, kind::text, q, value, out);
  if (out.assigned) text = std::move(value.chars);
  return out;
}

read_outcome read_choice(console& c, const question& q, fixed_text<8>& field) {
  outcome out;
  raw_value value;
  out.assigned = read_value(c, kind::choice, q, value, out);
  if (out.assigned) field.assign(value.chars);
  return out;
}

read_outcome read_line(console& c, const question& q, std::string& line) {
  outcome out;
  if (!c.next_line(line)) {
    out.error = end_of_input(c, q);
    return out;
  }
  marked(c, line, out);
  out.assigned = true;
  return out;
}

read_outcome read_end(console& c) {
  outcome out;
  std::string line;
  if (c.next_line(line)) out.slips.push_back(in_last_line(c, slip::left_over));
  return out;
}

const question after_the_last_question{"after the last question", "the end of the input"};

std::size_t closing_quote(std::string_view line, std::size_t from, char quote) {
  for (std::size_t i = from; i < line.size(); ++i) {
    if (line[i] != quote) continue;
    if (i + 1 < line.size() && line[i + 1] == quote) {
      ++i;
      continue;
    }
    return i;
  }
  return std::string_view::npos;
}

std::size_t item_end(std::string_view line, std::size_t column) {
  while (column < line.size() && !is_separator(line[column])) ++column;
  return column;
}

std::string_view value_typed(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  if (start == line.size()) return {};
  if (!is_quote(line[start])) return line.substr(start, item_end(line, start) - start);
  const std::size_t close = closing_quote(line, start + 1, line[start]);
  return line.substr(start, close == std::string_view::npos ? std::string_view::npos
                                                            : close + 1 - start);
}

}  // namespace vtcollect
