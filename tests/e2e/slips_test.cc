// The operator's slips, caught where they are made. At a terminal each slip
// gets one line saying why and its question again, and the answers finally
// taken give the files of a plain run of the corrected answers. From a pipe
// or a file the run keeps its bytes and names each slip on standard error.
// With --batch what the reading takes as typed passes, comments included.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support.h"
#include "harness.h"
#include "reference_runs.h"
#include "terminal_run.h"

namespace slips_test {
namespace {

using test_support::split_lines;

using e2e::q;

const std::vector<std::string> omega = e2e::omega_example.lines();

std::string joined(const std::vector<std::string>& lines) { return e2e::answers(lines); }

// The input line of `question` in the omega answers.
std::size_t line_of(q question) { return e2e::omega_example.line_of(question); }

// The omega answers with the line of `question` replaced by `lines`.
std::vector<std::string> with(q question, const std::vector<std::string>& lines) {
  return e2e::omega_example.lines_with(question, lines);
}

// "input line N" of the omega answers.
std::string input_line(q question) { return "input line " + std::to_string(line_of(question)); }

// What is typed at a terminal: the answers, then y at the review, which
// writes the files.
std::string written(const std::string& answers) { return answers + "y\n"; }

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// A slip typed at the terminal, the answer typed after it, and the line
// that the slip must get.
struct terminal_case {
  const char* title;
  q question;
  std::string slip;
  std::string correction;
  std::string guide;
};

const std::string temperature = "; accepted: a number from 90 to 370.";
const std::string step =
    "; accepted: a finite number other than 0 that gives at most 2801 temperature points.";
const std::string label =
    "; accepted: one text of at most 64 characters, not blank, in quotes when it holds blanks.";

const terminal_case terminal_cases[] = {
    {"a typo", q::t_initial, "1OO", "100", " ! \"1OO\" is not a number" + temperature},
    {"out of range", q::t_initial, "400", "100", " ! \"400\" is out of range" + temperature},
    {"a decimal comma", q::t_step, "0,5", "20",
     " ! \"0,5\" holds more than one value (a decimal takes a point, not a comma)" + step},
    {"a step of 0", q::t_step, "0", "20", " ! \"0\" gives no temperature point" + step},
    {"a label unquoted", q::label, "Omega 100-300 K", "'Omega 100-300 K'",
     " ! \"Omega 100-300 K\" holds more than one value (a text with blanks goes in quotes)" +
         label},
    {"a quote left open", q::label, "'Omega 100-300 K", "'Omega 100-300 K'",
     " ! \"'Omega 100-300 K\" opens a quoted text that does not end on its line" + label},
    {"a lone comma", q::label, ",", "'Omega 100-300 K'",
     " ! \",\" gives no value, which would keep the earlier one" + label},
    {"yes at the continue question", q::continue_process, "yes", "y",
     " ! \"yes\" is not one of the answers; accepted: y, Y, n or N."},
    {"a blank before y", q::execute, "' y'", "y",
     " ! \"' y'\" is not one of the answers; accepted: y, Y, n or N."},
    {"menu choice 3", q::cell_method, "3", "1",
     " ! \"3\" is not one of the answers; accepted: 0, 1 or 2."},
    {"scan type 3", q::scan_type, "3", "1",
     " ! \"3\" is not one of the choices; accepted: 1 (omega scans) or 2 (phi/chi scans)."},
    {"a quoted number", q::distance, "'40'", "40",
     " ! \"'40'\" is quoted, where a number is read; accepted: a number from 25 to 165."},
    {"a number beyond any real", q::t_final, "1e39", "300",
     " ! \"1e39\" is beyond the range of a number" + temperature},
    {"a number with its unit", q::t_initial, "100 K", "100",
     " ! \"100 K\" holds more than one value (type the number without its unit)" + temperature},
    {"a blank space group", q::space_group, "  ", "P21/c",
     " ! \"  \" is blank; accepted: a space-group symbol such as P21/c, not blank, of at most 16 "
     "characters."},
    // Answers a field would cut or replace, and points that would overwrite
    // each other's frames: the step 0.5 from 100 K gives 100 and 100.5 K.
    {"a label of 65 characters", q::label, "'" + std::string(65, 'L') + "'", "'Omega 100-300 K'",
     // Typed text is shown cut to 64 characters.
     " ! \"'" + std::string(63, 'L') + "...\" is longer than 64 characters" + label},
    {"a blank label", q::label, "' '", "'Omega 100-300 K'", " ! \"' '\" is blank" + label},
    {"a space group of 17 characters", q::space_group, "P 21/c 1 1 (b12)X", "P21/c",
     " ! \"P 21/c 1 1 (b12)X\" is longer than 16 characters; accepted: a space-group symbol "
     "such as P21/c, not blank, of at most 16 characters."},
    {"points that share their names", q::t_step, "0.5", "20",
     " ! \"0.5\" gives points that share their frame names (points 1 and 2, 100 and 100.5 K, "
     "both name their frames 100K_*.kcd); accepted: a step that gives each point a whole "
     "kelvin of its own, as any step of 1 K or more does."},
};

TEST(Terminal, EachSlipGetsItsLineAndTheCorrectedRunsFiles) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  for (const terminal_case& c : terminal_cases) {
    SCOPED_TRACE(c.title);
    const std::vector<std::string> corrected = with(c.question, {c.correction});
    const e2e::run_result plain = e2e::run_vtcollect(joined(corrected));
    ASSERT_EQ(plain.exit_code, 0) << plain.err;

    e2e::scratch_directory dir;
    const e2e::terminal_ending t =
        e2e::run_at_terminal(dir.work(), {},
                             written(joined(with(c.question, {c.slip, c.correction}))));
    EXPECT_EQ(t.exit_code, 0) << t.screen;
    // The line, where the next record starts, then the question again: in
    // lines of at most 79 columns, each after the first indented.
    const std::size_t from = t.screen.find("\r\n ! \"");
    ASSERT_NE(from, std::string::npos) << t.screen;
    std::string shown;
    for (std::size_t start = from + 2;;) {
      const std::size_t end = t.screen.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << t.screen;
      const std::string line = t.screen.substr(start, end - start);
      EXPECT_LE(line.size(), 79u) << line;
      shown += shown.empty() ? line : " " + line.substr(3);
      start = end + 2;
      // A line of its own goes on after three blanks; a prompt starts ">>>".
      const bool goes_on = t.screen.compare(start, 3, "   ") == 0 && start + 3 < t.screen.size() &&
                           t.screen[start + 3] != ' ' && t.screen[start + 3] != '>';
      if (!goes_on) break;
    }
    EXPECT_EQ(shown, c.guide) << t.screen;
    EXPECT_EQ(occurrences(t.screen, "\r\n ! \""), 1u) << "one line, for one slip";
    EXPECT_EQ(t.screen.find("warning"), std::string::npos) << t.screen;
    EXPECT_EQ(dir.files(), plain.files);
  }
}

// Enter alone at a question shows the question again, with no line of
// reason: the cursor never sits on a bare line.
TEST(Terminal, AnEmptyLineShowsTheQuestionAgain) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const e2e::run_result plain = e2e::run_vtcollect(joined(omega));
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  e2e::scratch_directory dir;
  const e2e::terminal_ending t =
      e2e::run_at_terminal(dir.work(), {}, written(joined(with(q::t_step, {"", "   ", "20"}))));
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  EXPECT_EQ(occurrences(t.screen, "Enter temperature step (K)"), 3u) << t.screen;
  EXPECT_EQ(occurrences(t.screen, "\r\n ! \""), 0u) << t.screen;
  EXPECT_EQ(dir.files(), plain.files);
}

