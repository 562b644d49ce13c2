// Answers from a file with --batch: all or nothing. An input that passes
// gives exactly the files of a plain run and shows every answer after its
// prompt; an input that fails writes nothing and names its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../expected_text.h"
#include "../support.h"
#include "harness.h"

namespace batch_test {
namespace {

using namespace expected_text;
using e2e::q;
using test_support::split_lines;

// examples/omega_100_300K.answers answers the questions of
// e2e::omega_example, one line each: its line of a question is the set's.
std::size_t example_line(q question) { return e2e::omega_example.line_of(question); }

// Reads a file of the source tree's examples directory whole. A path that is no regular file is
// recorded as a failure that names it, but the function still goes on to read it: gtest's ASSERT
// macros return without a value and so cannot stand in a function that returns a string.
std::string example(const std::string& name) {
  const std::filesystem::path p = std::filesystem::path(VTCOLLECT_SOURCE_DIR) / "examples" / name;
  EXPECT_TRUE(std::filesystem::is_regular_file(p)) << p;
  return test_support::read_file(p);
}

// Puts `end` after each line, the last one included: {"a", "b"} gives "a\nb\n", and no lines give
// an empty text. An empty string at the end of `lines` therefore becomes an empty line of its own,
// which the case "an empty line left over" needs.
std::string joined(const std::vector<std::string>& lines, std::string_view end = "\n") {
  std::string s;
  for (const std::string& l : lines) s += l + std::string(end);
  return s;
}

// Builds a new value on each call, so a test can add an argument, earlier files or a closed input
// to its copy without changing the options of another run.
e2e::run_options batch(std::vector<std::string> more = {}) {
  e2e::run_options o;
  o.arguments = {"--batch"};
  o.arguments.insert(o.arguments.end(), more.begin(), more.end());
  return o;
}

// The batch console must be the plain one with each answer line and its
// CR LF put in exactly where the plain run waited for that answer: where
// the prompt's line ends and the next record's line break is still owed.
void expect_plain_console_with_answers(const std::string& batch_out, const std::string& plain_out,
                                       const std::vector<std::string>& answers) {
  // `i` walks the batch console, `j` the plain one, and `next` is the answer due to be shown.
  // Equal bytes move both on; at the first difference the batch text must hold the next answer.
  // With plain "T: \r\nNext" and batch "T: 100\r\n\r\nNext", both reach the end of "T: ",
  // "100\r\n" is skipped in the batch text alone, and the second CR LF then matches the plain one.
  // An answer must not be empty or begin with CR, or the start of its echo would match the plain
  // line break.
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t next = 0;
  while (i < batch_out.size()) {
    // The test of `j` comes first: once the plain text is used up, what is left of the batch text
    // can only be accepted as an answer.
    if (j < plain_out.size() && batch_out[i] == plain_out[j]) {
      ++i;
      ++j;
      continue;
    }
    // Has to stop here, because answers[next] below would read past the end. An ASSERT leaves only
    // this helper; the calling test goes on.
    ASSERT_LT(next, answers.size()) << "more output than a plain run at byte " << i;
    const std::string echo = answers[next] + "\r\n";
    ASSERT_EQ(batch_out.compare(i, echo.size(), echo), 0)
        << "answer " << next + 1 << " (" << answers[next] << ") not shown at byte " << i;
    // Looks at the plain line break without moving `j`, so the next rounds of the loop still have
    // to find that same CR LF in the batch text after the echo.
    ASSERT_EQ(plain_out.compare(j, 2, "\r\n"), 0)
        << "answer " << next + 1 << " shown where the plain run did not wait for it";
    i += echo.size();
    ++next;
  }
  // The loop ends with the batch text, so a batch console that is cut short, or leaves out its
  // last answers, shows up only in these two checks.
  EXPECT_EQ(j, plain_out.size()) << "the batch console stops early";
  EXPECT_EQ(next, answers.size()) << "answers not shown";
}

TEST(Batch, ExampleFilesGiveThePlainRunsFilesAndShowEveryAnswer) {
  for (const char* name :
       {"omega_100_300K.answers", "phichi_falling.answers", "quick_check.answers"}) {
    SCOPED_TRACE(name);
    const std::string answers = example(name);
    // One plain run per example is the reference for both forms of the input. If it fails there is
    // nothing to compare with, hence the ASSERT.
    const e2e::run_result plain = e2e::run_vtcollect(answers);
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    // Also with the line ends of a file written on Windows.
    for (const std::string& input : {answers, joined(split_lines(answers), "\r\n")}) {
      const e2e::run_result r = e2e::run_vtcollect(input, batch());
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.files, plain.files);
      // The answers come from the file as stored, not from `input`: with Windows line ends the CR
      // must count as part of the line end, since an echo of "100\r\r\n" would not match
      // "100\r\n".
      expect_plain_console_with_answers(r.out, plain.out, split_lines(answers));
    }
  }
}

// The prompt that ends `b` with the answer typed after it, then the empty
// line that the Enter leaves before the next record.
block answered(block b, const std::string& answer) {
  // `b` is a copy, so the shared prompt text stays as it is. It must hold at least one line, the
  // prompt itself: a block ending in "T: " answered with "100" ends in "T: 100" and an empty line.
  b.back() += answer;
  b.push_back("");
  return b;
}

// Each answer is shown as typed, its comment too.
TEST(Batch, TranscriptReadsLikeTheExampleSession) {
  const std::string answers = example("omega_100_300K.answers");
  const std::vector<std::string> lines = split_lines(answers);
  // Line numbers from the answer set are used as positions in the file, which holds only while
  // both have the same number of lines.
  ASSERT_EQ(lines.size(), e2e::omega_example.lines().size());
  // Questions count their lines from 1 and the vector from 0. at() throws where a wrong number
  // would otherwise read past the end.
  const auto typed = [&lines](q question) { return lines.at(example_line(question) - 1); };
  // Two lines are pinned as literal text, because the expected screen below takes its answers from
  // the same file: a file whose lines had shifted would otherwise shift the expectation with it.
  EXPECT_EQ(typed(q::t_initial), "100                ! initial temperature (K)");
  EXPECT_EQ(typed(q::space_group), "P21/c") << "the space group is a whole line, without comment";
  // Blocks inside answered() are those where the program waits for input; the others are printed
  // without a stop. The order is that of the dialogue, and it must be kept, as the whole screen is
  // compared as one text.
  const std::vector<std::string> expected = join({
      banner,
      answered(label_prompt, typed(q::label)),
      temperature_header,
      answered(initial_prompt, typed(q::t_initial)),
      answered(final_prompt, typed(q::t_final)),
      answered(step_prompt, typed(q::t_step)),
      answered(speed_prompt, typed(q::ramp_speed)),
      scans_header,
      answered(scan_type_menu, typed(q::scan_type)),
      answered(distance_prompt, typed(q::distance)),
      answered(frame_width_prompt, typed(q::frame_width)),
      answered(scan_width_prompt, typed(q::scan_width)),
      answered(time_prompt, typed(q::time_per_frame)),
      answered(plan_of_11_omega_points, typed(q::t_ending)),
      nkcd_cmd_created,
      {""},
      answered(shutdown_prompt, typed(q::shutdown)),
      {" "},
      answered(execute_prompt, typed(q::execute)),
      {" "},
      answered(cell_method_menu, typed(q::cell_method)),
      answered(continue_question, typed(q::continue_process)),
      answered(space_group_question, typed(q::space_group)),
      lists_created(
          {html_list_created, denzo_x_list_created, denzo_out_list_created, nprocess_list_created}),
      closing_instructions,
  });
  const e2e::run_result r = e2e::run_vtcollect(answers, batch());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, e2e::screen(expected));
}

