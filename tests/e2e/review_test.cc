// The review at a terminal: after the last answer the operator sees the
// answers numbered as an answer file lists them, and writes the files,
// leaves, or changes an answer. A change asks that question again,
// offering its previous answer, which Enter keeps; the later questions keep
// theirs unless the change calls for them; the files are those of a plain
// run of the final answers. Whatever ends the run before the files are
// written says that the files announced were not.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../small_tmpfs.h"
#include "harness.h"
#include "reference_runs.h"
#include "terminal_run.h"

namespace review_test {
namespace {

using e2e::q;

const std::vector<std::string> omega = e2e::omega_example.lines();

std::string joined(const std::vector<std::string>& lines) { return e2e::answers(lines); }

// The omega answers up to `question`, which then awaits its answer.
std::vector<std::string> before(q question) { return e2e::omega_example.lines_before(question); }

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

const std::string not_written =
    "vtcollect: the files announced above were not written; no file was changed\r\n";

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The review lists every answer, numbered; y writes the files of a plain
// run of the same answers.
TEST(Review, ListsTheAnswersAndWritesOnYes) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const e2e::run_result plain = e2e::run_vtcollect(joined(omega));
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  e2e::scratch_directory dir;
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, joined(omega) + "y\n");
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  EXPECT_NE(t.screen.find("\r\n   1  'Omega 100-300 K' ! experiment label\r\n"), std::string::npos)
      << t.screen;
  EXPECT_NE(t.screen.find("\r\n   4  20                ! temperature step (K)\r\n"),
            std::string::npos);
  EXPECT_NE(t.screen.find("\r\n  16  P21/c\r\n"), std::string::npos);
  EXPECT_NE(t.screen.find("1 to 16: change that answer"), std::string::npos);
  // The answers come after the files were announced, before they are written.
  EXPECT_LT(t.screen.find("\"nkcd.cmd\" commands file"), t.screen.find("   1  'Omega"));
  EXPECT_EQ(dir.files(), plain.files);
}

// A line typed with a CR of its own before its line end keeps it, as a
// plain run keeps it (the reading takes one CR as part of the line end):
// y writes the same files, the CR in the space group and all.
TEST(Review, ALineEndingInACrOfItsOwnWritesWhatAPlainRunWrites) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  // "P 21 21 22\r\r" and LF: a line end of CR LF after the CR.
  const std::string answers = e2e::omega_example.with(q::space_group, "P 21 21 22\r\r").text();
  const e2e::run_result plain = e2e::run_vtcollect(answers);
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  ASSERT_NE(plain.files.at("TK_input").find("P 21 21 22\r"), std::string::npos);
  e2e::scratch_directory dir;
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, answers + "y\n");
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  EXPECT_EQ(dir.files(), plain.files);
}

// A number asks again from that answer on, each question offering the
// answer it had; Enter keeps it. The questions before it are not asked
// again, and what they showed is not shown again.
TEST(Review, AChangedAnswerGivesTheFilesOfThePlainRunOfTheFinalAnswers) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  // One point at 100 K: 100.4 K lies within the step of 0.5 K.
  const std::vector<std::string> one_point = {"'Si'", "100", "100.4", "0.5", "120", "1", "40",
                                              "1",    "30",  "20",    "293", "y",   "y", "1",
                                              "n"};
  struct {
    const char* title;
    std::vector<std::string> first;  // the answers of the first round
    std::string typed;               // at the review, and what it then asks
    std::vector<std::string> final_answers;
    std::size_t asked_again;  // how many questions offered their previous answer
    std::size_t banners;      // shown again only when the first answer is changed
    std::size_t slips;        // kept answers that no longer hold
  } const cases[] = {
      {"the step: every later answer is kept", omega, "4\n10\ny\n",
       {"'Omega 100-300 K'", "100", "300", "10", "120", "1", "40", "1", "30", "20", "293", "y", "y",
        "1", "y", "P21/c"},
       1, 1, 0},
      {"phi/chi scans: the omega widths and the processing are no longer asked", omega,
       "6\n2\ny\n",
       {"'Omega 100-300 K'", "100", "300", "20", "120", "2", "40", "20", "293", "y", "y", "1"},
       1, 1, 0},
      {"the label, twice, and the last answer", omega, "1\n'Si'\n16\nP1\ny\n",
       {"'Si'", "100", "300", "20", "120", "1", "40", "1", "30", "20", "293", "y", "y", "1", "y",
        "P1"},
       2, 2, 0},
      // The final temperature moved to 101 K: the kept step of 0.5 K would
      // give 100 and 100.5 K, which share their frame names, so it is asked.
      {"a kept answer that no longer holds is asked", one_point, "3\n101\n1\ny\n",
       {"'Si'", "100", "101", "1", "120", "1", "40", "1", "30", "20", "293", "y", "y", "1", "n"},
       1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const e2e::run_result plain = e2e::run_vtcollect(joined(c.final_answers));
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    e2e::scratch_directory dir;
    const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, joined(c.first) + c.typed);
    EXPECT_EQ(t.exit_code, 0) << t.screen;
    EXPECT_EQ(dir.files(), plain.files) << t.screen;
    EXPECT_EQ(occurrences(t.screen, "Enter alone keeps the previous answer: "), c.asked_again)
        << t.screen;
    EXPECT_EQ(occurrences(t.screen, "Create command file for NKCD"), c.banners);
    EXPECT_EQ(occurrences(t.screen, "\r\n ! \""), c.slips) << t.screen;
  }
}