// Several slips in one run, each with its line; and what the reading takes
// as typed, a comment and a trailing comma, gets none.
TEST(Terminal, SlipsInARowAndAnswersTakenAsTyped) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  std::vector<std::string> typed = with(q::t_step, {"0,5", "2,O", "20 ! the step"});
  typed.at(line_of(q::t_initial) - 1) = "100,";
  typed.at(line_of(q::label) - 1) = "'Omega 100-300 K' ! the label";
  const e2e::run_result plain = e2e::run_vtcollect(joined(omega));
  e2e::scratch_directory dir;
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, written(joined(typed)));
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  EXPECT_EQ(occurrences(t.screen, "\r\n ! \""), 2u) << t.screen;
  EXPECT_NE(t.screen.find("\r\n ! \"2,O\" holds more than one value; accepted:"), std::string::npos)
      << "no decimal-comma hint where no decimal was typed";
  EXPECT_EQ(dir.files(), plain.files);
}

// Ctrl-D ends the run as it always did, after a slip too: status 12, the
// files a piped run of the same answers leaves.
TEST(Terminal, EndOfInputStillEndsTheRun) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  // Ctrl-D while `awaited` waits, after its slips at the terminal; the
  // piped run's input ends there too.
  const e2e::answer_set si = e2e::omega_example.with(q::label, "'Si'");
  struct {
    q awaited;
    std::vector<std::string> slips;
  } const cases[] = {
      {q::t_final, {}},
      {q::t_initial, {"1OO"}},
      {q::shutdown, {"yes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("Ctrl-D after input line " + std::to_string(si.lines_before(c.awaited).size()));
    const std::vector<std::string> before = si.lines_before(c.awaited);
    std::vector<std::string> typed = before;
    typed.insert(typed.end(), c.slips.begin(), c.slips.end());
    const e2e::run_result piped = e2e::run_vtcollect(joined(before));
    ASSERT_EQ(piped.exit_code, 12);
    e2e::scratch_directory dir;
    const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {}, joined(typed) + "\x04");
    EXPECT_EQ(t.exit_code, 12) << t.screen;
    // The same diagnostic, on a line of its own under the prompt; its line
    // number counts the slips typed too.
    const std::size_t at = t.screen.find(e2e::first_line(piped.err) + "\r\n");
    ASSERT_NE(at, std::string::npos) << t.screen;
    EXPECT_EQ(t.screen.substr(at - 2, 2), "\r\n") << t.screen;
    EXPECT_EQ(dir.files(), piped.files);
  }
}

