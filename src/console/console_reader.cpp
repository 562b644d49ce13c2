#include "console/console_reader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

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
  if (c.batch()) {
    const std::string where = c.line_number() == 0
                                  ? "the input is empty"
                                  : "the input ends after line " + std::to_string(c.line_number());
    return status::error(exit_status::batch_refused,
                         {"vtcollect: --batch: " + where + ", with no answer for " +
                          std::string(q.what) + "; accepted: " + std::string(q.accepted) + "."});
  }
  return status::error(exit_status::end_of_input,
                       {"An endfile record was detected in a READ statement (unit=5).",
                        "  after input line " + std::to_string(c.line_number()),
                        while_reading(q.what)});
}

// An answer that cannot be read: judged in batch mode and at a terminal; a
// plain reading ends the run with the diagnostic `plain`.
status unreadable(console& c, const question& q, slip kind, status plain) {
  if (c.how_read() == reading::plain) return plain;
  return judge(c, q, kind);
}

std::string position(const console& c, std::size_t column) {
  return "  at character " + std::to_string(column + 1) + " of input line " +
         std::to_string(c.line_number());
}

status invalid_character(console& c, kind k, char ch, std::size_t column, const question& q) {
  // The character is shown exactly as typed.
  return unreadable(c, q, k == kind::integer ? slip::not_a_whole_number : slip::not_a_number,
                    status::error(exit_status::invalid_character,
                                  {"Invalid decimal character " + std::string(1, ch) +
                                       " was detected (unit=5).",
                                   position(c, column), while_reading(q.what)}));
}

status quoted_number(console& c, std::size_t column, const question& q) {
  return unreadable(c, q, slip::quoted_number,
                    status::error(exit_status::invalid_character,
                                  {"A quoted text was given where a number is read (unit=5).",
                                   position(c, column), while_reading(q.what)}));
}

status missing_count(console& c, std::size_t column, const question& q) {
  return unreadable(c, q, slip::missing_count,
                    status::error(exit_status::out_of_range,
                                  {"An asterisk without a repeat count was detected (unit=5).",
                                   position(c, column), while_reading(q.what)}));
}