// The omega example with one change, and the one message it must give.
struct refusal_case {
  const char* title;
  // Gets a fresh copy of the good lines and may replace, drop or append one.
  std::function<void(std::vector<std::string>&)> change;
  // The whole of standard error, compared for equality, so a second message would fail the case
  // too.
  std::string message;
};

// The answer to `question` replaced by `text`.
std::function<void(std::vector<std::string>&)> line_is(q question, std::string text) {
  // Captures by copy: the function is kept in the table long after the parameters of line_is are
  // gone.
  return [=](std::vector<std::string>& lines) { lines.at(example_line(question) - 1) = text; };
}

std::string refused(std::size_t line, const std::string& question, const std::string& typed,
                    const std::string& problem, const std::string& accepted) {
  return "vtcollect: --batch: input line " + std::to_string(line) + ", " + question + ": \"" +
         typed + "\" " + problem + "; accepted: " + accepted + ". No file was written.\r\n";
}

// The refusal of the answer to `at` in the omega example.
std::string refused(q at, const std::string& question, const std::string& typed,
                    const std::string& problem, const std::string& accepted) {
  return refused(example_line(at), question, typed, problem, accepted);
}

// The line after the last answer of the omega example.
const std::size_t after_the_example = e2e::omega_example.lines().size() + 1;

