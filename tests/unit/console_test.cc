// How console records are shown: the line-start control is not displayed,
// and the line break that ends a record is owed until the next one starts.
#include "console/console.h"
#include "read_judged.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/console_reader.h"
#include "../fake_console.h"

namespace vtcollect::console_test {
namespace {

TEST(Console, FirstRecordStartsWithCarriageReturn) {
  fake_console f;
  f.con.write_record(" Hello");
  EXPECT_EQ(f.out.str(), "\rHello");  // and no line break after it
}

TEST(Console, LaterRecordsStartWithTheOwedLineBreak) {
  fake_console f;
  f.con.write_record(" one");
  f.con.write_record(" two  ");  // trailing blanks are shown
  f.con.write_record(" three");
  EXPECT_EQ(f.out.str(), "\rone\r\ntwo  \r\nthree");
}

TEST(Console, LineStartControlIsNotDisplayed) {
  fake_console f;
  f.con.write_record(" ");            // a single blank: an empty line
  f.con.write_record("   indented");  // two blanks after the control show as one
  EXPECT_EQ(f.out.str(), "\r\r\n  indented");
}

TEST(Console, FreeFormLinesShowTheTextExactly) {
  fake_console f;
  f.con.write_line("  >>> Enter initial temperature : ");
  f.con.write_line("");
  f.con.write_line(" ");
  f.con.write_line("last");
  EXPECT_EQ(f.out.str(), "\r  >>> Enter initial temperature : \r\n\r\n \r\nlast");
}

TEST(Console, LongFreeFormLineIsNotSplit) {
  fake_console f;
  const std::string text(8191, 'x');
  f.con.write_line(text);
  EXPECT_EQ(f.out.str(), "\r" + text);
}

// The operator's Enter ends the prompt's line on the screen; the next record
// still starts with its line break, which leaves one empty line.
TEST(Console, ReadingDoesNotCancelThePendingLineBreak) {
  fake_console f("300\n");
  f.con.write_line("Initial temperature : ");
  float t = 0.0f;
  ASSERT_TRUE(read_real(f.con, t, "the temperature").is_ok());
  EXPECT_EQ(f.out.str(), "\rInitial temperature : ");  // the answer is not echoed
  f.con.write_line("next");
  EXPECT_EQ(f.out.str(), "\rInitial temperature : \r\nnext");
}

// Even a read before any record leaves the first record its lone CR.
TEST(Console, ReadingBeforeTheFirstRecord) {
  fake_console f("y\n");
  fixed_text<8> answer;
  ASSERT_TRUE(read_text(f.con, answer, "the answer").is_ok());
  f.con.write_line("first");
  EXPECT_EQ(f.out.str(), "\rfirst");
}

// Batch answers are shown as if typed: the line as it stands, then CR LF,
// after which the next record still starts with its owed line break.
TEST(Console, BatchModeShowsEachLineTaken) {
  fake_console f("300\r\n'a b'\n");
  read_as(f.con, reading::batch);
  f.con.write_line("Initial temperature : ");
  float t = 0.0f;
  ASSERT_TRUE(read_real(f.con, t, "the temperature").is_ok());
  EXPECT_EQ(f.con.last_line(), "300");
  f.con.write_line("Label : ");
  fixed_text<8> label;
  ASSERT_TRUE(read_text(f.con, label, "the label").is_ok());
  f.con.write_line("next");
  EXPECT_EQ(f.out.str(), "\rInitial temperature : 300\r\n\r\nLabel : 'a b'\r\n\r\nnext");
}

// Answers given again after the review: taken first, in order, from the
// console itself; nothing is shown until the last is taken. Then the input
// is read again, and the line count goes on.
TEST(Console, ReplayedLinesComeFirstAndShowNothing) {
  fake_console f("typed\n", reading::guided);
  f.con.replay({"'Si'", "100"});
  std::string line;
  f.con.write_record(" hidden");
  ASSERT_TRUE(f.con.next_line(line));
  EXPECT_EQ(line, "'Si'");
  f.con.end_line();
  f.con.write_record(" hidden too");
  ASSERT_TRUE(f.con.next_line(line));
  EXPECT_EQ(line, "100");
  EXPECT_FALSE(f.con.replaying());
  f.con.write_record(" shown");
  ASSERT_TRUE(f.con.next_line(line));
  EXPECT_EQ(line, "typed");
  EXPECT_EQ(f.con.line_number(), 3);
  EXPECT_EQ(f.out.str(), "\rshown");
}

// An answer offered is taken for Enter alone (or blanks), once; a line
// typed is taken as typed.
TEST(Console, AnOfferedAnswerStandsForAnEmptyLineOnce) {
  struct {
    const char* typed;
    const char* first;
    const char* second;
  } const cases[] = {
      {"\n\n", "20", ""},
      {"  \t\nx\n", "20", "x"},
      {"10\n\n", "10", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    fake_console f(c.typed, reading::guided);
    f.con.offer("20");
    std::string line;
    ASSERT_TRUE(f.con.next_line(line));
    EXPECT_EQ(line, c.first);
    EXPECT_EQ(f.con.last_line(), c.first);
    ASSERT_TRUE(f.con.next_line(line));
    EXPECT_EQ(line, c.second);
  }
}

}  // namespace
}  // namespace vtcollect::console_test