// A label typed beyond ASCII is named as typed where the terminal shows
// UTF-8, and escaped where it does not; from a pipe the warning keeps its
// escapes whatever the locale.
TEST(Terminal, TextBeyondAsciiIsShownAsTypedWhereTheTerminalCan) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const std::string typed = "Probe \xc3\x84";  // an A with diaeresis
  const std::string escaped = "Probe \\xc3\\x84";
  const char* const before = std::getenv("LC_ALL");
  const std::string saved = before == nullptr ? "" : before;
  struct {
    const char* locale;
    std::string shown;
  } const cases[] = {{"C.UTF-8", typed}, {"en_US.utf8", typed}, {"C", escaped}, {"POSIX", escaped}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    setenv("LC_ALL", c.locale, 1);
    e2e::scratch_directory dir;
    const e2e::terminal_ending t =
        e2e::run_at_terminal(dir.work(), {},
                             written(joined(with(q::label, {typed, "'Omega 100-300 K'"}))));
    EXPECT_EQ(t.exit_code, 0) << t.screen;
    EXPECT_NE(t.screen.find("\r\n ! \"" + c.shown + "\" holds more than one value"),
              std::string::npos)
        << t.screen;
    const e2e::run_result piped = e2e::run_vtcollect(joined(with(q::label, {typed})));
    EXPECT_NE(piped.err.find("\"" + escaped + "\" holds more than one value"), std::string::npos)
        << piped.err;
  }
  if (before == nullptr) {
    unsetenv("LC_ALL");
  } else {
    setenv("LC_ALL", saved.c_str(), 1);
  }
}