// These texts must stay above refusal_cases, which copies them while it is being built: objects at
// namespace scope in one file are initialized from top to bottom.
const std::string temperature_range = "a number from 90 to 370";
const std::string step_accepted =
    "a finite number other than 0 that gives at most 2801 temperature points";
const std::string yes_no = "y, Y, n or N";

// Each row spoils one thing, so just one line can be named. The expected text shows a tab as \x09
// and an escape byte as \x1b, and keeps the quotes that were typed. The reason depends on the
// question: "nan" is out of range where limits are given, while "inf" as a step, which has no such
// limits, is not a finite number.
const refusal_case refusal_cases[] = {
    {"out of range", line_is(q::t_initial, "89"),
     refused(q::t_initial, "the initial temperature", "89", "is out of range", temperature_range)},
    {"not a number at a bounded question", line_is(q::scan_width, "nan"),
     refused(q::scan_width, "the total omega width", "nan", "is out of range",
             "a number from 5 to 90")},
    {"scan type 3", line_is(q::scan_type, "3"),
     refused(q::scan_type, "the scan type", "3", "is not one of the choices",
             "1 (omega scans) or 2 (phi/chi scans)")},
    {"a step that is not finite", line_is(q::t_step, "inf"),
     refused(q::t_step, "the temperature step", "inf", "is not a finite number", step_accepted)},
    {"a step too small", line_is(q::t_step, "0.01"),
     refused(q::t_step, "the temperature step", "0.01", "gives more than 2801 temperature points",
             step_accepted)},
    {"a step of 0", line_is(q::t_step, "0"),
     refused(q::t_step, "the temperature step", "0", "gives no temperature point", step_accepted)},
    {"a decimal comma", line_is(q::t_step, "0,5"),
     refused(q::t_step, "the temperature step", "0,5",
             "holds more than one value (a decimal takes a point, not a comma)", step_accepted)},
    {"two numbers", line_is(q::distance, "12 34"),
     refused(q::distance, "the crystal-detector distance", "12 34", "holds more than one value",
             "a number from 25 to 165")},
    {"two unquoted words", line_is(q::label, "Si crystal"),
     refused(q::label, "the experiment label", "Si crystal",
             "holds more than one value (a text with blanks goes in quotes)",
             "one text of at most 64 characters, not blank, in quotes when it holds blanks")},
    {"a quote not closed on its line", line_is(q::label, "'Si crystal"),
     refused(q::label, "the experiment label", "'Si crystal",
             "opens a quoted text that does not end on its line",
             "one text of at most 64 characters, not blank, in quotes when it holds blanks")},
    {"an empty line", line_is(q::t_final, ""),
     refused(q::t_final, "the final temperature", "", "is blank", temperature_range)},
    {"a line of blanks", line_is(q::ramp_speed, " \t "),
     refused(q::ramp_speed, "the ramp speed", " \\x09 ", "is blank", "a number from 1 to 360")},
    {"a lone comma", line_is(q::time_per_frame, ","),
     refused(q::time_per_frame, "the time per frame", ",",
             "gives no value, which would keep the earlier one",
             "a number from 1 to 120")},
    {"a lone slash", line_is(q::shutdown, "/"),
     refused(q::shutdown, "the shutdown answer", "/",
             "gives no value, which would keep the earlier one",
             yes_no)},
    {"a repeat count without a value", line_is(q::t_initial, "3*"),
     refused(q::t_initial, "the initial temperature", "3*",
             "gives no value, which would keep the earlier one", temperature_range)},
    {"yes at the continue question", line_is(q::continue_process, "yes"),
     refused(q::continue_process, "the continue answer", "yes", "is not one of the answers",
             yes_no)},
    {"a blank before y", line_is(q::execute, "' y'"),
     refused(q::execute, "the execute answer", "' y'", "is not one of the answers", yes_no)},
    {"menu choice 3", line_is(q::cell_method, "3"),
     refused(q::cell_method, "the cell determination choice", "3", "is not one of the answers",
             "0, 1 or 2")},
    {"menu choice 01", line_is(q::cell_method, "01"),
     refused(q::cell_method, "the cell determination choice", "01", "is not one of the answers",
             "0, 1 or 2")},
    {"a blank space group", line_is(q::space_group, "   "),
     refused(q::space_group, "the space group", "   ", "is blank",
             "a space-group symbol such as P21/c, not blank, of at most 16 characters")},
    {"letters for a temperature", line_is(q::t_ending, "abc"),
     refused(q::t_ending, "the ending temperature", "abc", "is not a number", temperature_range)},
    {"a decimal point in the scan type", line_is(q::scan_type, "1."),
     refused(q::scan_type, "the scan type", "1.", "is not a whole number",
             "1 (omega scans) or 2 (phi/chi scans)")},
    {"a quoted number", line_is(q::t_initial, "'100'"),
     refused(q::t_initial, "the initial temperature", "'100'", "is quoted, where a number is read",
             temperature_range)},
    {"a number beyond any real", line_is(q::t_initial, "1e39"),
     refused(q::t_initial, "the initial temperature", "1e39", "is beyond the range of a number",
             temperature_range)},
    {"an escape byte shown escaped", line_is(q::frame_width, "1\x1b[2J"),
     refused(q::frame_width, "the omega width per frame", "1\\x1b[2J", "is not a number",
             "a number from 0.5 to 2")},
    {"the input ends early", [](std::vector<std::string>& l) { l.pop_back(); },
     "vtcollect: --batch: the input ends after line " +
         std::to_string(example_line(q::space_group) - 1) +
         ", with no answer for the space group; accepted: a space-group symbol such as P21/c, not "
         "blank, of at most 16 characters. No file was written.\r\n"},
    {"a line left over", [](std::vector<std::string>& l) { l.push_back("P21/c"); },
     refused(after_the_example, "after the last question", "P21/c", "is left over",
             "the end of the input")},
    {"an empty line left over", [](std::vector<std::string>& l) { l.push_back(""); },
     refused(after_the_example, "after the last question", "", "is left over",
             "the end of the input")},
};

