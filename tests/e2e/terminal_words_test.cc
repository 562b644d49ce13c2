// What the operator reads at a terminal, a real pseudo-terminal: a file is
// said to be created only once it is, what ends a run is said in plain words
// before the standard diagnostic, and the last line ends, so that the shell's
// prompt starts a line of its own. Runs through pipes keep their bytes (the
// other tests hold them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "terminal_run.h"

namespace terminal_words_test {
namespace {

using e2e::q;

// The answers of the README's example run, each ended by Enter.
const std::string omega_run = e2e::omega_example.text();

// The example with the label 'Si'; the runs below end before its later answers.
const e2e::answer_set si = e2e::omega_example.with(q::label, "'Si'");

// "input line N" of those answers.
std::string input_line(q question) { return "input line " + std::to_string(si.line_of(question)); }

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Before the review nothing is written: each file is announced as one that
// will be created, and after y the run says that they are, on a line that
// ends. Through a pipe the same run says "has been created", as it writes.
TEST(TerminalWords, FilesAreSaidCreatedOnlyOnceTheyAre) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  e2e::scratch_directory dir;
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, omega_run + "y\n");
  ASSERT_EQ(t.exit_code, 0) << t.screen;
  EXPECT_EQ(occurrences(t.screen, "has been created"), 0u) << t.screen;
  EXPECT_EQ(occurrences(t.screen, "command files will be created."), 1u) << t.screen;
  EXPECT_NE(t.screen.find("\"nkcd.cmd\" commands file for nkcd program will be created"),
            std::string::npos);
  // The four lists of the processing, each announced once.
  EXPECT_EQ(occurrences(t.screen, " file will be created (input file for "), 4u) << t.screen;
  EXPECT_TRUE(ends_with(t.screen, "\r\n   The files announced above are written.\r\n"))
      << t.screen;

  const e2e::run_result piped = e2e::run_vtcollect(omega_run);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(occurrences(piped.out, "will be created"), 0u);
  EXPECT_EQ(occurrences(piped.out, " file has been created (input file for "), 4u);
}

// What ends a run at a terminal: first what happened in plain words, then
// the standard diagnostic, then what became of the directory.
TEST(TerminalWords, WhatEndsTheRunIsSaidInPlainWordsFirst) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  struct {
    const char* title;
    std::vector<std::string> arguments;
    std::string typed;
    int status;
    std::string last_lines;
  } const cases[] = {
      {"Ctrl-D at the first question", {}, si.text_before(q::label) + "\x04", 12,
       // At a terminal a diagnostic goes on two columns in past 79 columns.
       "vtcollect: the input ended where the experiment label was awaited; the run ends\r\n"
       "  here.\r\n"
       "An endfile record was detected in a READ statement (unit=5).\r\n"
       "  after input line " + std::to_string(si.lines_before(q::label).size()) + "\r\n"
       "  while reading the experiment label\r\n"
       "vtcollect: no file was changed\r\n"},
      // The run ends at the letter: nothing after it is typed. The prompt's
      // line ends before the diagnostic, which starts a line.
      {"a letter O in a number, with --plain", {"--plain"},
       si.text_before(q::t_initial) + "1OO\n", 4,
       "\r\n >>> Enter initial temperature (90-370 K)       : \r\n"
       "vtcollect: " + input_line(q::t_initial) + ", the initial temperature: \"1OO\" is not a "
       "number; the\r\n  run ends here.\r\n"
       "Invalid decimal character O was detected (unit=5).\r\n"
       "  at character 2 of " + input_line(q::t_initial) + "\r\n"
       "  while reading the initial temperature\r\n"
       "vtcollect: no file was changed\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    e2e::scratch_directory dir;
    const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), c.arguments, c.typed);
    EXPECT_EQ(t.exit_code, c.status) << t.screen;
    EXPECT_TRUE(ends_with(t.screen, c.last_lines)) << t.screen;
    EXPECT_TRUE(dir.files().empty());
  }
}

// A dry run at a terminal ends its report on a line of its own too.
TEST(TerminalWords, TheLastLineOfADryRunEnds) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  e2e::scratch_directory dir;
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {"--dry-run"}, omega_run);
  ASSERT_EQ(t.exit_code, 0) << t.screen;
  EXPECT_TRUE(ends_with(t.screen, "\r\n")) << t.screen;
  EXPECT_FALSE(ends_with(t.screen, "\r\n\r\n")) << t.screen;
}

}  // namespace
}  // namespace terminal_words_test