// --plain: the dialogue as from a pipe, at a terminal too.
TEST(Terminal, PlainOptionTakesSlipsAsAPipeDoes) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const std::string typed = joined(with(q::t_step, {"0,5"}));
  e2e::run_options plain_options;
  plain_options.arguments = {"--plain"};
  const e2e::run_result piped = e2e::run_vtcollect(typed, plain_options);
  e2e::scratch_directory dir;
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {"--plain"}, typed);
  EXPECT_EQ(t.exit_code, 0);
  // Standard error, after the dialogue, fits the terminal: a warning goes on
  // two columns in, and joined again it is what a pipe gets.
  ASSERT_TRUE(t.screen.starts_with(piped.out)) << t.screen;
  std::string err = t.screen.substr(piped.out.size());
  // The dialogue's last line ends first: the warnings start a line.
  ASSERT_TRUE(err.starts_with("\r\nvtcollect: warning: ")) << err;
  err.erase(0, 2);
  EXPECT_NE(err.find("\r\n  "), std::string::npos) << err;
  for (std::size_t at; (at = err.find("\r\n  ")) != std::string::npos;) err.replace(at, 4, " ");
  EXPECT_EQ(err, piped.err);
  EXPECT_EQ(dir.files(), piped.files);
}

TEST(Terminal, BatchIsRefusedAtOnce) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  e2e::scratch_directory dir;
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {"--batch"}, "");
  EXPECT_EQ(t.exit_code, 3);
  // 79 columns to "file", then two columns in.
  EXPECT_EQ(t.screen,
            "vtcollect: --batch: standard input is a terminal; accepted: answers from a file\r\n"
            "  or a pipe, as in vtcollect --batch < answers. No file was written.\r\n");
  EXPECT_TRUE(dir.files().empty());
}

// A slip from a pipe: the line it changes, what is typed there, the lines a
// plain run reads alike (its bytes and status are those of that run), and
// the warnings it must give.
struct pipe_case {
  const char* title;
  q question;
  std::vector<std::string> typed;
  std::vector<std::string> read_alike;
  std::vector<std::string> warnings;
};

std::string warning(int line, const std::string& what, const std::string& rest) {
  return "vtcollect: warning: input line " + std::to_string(line) + ", " + what + ": " + rest +
         "\r\n";
}

