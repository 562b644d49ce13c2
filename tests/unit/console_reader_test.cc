// Reading answers from the console: which value a typed line stores, which
// lines leave the field as it was, and how an unreadable answer or the end
// of the input ends the run.
#include "console/console_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "read_judged.h"
#include "text/fixed_text.h"
#include "../fake_console.h"
#include "../support.h"

namespace vtcollect::console_reader_test {
namespace {

// Each test scripts the typed lines into a fake console, fills a field with a known earlier
// content, runs one of the read functions and compares both the returned status and the field. The
// prefilled content matters because a null value succeeds without storing anything, and a failed
// read must not store either. The first tests read as at the console, the BatchReading ones with
// the stricter batch rules, and the last test passes lines straight to value_typed without a
// console. The constants below are the expected results and earlier contents that the tables
// share.
constexpr float inf = std::numeric_limits<float>::infinity();
// NaN compares unequal even to itself, so rows that expect it go through same_float and not
// through a plain equality.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// No row types -7 as its answer, so finding it after a read proves that nothing was stored.
constexpr float old_real = -7.0f;  // a field's content before the read
// The same role for integers: no row types 77, so a field that still holds it was not written.
constexpr std::int32_t old_integer = 77;

using test_support::invalid_character_diagnostic;
const std::string bad_dot = invalid_character_diagnostic('.');
const std::string end_of_file(test_support::end_of_input_diagnostic);

// Equality as the tables need it, stricter than == for zeros and looser for NaN. Two NaNs match
// whatever their sign, while 0 and -0 differ.
bool same_float(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // 0.0f == -0.0f is true, so without the sign comparison the row "-0" would pass even if the
  // minus sign were lost in reading.
  return a == b && std::signbit(a) == std::signbit(b);
}

// A repeat count with a value stores that value, so "2*300" gives 300, but a count with nothing
// directly after the asterisk is a null value. In "3* 5" the blank already ends the value, so the
// 5 is discarded with the line and the field keeps -7.
TEST(ReadReal, Values) {
  struct {
    const char* input;
    float expected;
  } static const cases[] = {
      {"300\n", 300.0f},
      {"300.\n", 300.0f},
      {"3e2\n", 300.0f},
      {"3.0E+02\n", 300.0f},
      {"+300\n", 300.0f},
      {"2*300\n", 300.0f},  // the repeat count has no further effect
      {"90\n", 90.0f},
      {"-.5\n", -0.5f},
      {"007.25\n", 7.25f},
      {"1.5D2\n", 150.0f},
      {"1.5d+2\n", 150.0f},
      {"1.5q2\n", 150.0f},
      {"1.5Q-1\n", 0.15f},
      {"1.5-3\n", 0.0015f},  // an exponent written as a bare sign
      {"1.5+3\n", 1500.0f},
      {"INF\n", inf},
      {"-inf\n", -inf},
      {"+Inf\n", inf},
      {"NAN\n", nan},
      {"nan\n", nan},
      {"12 34\n", 12.0f},  // the rest of the line is discarded
      {"12,34\n", 12.0f},
      {"12/34\n", 12.0f},
      {"12\t34\n", 12.0f},
      {" \t 7.5  \n", 7.5f},
      {"\n   \n\t\n42\n", 42.0f},  // blank and empty lines are no answer
      {"0.1\r\n", 0.1f},            // the CR is not part of the line
      {"95", 95.0f},                // a last line without its line break
      {"-0\n", -0.0f},
      // No value: the field keeps what it held.
      {",\n", old_real},
      {"/\n", old_real},
      {"  , 5\n", old_real},
      {"3*\n", old_real},
      {"3*,5\n", old_real},
      {"3* 5\n", old_real},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input: \"" << c.input << "\"");
    // A new console for each row keeps whatever a row leaves unread from becoming the answer of
    // the next one.
    fake_console f(c.input);
    float field = old_real;
    const status s = read_real(f.con, field, "the value");
    // The message is evaluated only when the assertion fails, so lines() is not indexed for a good
    // status, which may have no lines.
    ASSERT_TRUE(s.is_ok()) << s.lines()[0];
    // The predicate form prints both floats when they differ, which a bare EXPECT_TRUE on
    // same_float would not.
    EXPECT_PRED2(same_float, field, c.expected);
    EXPECT_EQ(f.out.str(), "");  // reading writes nothing to the console
    EXPECT_EQ(f.err.str(), "");
  }
}

// The two limits of a 32-bit integer are accepted here. The values one beyond them, 2147483648 and
// -2147483649, are refused in the ReadErrors table, so the two tests together pin the exact edge.
TEST(ReadInteger, Values) {
  struct {
    const char* input;
    std::int32_t expected;
  } static const cases[] = {
      {"3\n", 3},
      {"-5\n", -5},
      {"+7\n", 7},
      {"007\n", 7},
      {"2*3\n", 3},
      {"12 34\n", 12},
      {"\n  \n1\n", 1},
      {"2147483647\n", std::numeric_limits<std::int32_t>::max()},
      {"-2147483648\n", std::numeric_limits<std::int32_t>::min()},
      {",\n", old_integer},
      {"/\n", old_integer},
      {"3*\n", old_integer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input: \"" << c.input << "\"");
    fake_console f(c.input);
    std::int32_t field = old_integer;
    const status s = read_integer(f.con, field, "the value");
    ASSERT_TRUE(s.is_ok()) << s.lines()[0];
    EXPECT_EQ(field, c.expected);
  }
}

// A text shorter than the eight characters is filled with blanks and a longer one is cut without
// an error. In a quoted text, a doubled quote stands for one quote, and lines are joined with
// nothing between them, so 'ab, an empty line and cd' give "abcd". An empty quoted text is a real
// answer and blanks the field, unlike a null value, which keeps "old".
TEST(ReadText, Values) {
  struct {
    const char* input;
    const char* expected;  // the 8 characters of the field
  } static const cases[] = {
      {"y\n", "y       "},
      {"yes please\n", "yes     "},  // two words unquoted: the first one
      {"'y'\n", "y       "},
      {"' y'\n", " y      "},  // a quoted text keeps its leading blanks
      {"   y  \n", "y       "},
      {"\ty\n", "y       "},
      {"y,n\n", "y       "},
      {"y/n\n", "y       "},
      {"y\r\n", "y       "},
      {"''\n", "        "},
      {"\"\"\n", "        "},
      {"'it''s'\n", "it's    "},
      {"\"a\"\"b\"\n", "a\"b     "},
      {"'a\"b'\n", "a\"b     "},  // the other quote is an ordinary character
      {"'a, b/c'\n", "a, b/c  "},
      {"'ab\ncd'\n", "abcd    "},  // the line break is not part of the text
      {"'ab\n\ncd'\n", "abcd    "},
      {"'a' rest\n", "a       "},
      {"abcdefghijk\n", "abcdefgh"},
      {"'abcdefghijk'\n", "abcdefgh"},
      {"2*yes\n", "yes     "},
      {"2*'a b'\n", "a b     "},
      {"*y\n", "*y      "},  // no count before it: an ordinary character
      {"a*b\n", "a*b     "},
      {"\n \ny\n", "y       "},
      {",\n", "old     "},
      {"/\n", "old     "},
      {"3*\n", "old     "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input: \"" << c.input << "\"");
    fake_console f(c.input);
    fixed_text<8> field("old");
    const status s = read_text(f.con, field, "the answer");
    ASSERT_TRUE(s.is_ok()) << s.lines()[0];
    // view() covers the whole field with its trailing blanks, so the padding is checked along with
    // the text.
    EXPECT_EQ(field.view(), c.expected);
  }
}

// A field that was never given a text holds zero characters, not blanks, and a null value must
// leave them so. This keeps an unanswered field distinct from one answered with '', which becomes
// all blanks.
TEST(ReadText, NullValueKeepsTheInitialCodeZero) {
  for (const char* input : {",\n", "/\n"}) {
    fake_console f(input);
    fixed_text<8> field;
    ASSERT_TRUE(read_text(f.con, field, "the answer").is_ok());
    // The expected string is built with an explicit length, because a literal of zero characters
    // would convert to an empty string at its first zero.
    EXPECT_EQ(field.view(), std::string(8, '\0'));
  }
}

// Unquoted, the answer ends at the first blank and "words" is discarded with its line. The second
// read therefore starts at the quoted line and replaces all 64 characters: 9 of text and 55
// blanks.
TEST(ReadText, Label) {
  fake_console f("two words\n'two words'\n");
  fixed_text<64> label;
  ASSERT_TRUE(read_text(f.con, label, "the label").is_ok());
  EXPECT_EQ(label.trimmed(), "two");
  ASSERT_TRUE(read_text(f.con, label, "the label").is_ok());
  EXPECT_EQ(label.view(), "two words" + std::string(55, ' '));
}

// Selects which read function read_one calls, so that one table can hold the failures of all
// three.
enum class field_kind { real, integer, text };

// Reads one answer into a field of the given kind, checking that a failed
// read leaves the field as it was.
status read_one(console& con, field_kind kind) {
  // The checks inside are EXPECT and not ASSERT, since a fatal assertion returns without a value
  // and cannot stand in a function that returns a status.
  switch (kind) {
    case field_kind::real: {
      float field = old_real;
      status s = read_real(con, field, "the value");
      if (!s.is_ok()) {
        EXPECT_EQ(field, old_real);
      }
      return s;
    }
    case field_kind::integer: {
      std::int32_t field = old_integer;
      status s = read_integer(con, field, "the value");
      if (!s.is_ok()) {
        EXPECT_EQ(field, old_integer);
      }
      return s;
    }
    case field_kind::text: {
      fixed_text<8> field("old");
      status s = read_text(con, field, "the answer");
      if (!s.is_ok()) {
        // The comparison is with the padded form, because the field was already filled to eight
        // characters when it was constructed from "old".
        EXPECT_EQ(field.view(), "old     ");
      }
      return s;
    }
  }
  // Each of the three kinds returns inside the switch, so this only gives the function a result on
  // its remaining path. Every row of the table expects a failure, so an ok status from here would
  // not pass unnoticed.
  return status::ok();
}

// The status separates a character that cannot belong to the value from a well-formed value that
// does not fit: "1e3" for an integer is an invalid character, while 1e39 for a real exceeds the
// largest float, about 3.4e38. An asterisk without a count is also out_of_range. Blank lines are
// skipped in search of an answer, and an unclosed quote reads on over further lines, so both
// finish as end_of_input.
TEST(ReadErrors, ExitStatusAndFirstLine) {
  const std::string quoted_where_a_number_is =
      "A quoted text was given where a number is read (unit=5).";
  const std::string no_count = "An asterisk without a repeat count was detected (unit=5).";
  const std::string beyond_a_real = "A value out of the range of a real was detected (unit=5).";
  const std::string beyond_an_integer =
      "A value out of the range of an integer was detected (unit=5).";
  struct {
    const char* input;
    field_kind kind;
    exit_status code;
    std::string first_line;  // empty where the test of another row holds it
  } static const cases[] = {
      {"1.\n", field_kind::integer, exit_status::invalid_character, bad_dot},
      {"1.5\n", field_kind::integer, exit_status::invalid_character, bad_dot},
      {"1e3\n", field_kind::integer, exit_status::invalid_character,
       invalid_character_diagnostic('e')},
      {"abc\n", field_kind::real, exit_status::invalid_character,
       invalid_character_diagnostic('a')},
      {"ABC\n", field_kind::real, exit_status::invalid_character,
       invalid_character_diagnostic('A')},  // shown as typed
      {"1.2.3\n", field_kind::real, exit_status::invalid_character, bad_dot},
      {"12x4\n", field_kind::real, exit_status::invalid_character,
       invalid_character_diagnostic('x')},
      {"1.5E3x\n", field_kind::real, exit_status::invalid_character,
       invalid_character_diagnostic('x')},
      {"0x10\n", field_kind::real, exit_status::invalid_character,
       invalid_character_diagnostic('x')},
      {"INFINITY\n", field_kind::real, exit_status::invalid_character,
       invalid_character_diagnostic('I')},
      {"2*abc\n", field_kind::real, exit_status::invalid_character,
       invalid_character_diagnostic('a')},
      {"'300'\n", field_kind::real, exit_status::invalid_character, quoted_where_a_number_is},
      {"\"300\"\n", field_kind::integer, exit_status::invalid_character, quoted_where_a_number_is},
      {"*5\n", field_kind::real, exit_status::out_of_range, no_count},
      {"*5\n", field_kind::integer, exit_status::out_of_range, no_count},
      {"1e39\n", field_kind::real, exit_status::out_of_range, beyond_a_real},
      {"-1e39\n", field_kind::real, exit_status::out_of_range, beyond_a_real},
      {"2147483648\n", field_kind::integer, exit_status::out_of_range, beyond_an_integer},
      {"-2147483649\n", field_kind::integer, exit_status::out_of_range, beyond_an_integer},
      {"99999999999999999999\n", field_kind::integer, exit_status::out_of_range,
       beyond_an_integer},
      {"", field_kind::real, exit_status::end_of_input, end_of_file},
      {"", field_kind::integer, exit_status::end_of_input, end_of_file},
      {"", field_kind::text, exit_status::end_of_input, end_of_file},
      {"\n  \n\t\n", field_kind::real, exit_status::end_of_input, end_of_file},
      {"'abc\n", field_kind::text, exit_status::end_of_input, end_of_file},
      {"'abc\nmore\n\n", field_kind::text, exit_status::end_of_input, end_of_file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input: \"" << c.input << "\"");
    fake_console f(c.input);
    // Besides the status returned here, read_one checks that the failed read left its field alone.
    const status s = read_one(f.con, c.kind);
    EXPECT_EQ(s.code(), c.code);
    // This has to stop the test when there are no lines, because the first one is indexed below.
    ASSERT_FALSE(s.lines().empty());
    if (!c.first_line.empty()) {
      EXPECT_EQ(s.lines()[0], c.first_line);
    }
  }
}

// The diagnostic goes to the error stream, each line ended by CR LF, and
// nothing goes to the console's output.
TEST(ReadErrors, ReportGoesToTheErrorStream) {
  fake_console f("1.\n");
  std::int32_t field = old_integer;
  const status s = read_integer(f.con, field, "the scan type");
  ASSERT_EQ(s.code(), exit_status::invalid_character);
  // The read itself only returns the diagnostic in its status; it reaches the error stream through
  // this call.
  f.con.report(s);

  const std::vector<std::string> records = test_support::split_records(f.err.str());
  ASSERT_EQ(records.size(), s.lines().size());
  // The character at fault, where it stands, and the question being read.
  EXPECT_EQ(records, (std::vector<std::string>{bad_dot, "  at character 2 of input line 1",
                                                "  while reading the scan type"}));
  // An LF still inside a record after the split belongs to a line that was ended without its CR.
  for (const std::string& record : records) {
    EXPECT_EQ(record.find('\n'), std::string::npos) << "bare LF in: " << record;
  }
  EXPECT_EQ(f.out.str(), "");
}

// Each read starts on a fresh line: whatever follows the value, including
// further values and the rest of a quoted text's last line, is discarded.
TEST(ReadSequence, EachReadStartsOnANewLine) {
  // Eight lines answer seven reads, because the quoted text takes two of them: 'ab and cd' become
  // "abcd", and the 'ef' after it is dropped. The eighth read then finds the end of the input.
  fake_console f(
      "1 2 3\n"
      "4,5\n"
      ", 6\n"
      "'ab\n"
      "cd' 'ef'\n"
      "xyz 7\n"
      "8.5 9\n"
      "  P 21\n");
  // The same variable serves the first three reads, so the null value of the third can be seen to
  // keep the 4 stored by the second.
  std::int32_t i = 0;
  fixed_text<8> t;
  float x = 0.0f;
  fixed_text<16> line;
  ASSERT_TRUE(read_integer(f.con, i, "a").is_ok());
  EXPECT_EQ(i, 1);
  ASSERT_TRUE(read_integer(f.con, i, "b").is_ok());
  EXPECT_EQ(i, 4);
  ASSERT_TRUE(read_integer(f.con, i, "c").is_ok());
  EXPECT_EQ(i, 4);  // null value; the 6 is discarded with the line
  ASSERT_TRUE(read_text(f.con, t, "d").is_ok());
  EXPECT_EQ(t.view(), "abcd    ");
  ASSERT_TRUE(read_text(f.con, t, "e").is_ok());
  EXPECT_EQ(t.view(), "xyz     ");
  ASSERT_TRUE(read_real(f.con, x, "f").is_ok());
  EXPECT_EQ(x, 8.5f);
  // read_line takes the line as it stands and does not look for a value, so the two leading blanks
  // stay and the 21 is kept, where read_text would store only the P.
  ASSERT_TRUE(read_line(f.con, line, "g").is_ok());
  EXPECT_EQ(line.view(), "  P 21          ");
  EXPECT_EQ(read_real(f.con, x, "h").code(), exit_status::end_of_input);
}

// Quotes, commas and slashes are ordinary characters here, and the line is cut or filled to 16. "P
// 21/c 1 2 3 4 5 6 7" reaches sixteen characters at the 5. An empty line is not skipped as it is
// when a value is read, so in the input of an empty line and "P 1" the answer is sixteen blanks.
TEST(ReadLine, SixteenCharacters) {
  struct {
    const char* input;
    const char* expected;
  } static const cases[] = {
      {"P 21 21 21\n", "P 21 21 21      "},
      {"  P -1\n", "  P -1          "},  // leading blanks kept
      {"'P 1', / x\n", "'P 1', / x      "},
      {"P 21/c 1 2 3 4 5 6 7\n", "P 21/c 1 2 3 4 5"},
      {"\n", "                "},  // an empty line is an answer here
      {"\nP 1\n", "                "},
      {"P 1\r\n", "P 1             "},
      {"P 1", "P 1             "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input: \"" << c.input << "\"");
    fake_console f(c.input);
    // Starting from "old" shows that an empty line overwrites the field with blanks and does not
    // count as a null value.
    fixed_text<16> field("old");
    ASSERT_TRUE(read_line(f.con, field, "the space group").is_ok());
    EXPECT_EQ(field.view(), c.expected);
  }
}

// An input without any line differs from an empty line: it is the end of the input, and the field
// keeps its earlier text.
TEST(ReadLine, EndOfInput) {
  fake_console f("");
  fixed_text<16> field("old");
  const status s = read_line(f.con, field, "the space group");
  EXPECT_EQ(s.code(), exit_status::end_of_input);
  ASSERT_FALSE(s.lines().empty());
  EXPECT_EQ(s.lines()[0], end_of_file);
  EXPECT_EQ(field.view(), "old             ");
}

// Batch answers: what the console would take, but not as meant, is refused
// with one message; what it takes as meant is read as at the console.
TEST(BatchReading, AcceptedAsAtTheConsole) {
  struct {
    const char* input;
    float expected;
  } const cases[] = {
      {"300\n", 300.0f}, {"  300  \t\n", 300.0f}, {"2*300\n", 300.0f},
      {"3.0E+02\r\n", 300.0f}, {"nan\n", nan}, {"95", 95.0f},
      // What the reading takes exactly: a trailing comma, a slash that ends
      // the answer, a comment after a blank.
      {"300,\n", 300.0f}, {"300 , \n", 300.0f}, {"300/\n", 300.0f}, {"300 / the x\n", 300.0f},
      {"300 ! the x\n", 300.0f}, {"300, ! the x\n", 300.0f}, {"300\t!\n", 300.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    fake_console f(c.input, reading::batch);
    float field = old_real;
    // The last argument says what the question accepts. A batch refusal quotes it, as the next
    // test shows, but an accepted answer makes no use of it here.
    ASSERT_TRUE(read_real(f.con, field, "the x", "a number").is_ok());
    EXPECT_TRUE(same_float(field, c.expected)) << field;
  }
  // Blanks after the closing quote are not a second value, so the line is taken, and the ten
  // characters are filled up to sixteen.
  fake_console f("'Si crystal'  \n", reading::batch);
  fixed_text<16> label;
  ASSERT_TRUE(read_text(f.con, label, "the label").is_ok());
  EXPECT_EQ(label.view(), "Si crystal      ");
}

// Many of these lines are good answers at the console: "2,5" would store 2, and "," would keep the
// earlier value. The hint in parentheses depends on what follows the number: "2,5" looks like a
// decimal comma, "40 mm" like a unit, while "12, 3" and "12 34" get none. A comment needs a blank
// or comma before it, so "12!" is not a number although "300 ! the x" is accepted.
TEST(BatchReading, RefusalsNameTheLineTheQuestionAndWhatIsAccepted) {
  // Bytes outside ASCII appear escaped in the message, as the degree sign does. Its input literal
  // is split before the C because C is a hexadecimal digit and would otherwise be read as part of
  // the escape.
  struct {
    const char* input;
    const char* problem;
  } const cases[] = {
      {"\n", "\"\" is blank"},
      {"  \n", "\"  \" is blank"},
      {",\n", "\",\" gives no value, which would keep the earlier one"},
      {"/\n", "\"/\" gives no value, which would keep the earlier one"},
      {"4*\n", "\"4*\" gives no value, which would keep the earlier one"},
      {"2,5\n", "\"2,5\" holds more than one value (a decimal takes a point, not a comma)"},
      {"12 34\n", "\"12 34\" holds more than one value"},
      // A unit after the number: a word, or the degree sign in UTF-8.
      {"40 mm\n", "\"40 mm\" holds more than one value (type the number without its unit)"},
      {"20 \xC2\xB0" "C\n",
       "\"20 \\xc2\\xb0C\" holds more than one value (type the number without its unit)"},
      {"12, 3\n", "\"12, 3\" holds more than one value"},
      {"12,,\n", "\"12,,\" holds more than one value"},
      {"12!\n", "\"12!\" is not a number"},
      {"1x\n", "\"1x\" is not a number"},
      {"'1'\n", "\"'1'\" is quoted, where a number is read"},
      {"*1\n", "\"*1\" has an asterisk without a repeat count"},
      {"1e39\n", "\"1e39\" is beyond the range of a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    fake_console f(std::string("7\n") + c.input, reading::batch);
    float first = 0.0f;
    ASSERT_TRUE(read_real(f.con, first, "the first", "a number").is_ok());
    float field = old_real;
    const status s = read_real(f.con, field, "the second", "a number from 1 to 9");
    EXPECT_EQ(s.code(), exit_status::batch_refused);
    // The number is checked beside the name because 3 is what a calling script would see as the
    // exit status.
    EXPECT_EQ(to_int(s.code()), 3);
    // A batch refusal is one line holding place, question, problem and accepted answers, where the
    // console diagnostic spreads these over several.
    ASSERT_EQ(s.lines().size(), 1u);
    EXPECT_EQ(s.lines()[0], "vtcollect: --batch: input line 2, the second: " +
                                std::string(c.problem) +
                                "; accepted: a number from 1 to 9.");
  }
}

TEST(BatchReading, TextsAndWholeNumbers) {
  fake_console words("Si crystal\n", reading::batch);
  fixed_text<16> label;
  // at(0) throws when the status has no lines, so a read that wrongly succeeds fails the test and
  // does not index an empty vector.
  EXPECT_EQ(read_text(words.con, label, "the label", "one text").lines().at(0),
            "vtcollect: --batch: input line 1, the label: \"Si crystal\" holds more than one value "
            "(a text with blanks goes in quotes); accepted: one text.");
  // At the console an open quote would continue with "next" on the following line. Batch reading
  // refuses it on the line where it opens, so a forgotten quote does not swallow later answers.
  fake_console open_quote("'Si crystal\nnext\n", reading::batch);
  EXPECT_EQ(read_text(open_quote.con, label, "the label", "one text").lines().at(0),
            "vtcollect: --batch: input line 1, the label: \"'Si crystal\" opens a quoted text that "
            "does not end on its line; accepted: one text.");
  fake_console dot("1.\n", reading::batch);
  std::int32_t n = 0;
  EXPECT_EQ(read_integer(dot.con, n, "the scan type", "1 or 2").lines().at(0),
            "vtcollect: --batch: input line 1, the scan type: \"1.\" is not a whole number; "
            "accepted: 1 or 2.");
}

TEST(BatchReading, EndOfInputAndLinesLeftOver) {
  fake_console empty("", reading::batch);
  float t = 0.0f;
  EXPECT_EQ(read_real(empty.con, t, "the initial temperature", "a number").lines().at(0),
            "vtcollect: --batch: the input is empty, with no answer for the initial temperature; "
            "accepted: a number.");
  fake_console one("5\n", reading::batch);
  ASSERT_TRUE(read_real(one.con, t, "the first", "a number").is_ok());
  std::string line;
  const status s = read_line(one.con, line, "the space group", "a symbol");
  EXPECT_EQ(s.code(), exit_status::batch_refused);
  EXPECT_EQ(s.lines().at(0),
            "vtcollect: --batch: the input ends after line 1, with no answer for the space group; "
            "accepted: a symbol.");
  // The failed read above has already met the end, and asking for it again still succeeds.
  EXPECT_TRUE(expect_end_of_input(one.con).is_ok());

  // The second line is empty, yet it counts as left over: after the last question not even a blank
  // line is allowed, and it is shown as "".
  fake_console more("5\n\n", reading::batch);
  ASSERT_TRUE(read_real(more.con, t, "the first", "a number").is_ok());
  EXPECT_EQ(expect_end_of_input(more.con).lines().at(0),
            "vtcollect: --batch: input line 2, after the last question: \"\" is left over; "
            "accepted: the end of the input.");
}

// The first value of a line as typed, which the review shows: the reading's
// own syntax, quotes and all.
TEST(ValueTyped, AsTheReadingFindsIt) {
  // The result is the typed form and not the stored value: "2*300" keeps its count, and a quoted
  // text keeps its outer and doubled quotes. In '''' the middle two quotes are one doubled quote,
  // so all four characters belong to the value. A null value and a blank line both give an empty
  // result, so a caller cannot tell them apart by it.
  struct {
    const char* line;
    const char* value;
  } static const cases[] = {
      {"300", "300"},
      {"  \t300   ! a comment", "300"},
      {"12,34", "12"},
      {"12/34", "12"},
      {"2*300 400", "2*300"},
      {"'Si crystal', rest", "'Si crystal'"},
      {"'Bob''s crystal' x", "'Bob''s crystal'"},  // a doubled quote closes nothing
      {"\"a \"\"b\"\" c\" d", "\"a \"\"b\"\" c\""},
      {"'it''s open", "'it''s open"},  // no closing quote: the rest of the line
      {"'''' x", "''''"},
      {", 5", ""},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(value_typed(c.line), c.value);
  }
}

}  // namespace
}  // namespace vtcollect::console_reader_test