// The list fits an 80-column window: a comment too long goes on under its
// start, and the choices fit too.
TEST(Review, TheListFitsTheScreen) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  e2e::scratch_directory dir;
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, joined(omega) + "y\n");
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  EXPECT_NE(t.screen.find("\r\n  14  1                 ! cell determination (0: none, 1: "
                          "DENZOINDEX, 2:\r\n                          ROTINDEX)\r\n"),
            std::string::npos)
      << t.screen;
  const std::size_t from = t.screen.find("Your answers");
  const std::size_t to = t.screen.find("Write the files?");
  ASSERT_LT(from, to);
  for (std::size_t at = from; at < to;) {
    const std::size_t end = t.screen.find("\r\n", at);
    EXPECT_LE(end - at, 79u) << t.screen.substr(at, end - at);
    at = end + 2;
  }
}

// A kept answer is shown after its prompt, as if typed; the answers before
// the one changed are not shown again.
TEST(Review, KeptAnswersAreShownNotAsked) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  e2e::scratch_directory dir;
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, joined(omega) + "4\n10\ny\n");
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  // The terminal does not echo here: only the kept answers show after a prompt.
  EXPECT_EQ(occurrences(t.screen, " >>> Enter speed (1 - 360 K/h)                  : 120\r\n"), 1u)
      << t.screen;
  EXPECT_EQ(occurrences(t.screen, "  >>> Enter space group (ex: P2):  P21/c\r\n"), 1u)
      << t.screen;
  EXPECT_EQ(occurrences(t.screen, ": 100\r\n"), 0u) << "the initial temperature is not shown";
}

// The previous answer is offered, and what Enter keeps is listed again.
TEST(Review, TheOfferNamesThePreviousAnswer) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  e2e::scratch_directory dir;
  const e2e::terminal_ending t =
      e2e::run_at_terminal(dir.work(), {}, joined(omega) + "10\n\n" + std::string(6, '\n') + "y\n");
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  // The prompt comes right after.
  EXPECT_EQ(occurrences(t.screen,
                        "   Enter alone keeps the previous answer: 20\r\n"
                        " >>> Enter time per frame (1 - 120 sec.)        : "),
            1u)
      << t.screen;
  EXPECT_EQ(occurrences(t.screen, "  10  20                ! time per frame (1-120 s)\r\n"), 2u);
}

// n leaves: status 6, the directory as it was, and the last line says that
// the files announced were not written. So does the end of the input at
// the review, and at a later question.
TEST(Review, LeavingOrTheEndOfTheInputWritesNothing) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const std::map<std::string, std::string> earlier = {{"nkcd.cmd", "earlier\r\n"},
                                                      {"TK_input", "kept\r\n"}};
  struct {
    const char* title;
    std::string typed;
    int status;
    std::string last_lines;
  } const cases[] = {
      {"n at the review", joined(omega) + "n\n", 6,
       "vtcollect: left at the review\r\n" + not_written},
      {"N after a change", joined(omega) + "4\n" + std::string(13, '\n') + "N\n", 6,
       "vtcollect: left at the review\r\n" + not_written},
      {"Ctrl-D at the review", joined(omega) + "\x04", 12,
       "  while reading the choice at the review\r\n" + not_written},
      {"Ctrl-D at the shutdown question", joined(before(q::shutdown)) + "\x04", 12,
       "  while reading the shutdown answer\r\n" + not_written},
      {"Ctrl-D before any file is announced", joined(before(q::t_step)) + "\x04", 12,
       "  while reading the temperature step\r\nvtcollect: no file was changed\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    e2e::scratch_directory dir;
    dir.place(earlier);
    const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, c.typed);
    EXPECT_EQ(t.exit_code, c.status) << t.screen;
    EXPECT_TRUE(ends_with(t.screen, c.last_lines)) << t.screen;
    EXPECT_EQ(dir.files(), earlier);
  }
}