const pipe_case pipe_cases[] = {
    {"a decimal comma", q::t_step, {"0,5"}, {"0"},
     {"the temperature step",
      "\"0,5\" holds more than one value (a decimal takes a point, not a comma): read as 0",
      "\"0,5\" gives no temperature point: taken: nkcd.cmd gets no scan"}},
    {"a label unquoted", q::label, {"Si crystal"}, {"Si"},
     {"the experiment label",
      "\"Si crystal\" holds more than one value (a text with blanks goes in quotes): read as "
      "\"Si\""}},
    {"a quote over two lines", q::label, {"'Si crystal", "'"}, {"'Si crystal'"},
     {"the experiment label",
      "\"'Si crystal\" opens a quoted text that does not end on its line: read with the lines "
      "after it as \"Si crystal\""}},
    {"a number with its unit", q::distance, {"40 mm"}, {"40"},
     {"the crystal-detector distance",
      "\"40 mm\" holds more than one value (type the number without its unit): read as 40"}},
    {"two numbers", q::distance, {"40 50"}, {"40"},
     {"the crystal-detector distance", "\"40 50\" holds more than one value: read as 40"}},
    {"yes at the continue question", q::continue_process, {"yes"}, {"n"},
     {"the continue answer", "\"yes\" is not one of the answers: taken as no"}},
    {"a lone comma at the shutdown question", q::shutdown, {","}, {"/"},
     {"the shutdown answer", "\",\" gives no value, which would keep the earlier one: nothing was read",
      "\",\" is not one of the answers: taken as no"}},
    {"menu choice 3", q::cell_method, {"3"}, {"1"},
     {"the cell determination choice", "\"3\" is not one of the answers: taken as 1"}},
    {"menu choice 01", q::cell_method, {"01"}, {"0"},
     {"the cell determination choice", "\"01\" is not one of the answers: taken as 0"}},
    {"out of range", q::t_initial, {"400", "100"}, {"400", "100"},
     {"the initial temperature",
      "\"400\" is out of range: not taken; the next line answers the same question"}},
    {"scan type 3", q::scan_type, {"3", "1"}, {"3", "1"},
     {"the scan type",
      "\"3\" is not one of the choices: not taken; the next line answers the same question"}},
    {"a blank space group", q::space_group, {"", "P21/c"}, {"", "P21/c"},
     {"the space group", "\"\" is blank: not taken; the next line answers the same question"}},
    {"a label of 65 characters", q::label, {"'" + std::string(64, 'L') + "M'"},
     {"'" + std::string(64, 'L') + "'"},
     {"the experiment label", "\"'" + std::string(63, 'L') +
                                  "...\" is longer than 64 characters: cut to \"" +
                                  std::string(64, 'L') + "\""}},
    {"a blank label", q::label, {"' '"}, {"'VELKO - Tolvik'"},
     {"the experiment label",
      "\"' '\" is blank: replaced by the default label \"VELKO - Tolvik\""}},
    {"a space group of 17 characters", q::space_group, {"P 21/c 1 1 (b12)X"}, {"P 21/c 1 1 (b12)"},
     {"the space group",
      "\"P 21/c 1 1 (b12)X\" is longer than 16 characters: cut to \"P 21/c 1 1 (b12)\""}},
    // 100 to 300 K every 0.5 K: 100 and 100.5 K both write 100K_0001.kcd.
    {"points that share their names", q::t_step, {"0.5"}, {"0.5"},
     {"the temperature step",
      "\"0.5\" gives points that share their frame names (points 1 and 2, 100 and 100.5 K, "
      "both name their frames 100K_*.kcd): taken: the frames of a point overwrite those of "
      "the point before"}},
    // Taken as typed: no warning.
    {"yes at the shutdown question", q::shutdown, {"yes"}, {"y"}, {}},
    {"a label of 64 characters and blanks", q::label, {"'" + std::string(64, 'L') + "   '"},
     {"'" + std::string(64, 'L') + "'"}, {}},
    {"no at the execute question", q::execute, {"no"}, {"n"}, {}},
    {"a comment", q::t_initial, {"100 ! initial temperature"}, {"100"}, {}},
    {"a trailing comma", q::t_initial, {"100,"}, {"100"}, {}},
    {"a slash that ends the answer", q::t_initial, {"100 / initial"}, {"100"}, {}},
};

TEST(Pipe, SlipsAreNamedAndTheRunIsUnchanged) {
  for (const pipe_case& c : pipe_cases) {
    SCOPED_TRACE(c.title);
    const e2e::run_result alike = e2e::run_vtcollect(joined(with(c.question, c.read_alike)));
    const e2e::run_result r = e2e::run_vtcollect(joined(with(c.question, c.typed)));
    EXPECT_EQ(r.exit_code, alike.exit_code);
    EXPECT_EQ(r.out, alike.out);
    EXPECT_EQ(r.files, alike.files);
    std::string expected;
    for (std::size_t i = 1; i < c.warnings.size(); ++i) {
      expected += warning(static_cast<int>(line_of(c.question)), c.warnings[0], c.warnings[i]);
    }
    EXPECT_EQ(r.err, expected);
  }
}

