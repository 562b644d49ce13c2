// Lines for the screen: broken at blanks within the width, the next lines
// indented, the text's own blanks kept.
#include "text/wrapped.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vtcollect::wrapped_test {
namespace {

TEST(Wrapped, BreaksAtBlanksWithinTheWidth) {
  struct {
    const char* what;
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
  } const cases[] = {
      {"short enough", " ! \"abc\" is blank.", 79, {" ! \"abc\" is blank."}},
      {"exactly the width", "aaaa bbbb", 9, {"aaaa bbbb"}},
      {"one over", "aaaa bbbbb", 9, {"aaaa", "   bbbbb"}},
      {"the leading blanks are the text's", " ! aa bb cc", 8, {" ! aa bb", "   cc"}},
      {"blanks inside kept, but not at a break", "\"a  b\"  cc dd", 10,
       {"\"a  b\"  cc", "   dd"}},
      {"a break takes the place of one blank of several", "aaaa   bbbb", 8,
       {"aaaa", "     bbbb"}},
      {"a word longer than a line stays whole", "a " + std::string(12, 'x') + " b", 8,
       {"a", "   " + std::string(12, 'x'), "   b"}},
      {"empty", "", 79, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wrapped(c.text, c.width), c.lines);
  }
}

// A marker and the answer it quotes are never parted, however long the
// answer: the first line always starts " ! \"".
TEST(Wrapped, TheFirstCharactersStayTogether) {
  const std::string answer = "\"" + std::string(70, 'x') + " y\"";
  const std::string text = " ! " + answer + " is quoted, where a number is read";
  EXPECT_EQ(wrapped(text, 79, "   ", 3 + answer.size()),
            (std::vector<std::string>{" ! " + answer, "   is quoted, where a number is read"}));
  // Without it, a marker before an answer too long for the line stands alone.
  const std::string long_answer = " ! \"" + std::string(80, 'x') + "\" is blank";
  EXPECT_EQ(wrapped(long_answer, 79).front(), " !");
  EXPECT_EQ(wrapped(long_answer, 79, "   ", 85).front(), " ! \"" + std::string(80, 'x') + "\"");
  EXPECT_EQ(wrapped("ab cd", 79, "   ", 99), (std::vector<std::string>{"ab cd"}));
}

// Text beside a head: broken at its blanks within what the head leaves of
// the width, the lines after going on under the text's start.
TEST(Wrapped, BesideAHeadGoesOnUnderItsStart) {
  struct {
    const char* what;
    std::string head;
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
  } const cases[] = {
      {"short enough", "   1  ", "'Si'", 79, {"   1  'Si'"}},
      {"exactly the width", "ab ", "cc dd", 8, {"ab cc dd"}},
      {"one over", "ab ", "cc ddd", 8, {"ab cc", "   ddd"}},
      {"a word longer than the room stays on the first line", "ab ", "xxxxxxxx y", 8,
       {"ab xxxxxxxx", "   y"}},
      {"a head as wide as the width", "abcd", "e f", 4, {"abcde", "    f"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(beside(c.head, c.text, c.width), c.lines);
  }
}

// No line is wider than the screen's 79 columns, and joined again at their
// breaks, the lines are the text.
TEST(Wrapped, EveryLineFitsAndNothingIsLost) {
  const std::string text =
      " ! \"0.5\" gives points that share their frame names (points 1 and 2, 100 and 100.5 K, "
      "both name their frames 100K_*.kcd); accepted: a step that gives each point a whole "
      "kelvin of its own, as any step of 1 K or more does.";
  const std::vector<std::string> lines = wrapped(text);
  ASSERT_GT(lines.size(), 1u);
  std::string joined = lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].substr(0, 3), "   ");
    joined += " " + lines[i].substr(3);
  }
  EXPECT_EQ(joined, text);
  for (const std::string& line : lines) EXPECT_LE(line.size(), screen_width) << line;
}

// A number and its unit are never parted: where the unit would start the
// next line, the number goes with it. Each line below is 79 columns up to
// the number's end, so the unit alone would not fit.
TEST(Fitted, AUnitStaysWithItsNumber) {
  const std::string start(72, 'x');
  for (const char* unit : {"K", "K/h;", "s,", "h", "mn."}) {
    SCOPED_TRACE(unit);
    const std::string text = start + " 120.00 " + unit + " end";
    const std::vector<std::string> lines = fitted(text, "   ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], start);
    EXPECT_EQ(lines[1], std::string("   120.00 ") + unit + " end");
  }
}

}  // namespace
}  // namespace vtcollect::wrapped_test
