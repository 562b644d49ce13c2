#include "text_io/console_reader.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace vtcollect {
namespace {

enum class kind { real, integer, text };

bool is_separator(char ch) { return ch == ' ' || ch == '\t' || ch == ',' || ch == '/'; }
bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
bool is_sign(char ch) { return ch == '+' || ch == '-'; }
bool is_quote(char ch) { return ch == '\'' || ch == '"'; }

std::string while_reading(std::string_view what) { return "  while reading " + std::string(what); }

status end_of_input(const console& c, std::string_view what) {
  return status::error(exit_status::end_of_input,
                       {"An endfile record was detected in a READ statement (unit=5).",
                        "  after input line " + std::to_string(c.line_number()),
                        while_reading(what)});
}

std::string position(const console& c, std::size_t column) {
  return "  at character " + std::to_string(column + 1) + " of input line " +
         std::to_string(c.line_number());
}

status invalid_character(const console& c, char ch, std::size_t column, std::string_view what) {
  // The character is shown exactly as typed.
  return status::error(exit_status::invalid_character,
                       {"Invalid decimal character " + std::string(1, ch) +
                            " was detected (unit=5).",
                        position(c, column), while_reading(what)});
}

status quoted_number(const console& c, std::size_t column, std::string_view what) {
  return status::error(exit_status::invalid_character,
                       {"A quoted text was given where a number is read (unit=5).",
                        position(c, column), while_reading(what)});
}

status missing_count(const console& c, std::size_t column, std::string_view what) {
  return status::error(exit_status::out_of_range,
                       {"An asterisk without a repeat count was detected (unit=5).",
                        position(c, column), while_reading(what)});
}

status out_of_range(const console& c, std::string_view type, std::size_t column,
                    std::string_view what) {
  return status::error(exit_status::out_of_range,
                       {"A value out of the range of " + std::string(type) +
                            " was detected (unit=5).",
                        position(c, column), while_reading(what)});
}

// One answer as found on the console: nothing (a null value) or the
// characters of the value, with where they start for the diagnostics.
struct raw_value {
  bool null = true;
  bool quoted = false;
  std::string chars;
  std::size_t column = 0;
};

// Reads a quoted text that starts at line[column]; it may go on over further
// lines, and two quotes in a row stand for one.
status read_quoted(console& c, std::string& line, std::size_t column, std::string_view what,
                   std::string& out) {
  const char quote = line[column];
  std::size_t i = column + 1;
  for (;;) {
    if (i >= line.size()) {
      if (!c.next_line(line)) return end_of_input(c, what);
      i = 0;
      continue;
    }
    if (line[i] == quote) {
      if (i + 1 < line.size() && line[i + 1] == quote) {
        out += quote;
        i += 2;
        continue;
      }
      return status::ok();
    }
    out += line[i++];
  }
}

// Takes the value that starts at line[column] (a quoted text or an item up to
// the next separator), or a null value at a separator or the line end.
status take_value(console& c, std::string& line, std::size_t column, kind k,
                  std::string_view what, raw_value& value) {
  value.column = column;
  if (column >= line.size() || is_separator(line[column])) return status::ok();
  if (is_quote(line[column])) {
    if (k != kind::text) return quoted_number(c, column, what);
    value.null = false;
    value.quoted = true;
    return read_quoted(c, line, column, what, value.chars);
  }
  std::size_t end = column;
  while (end < line.size() && !is_separator(line[end])) ++end;
  value.null = false;
  value.chars = line.substr(column, end - column);
  return status::ok();
}

status read_value(console& c, kind k, std::string_view what, raw_value& value) {
  std::string line;
  std::size_t i = 0;
  for (;;) {  // blank and empty lines are no answer
    if (!c.next_line(line)) return end_of_input(c, what);
    i = line.find_first_not_of(" \t");
    if (i != std::string::npos) break;
  }
  if (line[i] == ',' || line[i] == '/') return status::ok();

  // Repeat form: a count, an asterisk and the value ("2*300"); the count is
  // of no further use, each read taking one value.
  std::size_t digits_end = i;
  while (digits_end < line.size() && is_digit(line[digits_end])) ++digits_end;
  if (digits_end > i && digits_end < line.size() && line[digits_end] == '*') {
    return take_value(c, line, digits_end + 1, k, what, value);
  }
  if (line[i] == '*' && k != kind::text) return missing_count(c, i, what);
  return take_value(c, line, i, k, what, value);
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

status read_real(console& c, float& field, std::string_view what) {
  raw_value value;
  RETURN_IF_ERROR(read_value(c, kind::real, what, value));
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
    return invalid_character(c, item[*bad], value.column + *bad, what);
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
  if (std::isinf(result)) return out_of_range(c, "a real", value.column, what);
  field = result;
  return status::ok();
}

status read_integer(console& c, std::int32_t& field, std::string_view what) {
  raw_value value;
  RETURN_IF_ERROR(read_value(c, kind::integer, what, value));
  if (value.null) return status::ok();
  std::string_view item = value.chars;

  std::size_t i = is_sign(item[0]) ? 1 : 0;
  if (i == item.size()) return invalid_character(c, item[0], value.column, what);
  std::int64_t magnitude = 0;
  bool too_large = false;
  for (; i < item.size(); ++i) {
    if (!is_digit(item[i])) return invalid_character(c, item[i], value.column + i, what);
    magnitude = magnitude * 10 + (item[i] - '0');
    if (magnitude > std::int64_t{1} << 31) {
      too_large = true;
      magnitude = std::int64_t{1} << 31;  // keeps the sum bounded; the value is rejected
    }
  }
  const std::int64_t v = item[0] == '-' ? -magnitude : magnitude;
  if (too_large || v > std::numeric_limits<std::int32_t>::max()) {
    return out_of_range(c, "an integer", value.column, what);
  }
  field = static_cast<std::int32_t>(v);
  return status::ok();
}

status read_text(console& c, std::string& text, bool& assigned, std::string_view what) {
  raw_value value;
  RETURN_IF_ERROR(read_value(c, kind::text, what, value));
  assigned = !value.null;
  text = std::move(value.chars);
  return status::ok();
}

status read_line(console& c, std::string& line, std::string_view what) {
  if (!c.next_line(line)) return end_of_input(c, what);
  return status::ok();
}

}  // namespace vtcollect