// A file saved by Notepad as "UTF-8": a plain run reads the mark as part of
// the label, as it always did, and says so.
TEST(Pipe, AByteOrderMarkIsNamed) {
  const e2e::run_result r = e2e::run_vtcollect(joined(with(q::label, {"\xEF\xBB\xBFSi-cubic"})));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, warning(static_cast<int>(line_of(q::label)), "the experiment label",
                           "\"\\xef\\xbb\\xbfSi-cubic\" begins with a UTF-8 byte-order mark "
                           "(Notepad writes it at the start of a file saved as \"UTF-8\"): the "
                           "mark is read as part of the answer"));
  EXPECT_NE(r.files.at("TK_input").find("\xEF\xBB\xBFSi-cubic"), std::string::npos);
}

// The diagnostic of an error stays the first line; the slips before it
// follow, and the last line says that the directory was left as it was.
TEST(Pipe, WarningsFollowTheDiagnosticOfAnError) {
  const e2e::run_result r = e2e::run_vtcollect(
      e2e::omega_example.with(q::label, "Si crystal").with(q::t_initial, "1OO").text_before(
          q::t_final));
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.err,
            "Invalid decimal character O was detected (unit=5).\r\n"
            "  at character 2 of " + input_line(q::t_initial) + "\r\n"
            "  while reading the initial temperature\r\n" +
                warning(static_cast<int>(line_of(q::label)), "the experiment label",
                        "\"Si crystal\" holds more than one value (a text with blanks goes in "
                        "quotes): read as \"Si\"") +
                e2e::no_file_was_changed);
}

// A dry run from a pipe lists the same slips in its report, before the files,
// each too long for 79 columns going on under its text.
TEST(Pipe, DryRunReportListsTheSlips) {
  std::vector<std::string> typed = omega;
  typed.at(line_of(q::label) - 1) = "Si crystal";
  typed.at(line_of(q::cell_method) - 1) = "3";
  typed.at(line_of(q::continue_process) - 1) = "yes";
  e2e::run_options dry;
  dry.arguments = {"--dry-run"};
  const e2e::run_result r = e2e::run_vtcollect(joined(typed), dry);
  EXPECT_EQ(r.exit_code, 0);
  const std::string section =
      "\r\nAnswers taken otherwise than typed:\r\n"
      "  ! Input line " + std::to_string(line_of(q::label)) +
      ", the experiment label: \"Si crystal\" holds more than one value\r\n"
      "    (a text with blanks goes in quotes): read as \"Si\".\r\n"
      "  ! Input line " + std::to_string(line_of(q::cell_method)) +
      ", the cell determination choice: \"3\" is not one of the\r\n"
      "    answers: taken as 1.\r\n"
      "  ! Input line " + std::to_string(line_of(q::continue_process)) +
      ", the continue answer: \"yes\" is not one of the answers: taken\r\n"
      "    as no."
      "\r\n\r\nFiles in the current directory:\r\n";
  EXPECT_NE(r.out.find(section), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\r\nWarnings: only the answers taken otherwise than typed, below.\r\n"),
            std::string::npos)
      << "never \"none\" above a warning";
  EXPECT_EQ(occurrences(r.err, "vtcollect: warning: "), 3u) << r.err;
}

e2e::run_options batch() {
  e2e::run_options o;
  o.arguments = {"--batch"};
  return o;
}

// Answer lines that --batch takes, since the reading takes exactly what they
// say: the files are those of the plain run of `read_alike`.
TEST(Batch, AnswerFilesThatReadLikeNotes) {
  struct {
    q question;
    std::string typed;
    std::string read_alike;
  } const cases[] = {
      {q::t_initial, "100,", "100"},
      {q::t_initial, "100 ,", "100"},
      {q::t_initial, "100/", "100"},
      {q::t_initial, "100 / initial temperature", "100"},
      {q::t_initial, "100 ! initial temperature", "100"},
      {q::t_initial, "100\t!initial temperature", "100"},
      {q::t_initial, "100, ! initial temperature", "100"},
      {q::label, "'Omega 100-300 K' ! the label", "'Omega 100-300 K'"},
      {q::label, "'Omega 100-300 K',", "'Omega 100-300 K'"},
      {q::shutdown, "Y,", "y"},
      {q::continue_process, "y ! continue with the processing", "y"},
      {q::cell_method, "1 ! DENZOINDEX", "1"},
      // The space group is a whole line: a comment there is part of it.
      {q::space_group, "P21/c ! sg", "P21/c ! sg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const e2e::run_result plain = e2e::run_vtcollect(joined(with(c.question, {c.read_alike})));
    const e2e::run_result r = e2e::run_vtcollect(joined(with(c.question, {c.typed})), batch());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.files, plain.files);
  }
}

