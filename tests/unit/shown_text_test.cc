// Text from outside shown in a message: it can neither steer the terminal
// nor flood the screen.
#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vtcollect::shown_text_test {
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

// Where the console shows UTF-8 and an operator reads it, a character typed
// in valid UTF-8 is shown as typed; control characters and characters that
// show as nothing stay escaped, and the cut never halves a character.
// Each case with the setting off, then on.
struct shown_case {
  const char* title;
  std::string text;
  std::size_t limit;
  std::string escaped;
  std::string as_typed;
};

class ShownTextOnAUtf8Console : public testing::Test {
 protected:
  ~ShownTextOnAUtf8Console() override { show_utf8_as_typed(false); }
};

TEST_F(ShownTextOnAUtf8Console, ValidCharactersAsTypedTheRestEscaped) {
  const shown_case cases[] = {
      {"ASCII", "Si crystal", 64, "Si crystal", "Si crystal"},
      {"a backslash", "C:\\tmp", 64, "C:\\\\tmp", "C:\\\\tmp"},
      {"controls", "a\tb\x1b[31m\x7f", 64, "a\\x09b\\x1b[31m\\x7f", "a\\x09b\\x1b[31m\\x7f"},
      {"two bytes", "300 \xc2\xb0K", 64, "300 \\xc2\\xb0K", "300 \xc2\xb0K"},
      {"three bytes", "H\xe2\x82\x82O", 64, "H\\xe2\\x82\\x82O", "H\xe2\x82\x82O"},
      {"four bytes", "\xf0\x9f\x99\x82", 64, "\\xf0\\x9f\\x99\\x82", "\xf0\x9f\x99\x82"},
      // Latin-1, as typed on a console of another code page.
      {"not UTF-8", "Kr\xfc" "ger", 64, "Kr\\xfcger", "Kr\\xfcger"},
      {"a sequence cut short", "a\xe2\x82", 64, "a\\xe2\\x82", "a\\xe2\\x82"},
      {"a continuation alone", "\x82x", 64, "\\x82x", "\\x82x"},
      {"an overlong slash", "\xc0\xaf", 64, "\\xc0\\xaf", "\\xc0\\xaf"},
      {"an overlong three", "\xe0\x80\xaf", 64, "\\xe0\\x80\\xaf", "\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", 64, "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", 64, "\\xf4\\x90\\x80\\x80", "\\xf4\\x90\\x80\\x80"},
      {"a C1 control", "\xc2\x9b" "31m", 64, "\\xc2\\x9b31m", "\\xc2\\x9b31m"},
      {"a right-to-left override", "a\xe2\x80\xae" "b", 64, "a\\xe2\\x80\\xaeb",
       "a\\xe2\\x80\\xaeb"},
      {"a byte-order mark", "\xef\xbb\xbf" "100", 64, "\\xef\\xbb\\xbf100",
       "\\xef\\xbb\\xbf100"},
      // Cut after `limit` bytes, never inside a character.
      {"cut after ASCII", "abcdef", 4, "abcd...", "abcd..."},
      {"cut before a character", "abc\xc3\xa9", 4, "abc\\xc3...", "abc..."},
      {"a character at the limit", "ab\xc3\xa9z", 4, "ab\\xc3\\xa9...", "ab\xc3\xa9..."},
      {"exactly the limit", "ab\xc3\xa9", 4, "ab\\xc3\\xa9", "ab\xc3\xa9"},
  };
  for (const shown_case& c : cases) {
    SCOPED_TRACE(c.title);
    show_utf8_as_typed(false);
    EXPECT_EQ(shown_text(c.text, c.limit), c.escaped);
    show_utf8_as_typed(true);
    EXPECT_EQ(shown_text(c.text, c.limit), c.as_typed);
  }
}

}  // namespace
}  // namespace vtcollect::shown_text_test