// Ctrl-C once a file was announced says that it was not written; before,
// that no file was changed.
TEST(Review, AnInterruptSaysWhetherAnnouncedFilesWereNotWritten) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  struct {
    const char* title;
    std::string typed;
    const char* waiting_at;  // Ctrl-C once this is shown
    std::string last_line;
  } const cases[] = {
      {"at the shutdown question", joined(before(q::shutdown)), "Shutdown temperature (y,n) ? ",
       "vtcollect: interrupted; the files announced above were not written; no file was "
       "changed\r\n"},
      {"at the review", joined(omega), "Write the files? : ",
       "vtcollect: interrupted; the files announced above were not written; no file was "
       "changed\r\n"},
      {"at the step", joined(before(q::t_step)), "Enter temperature step (K)                 : ",
       "vtcollect: interrupted; no file was changed\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    e2e::scratch_directory dir;
    const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, c.typed, c.waiting_at);
    EXPECT_EQ(t.signal, SIGINT) << t.screen;
    // On a line of its own, not after the prompt and the ^C.
    EXPECT_TRUE(ends_with(t.screen, "\r\n" + c.last_line)) << t.screen;
    EXPECT_TRUE(dir.files().empty());
  }
}

// A file that cannot be replaced is named at the review, while the operator
// can still see to it; y then writes nothing.
TEST(Review, NamesAFileThatCannotBeReplaced) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  e2e::scratch_directory dir;
  std::filesystem::create_directory(dir.work() / "manip.kccd");
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, joined(omega) + "y\n");
  EXPECT_EQ(t.exit_code, 1) << t.screen;
  const std::size_t named = t.screen.find(
      "\r\n ! manip.kccd cannot be replaced: Is a directory; y would write no file.\r\n");
  ASSERT_NE(named, std::string::npos) << t.screen;
  EXPECT_LT(named, t.screen.find("Write the files?"));
  EXPECT_TRUE(ends_with(t.screen, "vtcollect: cannot create manip.kccd: Is a directory\r\n" +
                                      not_written))
      << t.screen;
  EXPECT_TRUE(dir.files().empty());
}

// The disk fills while y writes the files: the directory keeps the earlier
// run's files, byte for byte, and the last line says what was not written.
TEST(Review, AFullDiskAtYesLeavesTheEarlierFiles) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  if (!small_tmpfs::unavailable().empty()) GTEST_SKIP() << small_tmpfs::unavailable();
  const e2e::run_result earlier = e2e::run_vtcollect(
      e2e::phichi_answers);
  ASSERT_EQ(earlier.exit_code, 0) << earlier.err;
  for (const std::uintmax_t free_pages : {0u, 2u, 4u}) {
    SCOPED_TRACE(free_pages);
    e2e::scratch_directory dir;
    small_tmpfs disk(dir.work(), 32u << 20);
    ASSERT_TRUE(disk.mounted()) << disk.why_not();
    dir.place(earlier.files);
    ASSERT_TRUE(disk.leave_free_pages(free_pages)) << disk.why_not();
    const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, joined(omega) + "y\n");
    EXPECT_EQ(t.exit_code, 1) << t.screen;
    EXPECT_NE(t.screen.find("No space left on device"), std::string::npos) << t.screen;
    EXPECT_TRUE(ends_with(t.screen, not_written)) << t.screen;
    EXPECT_EQ(dir.files(), earlier.files);
  }
}

// --plain and a dry run have no review: the dialogue ends as it always did.
TEST(Review, NoneWithPlainOrADryRun) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  for (const char* option : {"--plain", "--dry-run"}) {
    SCOPED_TRACE(option);
    e2e::scratch_directory dir;
    const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {option}, joined(omega));
    EXPECT_EQ(t.exit_code, 0) << t.screen;
    EXPECT_EQ(t.screen.find("Write the files?"), std::string::npos) << t.screen;
  }
}

}  // namespace
}  // namespace review_test