// Lines still refused, each with the hint that fits what was typed.
TEST(Batch, HintsFitTheTextTyped) {
  struct {
    q question;
    std::string typed;
    std::string message;
  } const cases[] = {
      {q::t_initial, "109 , 5",
       "the initial temperature: \"109 , 5\" holds more than one value; accepted: a number from 90 "
       "to 370."},
      {q::t_initial, "2,O",
       "the initial temperature: \"2,O\" holds more than one value; accepted: a number from 90 to "
       "370."},
      {q::t_initial, "100!",
       "the initial temperature: \"100!\" is not a number; accepted: a number from 90 to 370."},
      {q::t_initial, "100,!",
       "the initial temperature: \"100,!\" holds more than one value; accepted: a number from 90 "
       "to 370."},
      {q::scan_type, "1,5",
       "the scan type: \"1,5\" holds more than one value; accepted: 1 (omega scans) or 2 (phi/chi "
       "scans)."},
      {q::continue_process, "yes please",
       "the continue answer: \"yes please\" holds more than one value; accepted: y, Y, n or N."},
      {q::label, "'Si' crystal",
       "the experiment label: \"'Si' crystal\" holds more than one value; accepted: one text of "
       "at most 64 characters, not blank, in quotes when it holds blanks."},
      {q::t_step, "-0,5",
       "the temperature step: \"-0,5\" holds more than one value (a decimal takes a point, not a "
       "comma); accepted: a finite number other than 0 that gives at most 2801 temperature "
       "points."},
      {q::t_final, "300 K",
       "the final temperature: \"300 K\" holds more than one value (type the number without its "
       "unit); accepted: a number from 90 to 370."},
      // What a field would cut or replace, and frames that would be lost.
      {q::label, "' '",
       "the experiment label: \"' '\" is blank; accepted: one text of at most 64 characters, "
       "not blank, in quotes when it holds blanks."},
      {q::space_group, "P 21/c 1 1 (b12)X",
       "the space group: \"P 21/c 1 1 (b12)X\" is longer than 16 characters; accepted: a "
       "space-group symbol such as P21/c, not blank, of at most 16 characters."},
      {q::t_step, "0.5",
       "the temperature step: \"0.5\" gives points that share their frame names (points 1 and "
       "2, 100 and 100.5 K, both name their frames 100K_*.kcd); accepted: a step that gives "
       "each point a whole kelvin of its own, as any step of 1 K or more does."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const e2e::run_result r = e2e::run_vtcollect(joined(with(c.question, {c.typed})), batch());
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, "vtcollect: --batch: " + input_line(c.question) + ", " + c.message +
                         " No file was written.\r\n");
    EXPECT_TRUE(r.files.empty());
  }
}