// Files an earlier run left: a refused input must not touch them.
const std::map<std::string, std::string> earlier_files = {
    {"nkcd.cmd", "earlier command file\r\n"},
    {"TK_dirax_out.buf", "! TITLE: earlier\r\n!\r\n"},
};

TEST(Batch, RefusedInputWritesNothingAndNamesItsLine) {
  const std::vector<std::string> good = split_lines(example("omega_100_300K.answers"));
  // The expected messages take their line numbers from the answer set, so the file must have as
  // many lines for them to be right.
  ASSERT_EQ(good.size(), e2e::omega_example.lines().size());
  for (const refusal_case& c : refusal_cases) {
    SCOPED_TRACE(c.title);
    // A copy for each case, so that the changes do not add up.
    std::vector<std::string> lines = good;
    c.change(lines);
    for (const char* also : {"", "--dry-run"}) {
      SCOPED_TRACE(also);
      e2e::run_options o = batch();
      // The empty string stands for no further argument and must not be passed on: the program
      // takes an empty argument as an extra operand and would end with status 2 instead of 3.
      if (*also != '\0') o.arguments.push_back(also);
      o.files_before = earlier_files;
      const e2e::run_result r = e2e::run_vtcollect(joined(lines), o);
      EXPECT_EQ(r.exit_code, 3);
      EXPECT_EQ(r.err, c.message);
      EXPECT_EQ(r.out, "") << "nothing is shown before the input has passed";
      // Equality covers both sides: the earlier files keep their contents, and no new file appears
      // beside them.
      EXPECT_EQ(r.files, earlier_files);
    }
  }
}

