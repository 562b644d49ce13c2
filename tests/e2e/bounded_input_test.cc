// Console input in bounded memory. A line of up to two megabytes is an
// answer like any other; a longer one, or input that never ends its line
// (/dev/zero), ends the run with status 8 and a diagnostic naming the line
// and the limit, in a few megabytes of memory. Standard input that cannot be
// read (a directory) and memory that runs out end the run with status 1,
// saying so: neither is taken for the end of the input.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support.h"
#include "harness.h"
#include "memory_limits.h"
#include "reference_runs.h"

namespace bounded_input_test {
namespace {

using e2e::memory_limit_untestable;
using e2e::peak_at_first_question_kib;
using e2e::q;

constexpr std::size_t longest = 2097152;  // characters of the longest line

// The omega run with a label of `length` characters.
std::string with_label_of(std::size_t length) {
  return e2e::omega_run.with(q::label, std::string(length, 'L')).text();
}

// "input line N" of the omega run.
std::string input_line(q question) {
  return "input line " + std::to_string(e2e::omega_run.line_of(question));
}

std::string too_long(q question, const char* what) {
  return "An input line longer than 2097152 characters was detected (unit=5).\r\n"
         "  at " + input_line(question) + "\r\n"
         "  while reading " + what + "\r\n";
}

// Record n (from 1) of a file, without its CR LF.
std::string record(const std::string& file, int n) {
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) start = file.find("\r\n", start) + 2;
  return file.substr(start, file.find("\r\n", start) - start);
}

TEST(BoundedInput, LongestLineIsAnAnswer) {
  const e2e::run_result r = e2e::run_vtcollect(with_label_of(longest));
  EXPECT_EQ(r.exit_code, 0);
  // Cut to the 64 characters of its field, and said so.
  EXPECT_TRUE(r.err.starts_with("vtcollect: warning: " + input_line(q::label) +
                                ", the experiment label: \"LLL"))
      << r.err;
  EXPECT_TRUE(r.err.ends_with("\" is longer than 64 characters: cut to \"" + std::string(64, 'L') +
                              "\"\r\n"))
      << r.err;
  EXPECT_EQ(record(r.files.at("TK_input"), 1), std::string(16, 'L') + "! experiment label");
}

TEST(BoundedInput, LineLongerThanTheLimit) {
  const e2e::run_result r = e2e::run_vtcollect(with_label_of(longest + 1));
  EXPECT_EQ(r.exit_code, 8);
  EXPECT_EQ(r.err, too_long(q::label, "the experiment label") + e2e::no_file_was_changed);
  EXPECT_TRUE(r.files.empty());
}

// Under a limit of 64 MiB of address space, a tenth of what today's
// gigabyte line would take.
TEST(BoundedInput, EndlessLinesUnderAMemoryLimit) {
  if (!memory_limit_untestable().empty()) GTEST_SKIP() << memory_limit_untestable();
  struct endless {
    const char* what;
    std::string from;     // a file to read
    std::string command;  // or a command that writes the input
    std::string diagnostic;
  };
  const endless cases[] = {
      {"/dev/zero: no line end at all", "/dev/zero", "",
       too_long(q::label, "the experiment label") + e2e::no_file_was_changed},
      // The answers before it, quoted for the shell, whose quotes hold line ends.
      {"a gigabyte line as the final temperature", "",
       "printf %s '" + e2e::omega_run.text_before(q::t_final) +
           "'; head -c 1073741824 /dev/zero | tr '\\000' 7; echo",
       too_long(q::t_final, "the final temperature") + e2e::no_file_was_changed},
  };
  for (const endless& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::run_options options;
    options.stdin_from = c.from;
    options.stdin_command = c.command;
    options.memory_limit_kib = 64 * 1024;
    options.time_limit = 60;
    const e2e::run_result r = e2e::run_vtcollect("", options);
    EXPECT_EQ(r.exit_code, 8);
    EXPECT_EQ(r.err, c.diagnostic);
    EXPECT_TRUE(r.files.empty());
  }
}

// Also for --batch, which reads all its answers before the first question.
TEST(BoundedInput, StandardInputThatCannotBeRead) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a directory as standard input is POSIX's";
  const std::string reason = std::strerror(EISDIR);
  struct unreadable {
    std::vector<std::string> arguments;
    std::string diagnostic;
  };
  const unreadable cases[] = {
      {{},
       "vtcollect: cannot read standard input: " + reason +
           "\r\n  after input line " +
           std::to_string(e2e::omega_run.lines_before(q::label).size()) +
           "\r\n  while reading the experiment label\r\n" +
           e2e::no_file_was_changed},
      {{"--batch"},
       "vtcollect: cannot read standard input: " + reason + ". No file was written.\r\n"},
  };
  for (const unreadable& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    e2e::run_options options;
    options.arguments = c.arguments;
    options.stdin_from = ".";  // the working directory: read() fails with EISDIR
    const e2e::run_result r = e2e::run_vtcollect("", options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.diagnostic);
    EXPECT_TRUE(r.files.empty());
  }
}

// Half a megabyte more than the program needs to ask its first question:
// a long answer cannot be held, and the run says it ran out of memory.
TEST(BoundedInput, OutOfMemory) {
  if (!memory_limit_untestable().empty()) GTEST_SKIP() << memory_limit_untestable();
  const std::uintmax_t peak = peak_at_first_question_kib();
  ASSERT_GT(peak, 0u) << "no VmPeak in /proc";
  e2e::run_options options;
  options.memory_limit_kib = peak + 512;
  const e2e::run_result r = e2e::run_vtcollect(with_label_of(3 * longest), options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "vtcollect: out of memory\r\n" + e2e::no_file_was_changed);
  EXPECT_TRUE(r.files.empty());
}

// Endless answers that are all re-asked (yes 100: "100" is no scan type),
// fifty thousand of them, in 4 MiB more than the first question needs
// (keeping every slip would take twice that): the run keeps the first
// hundred slips and counts the rest, so that neither memory nor standard
// error grows with the input.
TEST(BoundedInput, EndlessSlipsAreCounted) {
  if (!memory_limit_untestable().empty()) GTEST_SKIP() << memory_limit_untestable();
  const std::uintmax_t peak = peak_at_first_question_kib();
  ASSERT_GT(peak, 0u) << "no VmPeak in /proc";
  e2e::run_options options;
  options.stdin_command = "yes 100 | head -n 50000";
  options.memory_limit_kib = peak + 4096;
  const e2e::run_result r = e2e::run_vtcollect("", options);
  EXPECT_EQ(r.exit_code, 12);
  const std::vector<std::string> lines = test_support::split_records(r.err);
  // The end-of-input diagnostic (three lines), 100 slips, the count, the
  // line that no file was changed.
  ASSERT_EQ(lines.size(), 3u + 100u + 2u) << r.err.substr(0, 2000);
  // What yes types before the scan type answers each question there.
  const e2e::answer_set typed = {
      .label = "100",
      .t_initial = "100",
      .t_final = "100",
      .t_step = "100",
      .ramp_speed = "100",
      .scan_type = "100",
  };
  EXPECT_EQ(lines[3], "vtcollect: warning: input line " +
                          std::to_string(typed.line_of(q::scan_type)) +
                          ", the scan type: \"100\" is not one of the choices: not taken; the "
                          "next line answers the same question");
  EXPECT_EQ(lines[103], "vtcollect: warning: 49895 more like these were not shown");
  EXPECT_TRUE(r.files.empty());
}

}  // namespace
}  // namespace bounded_input_test