// Every slip of a file in one refusal, in line order; a refused answer that
// decides which questions follow ends the list, since the lines after it
// cannot be matched to their questions.
TEST(Batch, OneRefusalNamesEverySlip) {
  std::vector<std::string> answers = omega;
  answers.at(line_of(q::t_initial) - 1) = "400";
  answers.at(line_of(q::t_step) - 1) = "0,5";
  answers.at(line_of(q::shutdown) - 1) = "yes";
  const e2e::run_result r = e2e::run_vtcollect(joined(answers), batch());
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err,
            "vtcollect: --batch: " + input_line(q::t_initial) +
                ", the initial temperature: \"400\" is out of range; accepted: a number from 90 "
                "to 370.\r\n"
                "vtcollect: --batch: " + input_line(q::t_step) +
                ", the temperature step: \"0,5\" holds more than one value (a decimal takes a "
                "point, not a comma); accepted: a finite number other than 0 that gives at most "
                "2801 temperature points.\r\n"
                "vtcollect: --batch: " + input_line(q::shutdown) +
                ", the shutdown answer: \"yes\" is not one of the answers; accepted: y, Y, n or "
                "N. No file was written.\r\n");
  EXPECT_TRUE(r.files.empty());

  answers = omega;
  answers.at(line_of(q::t_initial) - 1) = "1OO";
  answers.at(line_of(q::scan_type) - 1) = "3";  // it decides what follows
  answers.at(line_of(q::time_per_frame) - 1) = "500";  // not reached
  const e2e::run_result ended = e2e::run_vtcollect(joined(answers), batch());
  EXPECT_EQ(ended.exit_code, 3);
  EXPECT_EQ(ended.err,
            "vtcollect: --batch: " + input_line(q::t_initial) +
                ", the initial temperature: \"1OO\" is not a number; accepted: a number from 90 "
                "to 370.\r\n"
                "vtcollect: --batch: " + input_line(q::scan_type) +
                ", the scan type: \"3\" is not one of the choices; accepted: 1 (omega scans) or 2 "
                "(phi/chi scans). No file was written.\r\n");
  // A refused value is not kept: no plan is made of an initial temperature
  // of 1E11 K, which would give some billion points.
  answers = omega;
  answers.at(line_of(q::t_initial) - 1) = "1E11";
  const e2e::run_result huge = e2e::run_vtcollect(joined(answers), batch());
  EXPECT_EQ(huge.exit_code, 3);
  EXPECT_EQ(huge.err, "vtcollect: --batch: " + input_line(q::t_initial) +
                          ", the initial temperature: \"1E11\" is out of range; accepted: a "
                          "number from 90 to 370. No file was written.\r\n");
}

// A file saved by Notepad as "UTF-8" starts with a mark that is skipped; a
// file in UTF-16 is refused at once, whatever it holds.
TEST(Batch, EncodingsOfAnswerFiles) {
  const std::string answers = joined(omega);
  const e2e::run_result plain = e2e::run_vtcollect(answers);
  const e2e::run_result marked = e2e::run_vtcollect("\xEF\xBB\xBF" + answers, batch());
  EXPECT_EQ(marked.exit_code, 0) << marked.err;
  EXPECT_EQ(marked.files, plain.files);
  EXPECT_NE(marked.out.find(": 'Omega 100-300 K'\r\n"), std::string::npos)
      << "the first answer shown without the mark";

  auto utf16 = [&answers](bool little, bool mark) {
    std::string bytes = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (char ch : answers) bytes += little ? std::string{ch, '\0'} : std::string{'\0', ch};
    return bytes;
  };
  const std::string refusal =
      "vtcollect: --batch: the input is UTF-16 text ({}), which is not read; accepted: plain "
      "text, one answer per line (in Notepad: Save As, Encoding \"ANSI\" or \"UTF-8\"; in "
      "PowerShell: ... | Out-File -Encoding ascii answers, since > writes UTF-16). No file was "
      "written.\r\n";
  struct {
    bool little;
    bool mark;
    std::string order;
  } const cases[] = {
      {true, true, "little-endian"},
      {true, false, "little-endian"},
      {false, true, "big-endian"},
      {false, false, "big-endian"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order + (c.mark ? " with its mark" : " without a mark"));
    const e2e::run_result r = e2e::run_vtcollect(utf16(c.little, c.mark), batch());
    EXPECT_EQ(r.exit_code, 3);
    std::string expected = refusal;
    expected.replace(expected.find("{}"), 2, c.order);
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.files.empty());
  }
}

}  // namespace
}  // namespace slips_test
