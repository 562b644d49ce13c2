// Input no operator means to type, but a file piped in may hold: lines of a
// megabyte, NUL bytes and other control characters. The reading rules apply
// to the bytes as they are, whatever their number or value: nothing crashes,
// a character not allowed in a number is reported as typed, and texts keep
// every byte they were given.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "../expected_files.h"
#include "../support.h"
#include "harness.h"
#include "reference_runs.h"

namespace hostile_input_test {
namespace {

using namespace std::string_literals;

using e2e::q;

constexpr std::size_t megabyte = 1 << 20;

// Omega scans with denzoindex and processing, the answer to `question`
// replaced by `bytes`: the questions asked stay those of the set.
std::string input_with(q question, const std::string& bytes) {
  return e2e::answers(e2e::omega_run.lines_with(question, {bytes}));
}

using test_support::first_record;
using test_support::invalid_character_diagnostic;
using test_support::record_at;

const e2e::run_result& reference() {
  static const e2e::run_result r = e2e::run_vtcollect(input_with(q::label, "Si-cubic"));
  return r;
}

std::string repeated(std::string_view unit, std::size_t total) {
  std::string s;
  s.reserve(total);
  while (s.size() < total) s += unit;
  return s;
}

// Answers of a megabyte that still mean what their leading characters say:
// the run is the same as with the plain answers.
TEST(LongLines, NumbersWithAMegabyteOfDigitsReadAsTheirValue) {
  ASSERT_EQ(reference().exit_code, 0);
  struct long_answer {
    const char* what;
    q at;
    std::string bytes;
  };
  const long_answer cases[] = {
      {"leading zeros in a real", q::t_initial, std::string(megabyte, '0') + "100"},
      {"trailing fraction zeros", q::t_initial, "100." + std::string(megabyte, '0')},
      {"leading zeros in an integer", q::scan_type, std::string(megabyte, '0') + "1"},
      {"a megabyte of blanks after the value", q::distance, "40" + std::string(megabyte, ' ')},
      {"a megabyte of empty lines before the value", q::t_initial,
       std::string(megabyte, '\n') + "100"},
  };
  for (const long_answer& c : cases) {
    SCOPED_TRACE(c.what);
    const e2e::run_result r = e2e::run_vtcollect(input_with(c.at, c.bytes));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.files, reference().files);
  }
}

TEST(LongLines, NumbersWithAMegabyteThatCannotBeRead) {
  {
    SCOPED_TRACE("beyond the range of a real");
    const e2e::run_result r =
        e2e::run_vtcollect(input_with(q::t_initial, "1" + std::string(megabyte, '0')));
    EXPECT_EQ(r.exit_code, 8);
    EXPECT_TRUE(r.files.empty());
  }
  {
    SCOPED_TRACE("beyond the range of an integer");
    const e2e::run_result r =
        e2e::run_vtcollect(input_with(q::scan_type, "1" + std::string(megabyte, '0')));
    EXPECT_EQ(r.exit_code, 8);
    EXPECT_TRUE(r.files.empty());
  }
  {
    SCOPED_TRACE("a letter after a megabyte of digits");
    const e2e::run_result r =
        e2e::run_vtcollect(input_with(q::t_initial, std::string(megabyte, '1') + "x"));
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(first_record(r.err), invalid_character_diagnostic('x'));
    EXPECT_TRUE(r.files.empty());
  }
}

TEST(LongLines, MegabyteLabelKeepsItsFirst64Characters) {
  const std::string label_line = repeated("0123456789abcdef", megabyte);
  const e2e::run_result r = e2e::run_vtcollect(input_with(q::label, label_line));
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(record_at(r.files.at("TK_input"), tk_input::label),
            tk_input::record(tk_input::label, "0123456789abcdef"));
  const std::string first_64 = label_line.substr(0, 64);
  EXPECT_NE(
      r.files.at("manip.kccd").find("echo ' >>>>> EXPERIMENT LABEL:    " + first_64 + "'\r\n"),
      std::string::npos);
  EXPECT_EQ(first_record(r.files.at("TK_HTML.buf")), "! TITLE: " + first_64);
}

TEST(LongLines, MegabyteQuotedLabelOverManyLines) {
  // Blanks and line breaks inside the quotes: the text runs on to the quote.
  const std::string text = repeated("ab c\n", megabyte);
  const e2e::run_result r = e2e::run_vtcollect(input_with(q::label, "'" + text + "'"));
  ASSERT_EQ(r.exit_code, 0);
  // The line breaks are not part of the text.
  EXPECT_EQ(record_at(r.files.at("TK_input"), tk_input::label),
            tk_input::record(tk_input::label, "ab cab cab cab c"));
}

TEST(LongLines, MegabyteSpaceGroupKeepsItsFirst16Characters) {
  const e2e::run_result r =
      e2e::run_vtcollect(input_with(q::space_group, "P 21/c" + std::string(megabyte, 'x')));
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(record_at(r.files.at("TK_input"), tk_input::space_group),
            tk_input::record(tk_input::space_group, "P 21/cxxxxxxxxxx"));
  EXPECT_NE(r.files.at("manip.kccd").find("spacegroup='P 21/cxxxxxxxxxx' merge"),
            std::string::npos);
}

// A character that no number may hold is reported exactly as typed, whatever
// its code, with the status of an invalid character.
TEST(ControlCharacters, InNumbersAreInvalidCharactersShownAsTyped) {
  struct bad_number {
    q at;
    std::string bytes;
    char shown;
  };
  const bad_number cases[] = {
      {q::t_initial,
       "1\0"s
       "00",
       '\0'},
      {q::t_initial, "\x01", '\x01'},
      {q::distance, "4\x1b[0m", '\x1b'},
      {q::distance, "\x7f", '\x7f'},
      {q::t_initial, "1e\x02", '\x02'},
      {q::scan_type, "\0"s, '\0'},
      {q::scan_type, "1\x0c", '\x0c'},
      {q::t_initial, "\xff", '\xff'},
      {q::distance, "40\r5", '\r'},
  };
  for (const bad_number& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const e2e::run_result r = e2e::run_vtcollect(input_with(c.at, c.bytes));
    EXPECT_EQ(r.exit_code, 4);
    // The line runs to the first CR LF: a CR typed in the answer is shown
    // as typed within it.
    EXPECT_EQ(first_record(r.err), invalid_character_diagnostic(c.shown));
    EXPECT_TRUE(r.files.empty());
  }
}

// Only blank, tab, comma and slash end an unquoted text; every other byte is
// kept as typed. The CR of a CR LF line end is not part of the line.
TEST(ControlCharacters, LabelKeptAsTyped) {
  struct label_case {
    std::string typed;
    std::string kept;  // blanks fill it to 16 characters in the record
  };
  const label_case cases[] = {
      {"a\x01\x07\x1b[0m\x7f\x1az", "a\x01\x07\x1b[0m\x7f\x1az"},
      {"\0\0NUL\0"s, "\0\0NUL\0"s},
      {"ab\rcd\x0b\x0c", "ab\rcd\x0b\x0c"},
      {"\xff\xfe\x80label-with-high-bytes", "\xff\xfe\x80label-with-hi"},
      {"trailing-cr\r", "trailing-cr"},
      {"tab\tends-it", "tab"},
      {"'quoted\0\t\x01'"s, "quoted\0\t\x01"s},
  };
  for (const label_case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    const e2e::run_result r = e2e::run_vtcollect(input_with(q::label, c.typed));
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(record_at(r.files.at("TK_input"), tk_input::label),
              tk_input::record(tk_input::label, c.kept));
  }
}

// The space-group line is taken as typed, then quoted for the shell.
TEST(ControlCharacters, SpaceGroupKeptAsTyped) {
  const std::string typed = "P\x01 2\0\x1b'1"s;
  const e2e::run_result r = e2e::run_vtcollect(input_with(q::space_group, typed));
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(record_at(r.files.at("TK_input"), tk_input::space_group),
            tk_input::record(tk_input::space_group, typed));
  EXPECT_NE(r.files.at("manip.kccd").find("spacegroup='P\x01 2\0\x1b'\\''1' merge"s),
            std::string::npos);
}

// A control character is not y, Y, 0 or 2: the questions take it as no and
// the menu as method 1.
TEST(ControlCharacters, AsYesNoAndMenuAnswers) {
  // Taken as no, the continue answer leaves the space group's line over.
  std::vector<std::string> lines = e2e::omega_run.lines();
  for (q choice : {q::shutdown, q::execute, q::cell_method, q::continue_process}) {
    lines.at(e2e::omega_run.line_of(choice) - 1) = "\0\x01"s;
  }
  const e2e::run_result r = e2e::run_vtcollect(e2e::answers(lines));
  ASSERT_EQ(r.exit_code, 0);
  const std::string& record_file = r.files.at("TK_input");
  for (const auto& [answer, kept] : {std::pair{tk_input::shutdown, "n"},
                                     std::pair{tk_input::execute, "n"},
                                     std::pair{tk_input::cell_method, "1"},
                                     std::pair{tk_input::continue_process, "n"}}) {
    EXPECT_EQ(record_at(record_file, answer), tk_input::record(answer, kept));
  }
}

}  // namespace
}  // namespace hostile_input_test
