// Text from outside shown in a message: it can neither steer the terminal
// nor flood the screen.
#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vtcollect {
namespace {

using namespace std::string_literals;

TEST(ShownText, EscapesWhatIsNotPrintableAscii) {
  struct {
    std::string text;
    const char* shown;
  } const cases[] = {
      {"--verbose", "--verbose"},
      {"", ""},
      {"a b~", "a b~"},
      {"\x1b[2J", "\\x1b[2J"},
      {"\r\n\t", "\\x0d\\x0a\\x09"},
      {"a\0b"s, "a\\x00b"},
      {"\x7f", "\\x7f"},
      {"\xc3\xa9", "\\xc3\\xa9"},  // a UTF-8 e with acute accent, byte by byte
      {"C:\\tmp", "C:\\\\tmp"},     // a backslash doubled, so \x41 cannot be faked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(shown_text(c.text), c.shown);
  }
}

TEST(ShownText, CutsAfterTheLimit) {
  const std::string sixty_four(64, 'a');
  EXPECT_EQ(shown_text(sixty_four), sixty_four);
  EXPECT_EQ(shown_text(sixty_four + "b"), sixty_four + "...");
  EXPECT_EQ(shown_text(std::string(1 << 20, 'x')), std::string(64, 'x') + "...");
  // The limit counts the bytes typed, not the characters shown.
  EXPECT_EQ(shown_text(std::string(70, '\x01'), 2), "\\x01\\x01...");
  EXPECT_EQ(shown_text("abc", 3), "abc");
}

}  // namespace
}  // namespace vtcollect
