// The review lists the answers as an answer file would, and reads the
// operator's choice: y, n or the number of an answer, else the question
// again with its reason.
#include "dialogue/review.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../example_record.h"
#include "../fake_console.h"

namespace vtcollect::review_test {
namespace {

// The answer as typed, without what the reading leaves aside; padded to the
// comment column (19) with "! " and the question's comment after it. The
// longest label, 64 characters (one quote typed twice), shows whole.
TEST(Review, ListsEachAnswerAsAnAnswerFileDoes) {
  const std::vector<given_answer> given = {
      {question_id::label, "  'Omega 100-300 K'   ! my label"},
      {question_id::label, "'It''s here' ,"},
      {question_id::label, "Si"},
      {question_id::label, "'Tolvik''s crystal 7: omega scans from 100 to 300 K every 20 K, 1h'"},
      {question_id::t_step, " 0.5, "},
      {question_id::t_step, "20/"},
      {question_id::execute, "y"},
      {question_id::cell_method, "1"},
      {question_id::space_group, "  P 21/c  "},
  };
  const std::vector<std::string> expected = {
      "'Omega 100-300 K' ! experiment label",
      "'It''s here'      ! experiment label",
      "Si                ! experiment label",
      "'Tolvik''s crystal 7: omega scans from 100 to 300 K every 20 K, 1h' ! experiment label",
      "0.5               ! temperature step (K)",
      "20                ! temperature step (K)",
      "y                 ! execute the scans (y/n)",
      "1                 ! cell determination (0: none, 1: DENZOINDEX, 2: ROTINDEX)",
      "  P 21/c",
  };
  EXPECT_EQ(review_lines(given), expected);
}

// The longest label, 64 characters, fits an 80-column window: its comment,
// left too little room, goes on the next line in the column of the other
// comments; a label whose doubled quotes pass 79 columns is broken at a
// blank, going on under its start.
TEST(Review, TheLongestLabelFitsTheScreen) {
  const std::string comment_line = std::string(24, ' ') + "! experiment label";
  struct {
    const char* what;
    std::string typed;
    std::vector<std::string> shown;
  } const cases[] = {
      {"a short label", "'Si'", {"   1  'Si'              ! experiment label"}},
      {"64 characters", "'" + std::string(64, 'L') + "'",
       {"   1  '" + std::string(64, 'L') + "'", comment_line}},
      // 64 characters, 9 quotes doubled: the answer alone takes 79 columns.
      {"79 columns", "'Tolvik''s ''omega'' scans ''rising'' from 100 K to 300 K, ''20 K'' step'",
       {"   1  'Tolvik''s ''omega'' scans ''rising'' from 100 K to 300 K, ''20 K'' step'",
        comment_line}},
      // 64 characters, 11 quotes doubled: 81 columns, the last word goes on.
      {"81 columns", "'Tolvik''s ''omega'' scans ''rising'' 100 K to 300 K, ''20 K'' step ''ok'''",
       {"   1  'Tolvik''s ''omega'' scans ''rising'' 100 K to 300 K, ''20 K'' step",
        "      ''ok'''", comment_line}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    string_session f("y\n");
    read_as(f.s.con, reading::guided);
    f.s.given = {{question_id::label, c.typed}, {question_id::t_initial, "100"}};
    review_choice choice;
    ASSERT_TRUE(review_answers(example_record(), f.s, choice).is_ok());
    const std::string shown = f.out.str();
    std::string lines = "\r\n";
    for (const std::string& line : c.shown) lines += line + "\r\n";
    lines += "   2  100               ! initial temperature (90-370 K)\r\n";
    EXPECT_NE(shown.find(lines), std::string::npos) << shown;
    std::size_t from = 0;
    for (std::size_t end; (end = shown.find("\r\n", from)) != std::string::npos; from = end + 2) {
      EXPECT_LE(end - from, 79u) << shown.substr(from, end - from);
    }
  }
}

review_choice chosen(const std::string& typed, status& st, std::string& shown) {
  string_session f(typed);
  read_as(f.s.con, reading::guided);
  f.s.given = {{question_id::label, "'Si'"}, {question_id::t_initial, "100"}};
  review_choice choice;
  st = review_answers(example_record(), f.s, choice);
  shown = f.out.str();
  return choice;
}

TEST(Review, ReadsTheChoiceAndAsksAgainOtherwise) {
  using enum review_choice::action;
  struct {
    const char* typed;
    review_choice::action what;
    std::size_t number;
    int guides;  // lines saying why the question comes again
  } const cases[] = {
      {"y\n", write, 0, 0},   {"Y\n", write, 0, 0},
      {" n \n", leave, 0, 0}, {"N\n", leave, 0, 0},
      {"2\n", change, 2, 0},  {"1\n", change, 1, 0},
      {"\ny\n", write, 0, 0}, {"3\n0\nyes\n-1\n1x\nn\n", leave, 0, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    status st = status::ok();
    std::string shown;
    const review_choice choice = chosen(c.typed, st, shown);
    ASSERT_TRUE(st.is_ok());
    EXPECT_EQ(choice.what, c.what);
    EXPECT_EQ(choice.number, c.number);
    int guides = 0;
    for (std::size_t at = shown.find(" ! \""); at != std::string::npos;
         at = shown.find(" ! \"", at + 1)) {
      ++guides;
    }
    EXPECT_EQ(guides, c.guides) << shown;
  }
  status st = status::ok();
  std::string shown;
  chosen("3\n", st, shown);
  EXPECT_NE(shown.find("\r\n ! \"3\" is not one of the choices; accepted: y, n, or a number "
                       "from 1 to 2.\r\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\r\n   1  'Si'              ! experiment label\r\n"
                       "   2  100               ! initial temperature (90-370 K)\r\n"),
            std::string::npos)
      << shown;
}

// The input ends at the review: the run ends as at any question.
TEST(Review, TheEndOfTheInputEndsTheRun) {
  status st = status::ok();
  std::string shown;
  chosen("", st, shown);
  ASSERT_FALSE(st.is_ok());
  EXPECT_EQ(st.code(), exit_status::end_of_input);
  EXPECT_EQ(st.lines().back(), "  while reading the choice at the review");
}

}  // namespace
}  // namespace vtcollect::review_test