status out_of_range(console& c, std::string_view type, std::size_t column, const question& q) {
  return unreadable(c, q, type == "a real" ? slip::beyond_real : slip::beyond_integer,
                    status::error(exit_status::out_of_range,
                                  {"A value out of the range of " + std::string(type) +
                                       " was detected (unit=5).",
                                   position(c, column), while_reading(q.what)}));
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
// lines, and two quotes in a row stand for one.
status read_quoted(console& c, std::string& line, std::size_t column, const question& q,
                   raw_value& value) {
  const char quote = line[column];
  std::size_t i = column + 1;
  std::string& out = value.chars;
  // A text over many lines keeps no more than a line would: every field is
  // far shorter, and memory stays bounded however long the text runs on.
  auto keep = [&out](char ch) {
    if (out.size() < console::max_line_length) out += ch;
  };
  // Where the text opened, for the warning when it runs on.
  const std::int64_t first_line = c.line_number();
  const std::string first_typed = line;
  for (;;) {
    if (i >= line.size()) {
      // An answer must not take the lines of the answers after it, unless
      // the plain reading, which always did.
      if (c.how_read() != reading::plain) return judge(c, q, slip::open_quote);
      if (!c.next_line(line)) return end_of_input(c, q);
      i = 0;
      continue;
    }
    if (line[i] == quote) {
      if (i + 1 < line.size() && line[i + 1] == quote) {
        keep(quote);
        i += 2;
        continue;
      }
      value.end = i + 1;
      if (c.line_number() != first_line) {
        c.note_slip(warning_text(first_line, q, first_typed, slip::open_quote,
                                 "\"" + shown_text(out) + "\""));
      }
      return status::ok();
    }
    keep(line[i++]);
  }
}

// Takes the value that starts at line[column] (a quoted text or an item up to
// the next separator), or a null value at a separator or the line end.
status take_value(console& c, std::string& line, std::size_t column, kind k, const question& q,
                  raw_value& value) {
  value.column = column;
  value.end = column;
  if (column >= line.size() || is_separator(line[column])) return status::ok();
  if (is_quote(line[column])) {
    if (!is_text(k)) return quoted_number(c, column, q);
    value.null = false;
    value.quoted = true;
    return read_quoted(c, line, column, q, value);
  }
  std::size_t end = column;
  while (end < line.size() && !is_separator(line[end])) ++end;
  value.null = false;
  value.chars = line.substr(column, end - column);
  value.end = end;
  return status::ok();
}

status take_answer(console& c, std::string& line, std::size_t i, kind k, const question& q,
                   raw_value& value) {
  if (line[i] == ',' || line[i] == '/') return status::ok();
  // Repeat form: a count, an asterisk and the value ("2*300"); the count is
  // of no further use, each read taking one value.
  std::size_t digits_end = i;
  while (digits_end < line.size() && is_digit(line[digits_end])) ++digits_end;
  if (digits_end > i && digits_end < line.size() && line[digits_end] == '*') {
    return take_value(c, line, digits_end + 1, k, q, value);
  }
  if (line[i] == '*' && !is_text(k)) return missing_count(c, i, q);
  return take_value(c, line, i, k, q, value);
}

// The first line of a file saved by Notepad as "UTF-8" starts with a mark
// that the reading takes as part of the answer (--batch skips it).
status marked(console& c, const question& q, std::string_view line) {
  if (c.line_number() != 1 || !line.starts_with(utf8_mark)) return status::ok();
  return judge(c, q, slip::byte_order_mark);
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

status read_value(console& c, kind k, const question& q, raw_value& value) {
  std::string line;
  std::size_t i = 0;
  for (;;) {  // blank and empty lines are no answer
    if (!c.next_line(line)) return end_of_input(c, q);
    i = line.find_first_not_of(" \t");
    if (i != std::string::npos) break;
    // In a file a blank line is most often an answer left out, after which
    // every answer would land one question early.
    if (c.batch()) return judge(c, q, slip::blank_line);
  }
  RETURN_IF_ERROR(marked(c, q, line));
  RETURN_IF_ERROR(take_answer(c, line, i, k, q, value));
  if (value.null) return judge(c, q, slip::no_value);
  if (!only_the_value(line, value.end)) {
    return judge(c, q, second_value_slip(line, value, k), taken_value(value, k));
  }
  return status::ok();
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

status read_real(console& c, float& field, std::string_view what, std::string_view accepted) {
  const question q{what, accepted};
  raw_value value;
  RETURN_IF_ERROR(read_value(c, kind::real, q, value));
  if (value.null) return status::ok();
  std::string_view item = value.chars;

  const bool negative = item[0] == '-';
  std::string_view unsigned_item = is_sign(item[0]) ? item.substr(1) : item;
  if (equals_ignoring_case(unsigned_item, "INF")) {
    field = negative ? -std::numeric_limits<float>::infinity()
                     : std::numeric_limits<float>::infinity();
    return status::ok();
  }
  if (equals_ignoring_case(unsigned_item, "NAN")) {
    field = std::numeric_limits<float>::quiet_NaN();
    return status::ok();
  }
  if (auto bad = bad_real_character(item)) {
    return invalid_character(c, kind::real, item[*bad], value.column + *bad, q);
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
  if (std::isinf(result)) return out_of_range(c, "a real", value.column, q);
  field = result;
  return status::ok();
}

status read_integer(console& c, std::int32_t& field, std::string_view what,
                    std::string_view accepted) {
  const question q{what, accepted};
  raw_value value;
  RETURN_IF_ERROR(read_value(c, kind::integer, q, value));
  if (value.null) return status::ok();
  std::string_view item = value.chars;

  std::size_t i = is_sign(item[0]) ? 1 : 0;
  if (i == item.size()) return invalid_character(c, kind::integer, item[0], value.column, q);
  std::int64_t magnitude = 0;
  bool too_large = false;
  for (; i < item.size(); ++i) {
    if (!is_digit(item[i])) {
      return invalid_character(c, kind::integer, item[i], value.column + i, q);
    }
    magnitude = magnitude * 10 + (item[i] - '0');
    if (magnitude > std::int64_t{1} << 31) {
      too_large = true;
      magnitude = std::int64_t{1} << 31;  // keeps the sum bounded; the value is rejected
    }
  }
  const std::int64_t v = item[0] == '-' ? -magnitude : magnitude;
  if (too_large || v > std::numeric_limits<std::int32_t>::max()) {
    return out_of_range(c, "an integer", value.column, q);
  }
  field = static_cast<std::int32_t>(v);
  return status::ok();
}

status read_text(console& c, std::string& text, bool& assigned, std::string_view what,
                 std::string_view accepted) {
  raw_value value;
  RETURN_IF_ERROR(read_value(c, kind::text, question{what, accepted}, value));
  assigned = !value.null;
  text = std::move(value.chars);
  return status::ok();
}

status read_choice(console& c, fixed_text<8>& field, std::string_view what,
                   std::string_view accepted) {
  raw_value value;
  RETURN_IF_ERROR(read_value(c, kind::choice, question{what, accepted}, value));
  if (!value.null) field.assign(value.chars);
  return status::ok();
}

status read_line(console& c, std::string& line, std::string_view what, std::string_view accepted) {
  const question q{what, accepted};
  if (!c.next_line(line)) return end_of_input(c, q);
  return marked(c, q, line);
}

status expect_end_of_input(console& c) {
  std::string line;
  if (!c.next_line(line)) return status::ok();
  return judge(c, question{"after the last question", "the end of the input"}, slip::left_over);
}

}  // namespace vtcollect