// A phi/chi file has no continue answer and no space group: answers meant
// for one scan type do not fit the other.
TEST(Batch, AnswersOfTheOtherScanTypeAreRefused) {
  std::vector<std::string> phichi = split_lines(example("phichi_falling.answers"));
  // Taken before the insertion, so it is the number of the first appended line. Of the two extra
  // lines only this one, "y", is named.
  const std::size_t first_extra = phichi.size() + 1;
  phichi.insert(phichi.end(), {"y", "P21"});
  const e2e::run_result r = e2e::run_vtcollect(joined(phichi), batch());
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, refused(first_extra, "after the last question", "y", "is left over",
                           "the end of the input"));
  EXPECT_TRUE(r.files.empty());
}

TEST(Batch, EmptyOrClosedInputIsRefused) {
  const std::string message =
      "vtcollect: --batch: the input is empty, with no answer for the experiment label; "
      "accepted: one text of at most 64 characters, not blank, in quotes when it holds blanks. "
      "No file was written.\r\n";
  e2e::run_options closed = batch();
  closed.close_stdin = true;
  // An empty input and a closed one must read the same to the user. The message gives no input
  // line number, as there is no line to name.
  for (const e2e::run_options& o : {batch(), closed}) {
    const e2e::run_result r = e2e::run_vtcollect("", o);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, message);
    EXPECT_TRUE(r.files.empty());
  }
}

// 1 MiB of input is read and judged; one byte more is refused unread.
TEST(Batch, InputIsBoundedAtOneMebibyte) {
  const std::string answers = example("omega_100_300K.answers");
  std::string at_limit = answers + "x";
  // Fills up to exactly 1048576 bytes, less one for the closing line end. If the answers took 500
  // bytes, the "x" makes 501, 1048074 more follow, and the line end completes the count.
  at_limit += std::string((1u << 20) - at_limit.size() - 1, 'x') + "\n";
  ASSERT_EQ(at_limit.size(), 1u << 20);

  e2e::run_result r = e2e::run_vtcollect(at_limit, batch());
  EXPECT_EQ(r.exit_code, 3);
  // All answers pass, and the long run of x is the line after them. The message shows its first 64
  // characters and "...", so a huge line cannot flood standard error.
  EXPECT_EQ(r.err, refused(split_lines(answers).size() + 1, "after the last question",
                           std::string(64, 'x') + "...",
                           "is left over", "the end of the input"));

  // The added byte is only an empty line, yet the size alone decides: the message names neither a
  // line nor a question, which is why refused() is not used for it.
  r = e2e::run_vtcollect(at_limit + "\n", batch());
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err,
            "vtcollect: --batch: the input holds more than 1048576 bytes; accepted: at most 1 MiB "
            "of answers. No file was written.\r\n");
  EXPECT_TRUE(r.files.empty());
  EXPECT_EQ(r.out, "");
}

// What a plain run does with an answer the batch rules refuse: the rules
// catch exactly the inputs that a plain run takes in another way.
TEST(Batch, PlainRunOfARefusedInputIsUnchanged) {
  std::vector<std::string> lines = split_lines(example("omega_100_300K.answers"));
  // Means no at the continue question; P21/c is then left over.
  lines.at(example_line(q::continue_process) - 1) = "yes";
  // Run without --batch. The refusal table holds this same change under "yes at the continue
  // question", where it ends with status 3.
  const e2e::run_result r = e2e::run_vtcollect(joined(lines));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.files.count("TK_input"), 1u);
  // The answer recorded in TK_input is the proof that "yes" was taken as no; the exit status alone
  // would not tell.
  EXPECT_NE(r.files.at("TK_input").find("n               ! continue data process\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace batch_test
