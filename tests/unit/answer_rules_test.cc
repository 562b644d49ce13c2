// The one table of rules: the refusal of --batch, the line of the guided
// dialogue and the warning of a plain run come from the same entry, and the
// mode of the reading alone decides which one a slip gets.
#include "console/answer_encoding.h"
#include "console/answer_rules.h"
#include "text/wrapped.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/console.h"
#include "../fake_console.h"

namespace vtcollect::answer_rules_test {
namespace {

// A console that has taken the answer to be judged: the last line taken.
struct answered_console : fake_console {
  answered_console(std::string input, reading how) : fake_console(std::move(input), how) {
    std::string line;
    EXPECT_TRUE(con.next_line(line));
    out.str("");  // a batch console shows the line: not looked at here
  }
};

const question step{"the temperature step", "a number other than 0"};

TEST(AnswerRules, TheThreeMessagesOfOneEntry) {
  EXPECT_EQ(problem_text(slip::decimal_comma),
            "holds more than one value (a decimal takes a point, not a comma)");
  EXPECT_EQ(refusal_text(4, step, "0,5", slip::decimal_comma),
            "vtcollect: --batch: input line 4, the temperature step: \"0,5\" holds more than one "
            "value (a decimal takes a point, not a comma); accepted: a number other than 0.");
  EXPECT_EQ(guide_text(step, "0,5", slip::decimal_comma),
            " ! \"0,5\" holds more than one value (a decimal takes a point, not a comma); "
            "accepted: a number other than 0.");
  EXPECT_EQ(warning_text(4, step, "0,5", slip::decimal_comma, "0"),
            "input line 4, the temperature step: \"0,5\" holds more than one value (a decimal "
            "takes a point, not a comma): read as 0");
  // Typed text is shown escaped and cut, in every message alike.
  EXPECT_EQ(guide_text(step, "1\x1b[2J", slip::not_a_number),
            " ! \"1\\x1b[2J\" is not a number; accepted: a number other than 0.");
}

TEST(AnswerRules, EveryEntryHasAProblemAndEachWarningItsValue) {
  for (const answer_rule& r : answer_rules()) {
    SCOPED_TRACE(problem_text(r.kind));
    EXPECT_FALSE(r.problem.empty());
    EXPECT_EQ(&rule_of(r.kind), &r);
    // The value taken goes where the warning says it; no other braces.
    const std::string taken(r.taken);
    const std::size_t at = taken.find("{}");
    if (at != std::string::npos) {
      EXPECT_EQ(taken.find("{}", at + 1), std::string::npos);
    }
  }
}

TEST(AnswerRules, TheReadingDecidesWhatASlipGets) {
  answered_console batch("0,5\n", reading::batch);
  // Refused, and passed over so that one refusal names every slip.
  const verdict passed = judge(batch.con, step, in_last_line(batch.con, slip::decimal_comma, "0"));
  EXPECT_EQ(passed.what, verdict::action::pass);
  const status refused = refusal(batch.con, status::ok());
  EXPECT_EQ(refused.code(), exit_status::batch_refused);
  EXPECT_EQ(refused.lines(),
            std::vector<std::string>{refusal_text(1, step, "0,5", slip::decimal_comma)});
  EXPECT_EQ(batch.out.str(), "");
  EXPECT_TRUE(batch.con.slips().empty());

  answered_console guided("0,5\n", reading::guided);
  const verdict again = judge(guided.con, step, in_last_line(guided.con, slip::decimal_comma, "0"));
  EXPECT_EQ(again.what, verdict::action::ask_again);
  EXPECT_TRUE(again.ending.is_ok());
  // Free-form console lines, fitted to the screen (CR: the first record).
  std::string shown;
  for (const std::string& line : wrapped(guide_text(step, "0,5", slip::decimal_comma))) {
    shown += (shown.empty() ? "\r" : "\r\n") + line;
  }
  EXPECT_EQ(guided.out.str(), shown);
  EXPECT_TRUE(guided.con.slips().empty());
  EXPECT_EQ(guided.err.str(), "");

  answered_console plain("0,5\n", reading::plain);
  EXPECT_EQ(judge(plain.con, step, in_last_line(plain.con, slip::decimal_comma, "0")).what,
            verdict::action::take);
  EXPECT_EQ(plain.out.str(), "");
  EXPECT_EQ(plain.con.slips(),
            std::vector<std::string>{warning_text(1, step, "0,5", slip::decimal_comma, "0")});
  EXPECT_EQ(plain.err.str(), "") << "named when the run ends, not at once";
  plain.con.report_slips();
  EXPECT_EQ(plain.err.str(), "vtcollect: warning: " + plain.con.slips().front() + "\r\n");
}

// A plain reading names only what it took otherwise than typed: an answer
// it cannot read ends the run with its own diagnostic.
TEST(AnswerRules, PlainReadingWarnsOnlyOfAnswersItTook) {
  for (slip k : {slip::not_a_number, slip::quoted_number, slip::beyond_real, slip::blank_line,
                 slip::left_over}) {
    answered_console plain("x\n", reading::plain);
    EXPECT_EQ(judge(plain.con, step, in_last_line(plain.con, k)).what, verdict::action::take);
    EXPECT_TRUE(plain.con.slips().empty()) << problem_text(k);
  }
  answered_console unreadable("x\n", reading::plain);
  noticed n = in_last_line(unreadable.con, slip::not_a_number);
  n.plain_end = status::error(exit_status::invalid_character, {"Invalid decimal character x"});
  const verdict v = judge(unreadable.con, step, n);
  EXPECT_EQ(v.what, verdict::action::end);
  EXPECT_EQ(v.ending.code(), exit_status::invalid_character);
  EXPECT_TRUE(unreadable.con.slips().empty());
}

// What a plain reading does after a slip: the dialogue always asked a
// question again after an answer out of range, and took the others.
TEST(AnswerRules, PlainReadingAsksAgainAsTheDialogueAlwaysDid) {
  for (const answer_rule& r : answer_rules()) {
    answered_console plain("x\n", reading::plain);
    const verdict v = judge(plain.con, step, in_last_line(plain.con, r.kind));
    EXPECT_EQ(v.what, r.plain_asks_again ? verdict::action::ask_again : verdict::action::take)
        << problem_text(r.kind);
  }
  EXPECT_TRUE(rule_of(slip::out_of_range).plain_asks_again);
  EXPECT_FALSE(rule_of(slip::no_point).plain_asks_again);
  EXPECT_FALSE(rule_of(slip::not_an_answer).plain_asks_again);
}

TEST(AnswerRules, EncodingOfAnAnswerFile) {
  using namespace std::string_literals;
  struct {
    std::string bytes;
    encoding expected;
  } const cases[] = {
      {"", encoding::plain},
      {"1\n", encoding::plain},
      {"'Si'\n100\n", encoding::plain},
      {"\xEF\xBB\xBF'Si'\n", encoding::utf8_with_mark},
      {"\xFF\xFE'\0S\0"s, encoding::utf16le},
      {"\xFE\xFF\0'\0S"s, encoding::utf16be},
      {"1\0\n\0"s, encoding::utf16le},
      {"\0\x31\0\n"s, encoding::utf16be},
      {"1\0\n"s, encoding::plain},         // one character is too few to judge
      {"1\0\n\0\0\0"s, encoding::utf16le},
      {"12\0\n"s, encoding::plain},        // a NUL in a line is no encoding
      {"\0\0\0\0"s, encoding::plain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(encoding_of(c.bytes), c.expected);
  }
}

}  // namespace
}  // namespace vtcollect::answer_rules_test
