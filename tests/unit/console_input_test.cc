// Console input of bounded length: a line of two megabytes is read as any
// other, a longer one (or input that never ends its line) ends the run with
// a diagnostic of its own; and a read error is told from the end of input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../fake_console.h"
#include "platform/platform.h"
#include "scratch_directory.h"
#include "console/console.h"
#include "read_judged.h"
#include "console/console_reader.h"
#include "text/fixed_text.h"

namespace vtcollect::console_input_test {
namespace {

constexpr std::size_t longest = 2097152;  // two megabytes

TEST(ConsoleInput, LongestLineIsTwoMegabytes) {
  EXPECT_EQ(console::max_line_length, longest);
}

struct long_line {
  const char* what;
  std::string input;
  char kept;  // the label's characters, or 0 when the read fails at line 1
  int failing_line = 0;
};

TEST(ConsoleInput, LinesUpToTheLimitAndBeyond) {
  const long_line cases[] = {
      {"the longest line", std::string(longest, 'a') + "\n", 'a'},
      {"the longest line ended by CR LF", std::string(longest, 'b') + "\r\n", 'b'},
      {"the longest line at the end of the input", std::string(longest, 'c'), 'c'},
      {"a character more", std::string(longest + 1, 'd') + "\n", 0, 1},
      {"a character more, no line end", std::string(longest + 1, 'e'), 0, 1},
      {"a character more than CR LF allows", std::string(longest, 'f') + "\rg\r\n", 0, 1},
      {"after a blank line", "  \n" + std::string(longest + 1, 'h') + "\n", 0, 2},
  };
  for (const long_line& c : cases) {
    SCOPED_TRACE(c.what);
    fake_console f(c.input);
    fixed_text<64> label;
    const status s = read_text(f.con, label, "the experiment label");
    if (c.failing_line == 0) {
      ASSERT_TRUE(s.is_ok());
      EXPECT_EQ(label.view(), std::string(64, c.kept));
      continue;
    }
    EXPECT_EQ(s.code(), exit_status::out_of_range);
    EXPECT_EQ(s.lines(), (std::vector<std::string>{
                             "An input line longer than 2097152 characters was detected (unit=5).",
                             "  at input line " + std::to_string(c.failing_line),
                             "  while reading the experiment label"}));
  }
}

// A quoted text may run over any number of lines; what is kept of it stays
// bounded, and the field gets its first characters as ever.
TEST(ConsoleInput, QuotedTextOverManyLines) {
  std::string input = "'";
  while (input.size() < 3 * longest) input += "abcdefgh\n";
  input += "'\n300\n";
  fake_console f(input);
  fixed_text<64> label;
  ASSERT_TRUE(read_text(f.con, label, "the experiment label").is_ok());
  std::string expected;
  while (expected.size() < 64) expected += "abcdefgh";
  EXPECT_EQ(label.view(), expected);
  float t = 0;
  ASSERT_TRUE(read_real(f.con, t, "the temperature").is_ok());
  EXPECT_EQ(t, 300.0f);
}

class StandardInputTest : public scratch_directory_test {};

// Reading a directory fails (EISDIR): a read error, status 1, not the end.
TEST_F(StandardInputTest, ReadErrorIsNotTheEndOfInput) {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  standard_input_buffer buffer(fd);
  std::istream in(&buffer);
  std::ostringstream out, err;
  console con(in, out, err);
  fixed_text<64> label;
  const status s = read_text(con, label, "the experiment label");
  EXPECT_EQ(s.code(), exit_status::file_error);
  EXPECT_EQ(s.lines(), (std::vector<std::string>{
                           "vtcollect: cannot read standard input: " +
                               std::string(std::strerror(EISDIR)),
                           "  after input line 0", "  while reading the experiment label"}));
  ::close(fd);
}

// Lines across the blocks of the buffer, then the true end of the input.
TEST_F(StandardInputTest, LinesAcrossBlocksThenTheEnd) {
  const std::string long_label(100000, 'x');
  { std::ofstream("answers", std::ios::binary) << long_label << "\n300\r\n"; }
  const int fd = ::open("answers", O_RDONLY);
  ASSERT_GE(fd, 0);
  standard_input_buffer buffer(fd);
  std::istream in(&buffer);
  std::ostringstream out, err;
  console con(in, out, err);
  std::string line;
  ASSERT_TRUE(read_line(con, line, "the label").is_ok());
  EXPECT_EQ(line, long_label);
  float t = 0;
  ASSERT_TRUE(read_real(con, t, "the temperature").is_ok());
  EXPECT_EQ(t, 300.0f);
  EXPECT_EQ(read_real(con, t, "the step").code(), exit_status::end_of_input);
  ::close(fd);
}

}  // namespace
}  // namespace vtcollect::console_input_test
