// The run options after the plan: the ending temperature, the shutdown and
// execute questions, the cell-determination menu and the continue question,
// seen through the answer record TK_input, and the order in which the files
// are written around them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../expected_bytes.h"
#include "../expected_files.h"
#include "../expected_text.h"
#include "../support.h"
#include "harness.h"

namespace run_options_test {
namespace {

using e2e::q;
using test_support::split_records;

// The dialogue of a one-point omega run at 100 K (or a phi/chi run), up to
// and including the ending temperature; the options are the cases'.
e2e::answer_set dialogue(bool phichi = false) {
  const e2e::answer_set omega = {
      .label = "Si",
      .t_initial = "100",
      .t_final = "100",
      .t_step = "1",
      .ramp_speed = "120",
      .scan_type = "1",
      .distance = "40",
      .frame_width = "1",
      .scan_width = "30",
      .time_per_frame = "20",
      .t_ending = "293",
  };
  return phichi ? omega.with(q::scan_type, "2") : omega;
}

// The omega dialogue with the option answers of `options`. Its continue
// answer, which need not be a plain yes or no, is typed where one is; the
// space group follows when it is given, whether or not the run reads it.
std::string with_options(const e2e::answer_set& options) {
  e2e::answer_set typed = dialogue();
  for (q question : {q::shutdown, q::execute, q::cell_method, q::space_group}) {
    typed[question] = options[question];
  }
  typed.continue_process = options.space_group.given() ? "y" : "n";
  return e2e::answers(typed.lines_with(q::continue_process, options.continue_process.typed()));
}

// TK_input holds the shutdown, execute, cell-method and continue answers as
// one character each.
struct flags {
  char shutdown, execute, method, continue_process;
};

void expect_flags(const e2e::run_result& r, const flags& f) {
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.files.count("TK_input"), 1u);
  const std::vector<std::string> lines = split_records(r.files.at("TK_input"));
  ASSERT_EQ(lines.size(), std::size_t{tk_input::answers});
  for (const auto& [answer, kept] :
       {std::pair{tk_input::shutdown, f.shutdown}, std::pair{tk_input::execute, f.execute},
        std::pair{tk_input::cell_method, f.method},
        std::pair{tk_input::continue_process, f.continue_process}}) {
    EXPECT_EQ(lines[answer], tk_input::record(answer, std::string(1, kept)));
  }
}

struct option_case {
  const char* name;
  e2e::answer_set options;  // shutdown, execute, menu, continue and space group
  flags expected;
};

TEST(RunOptions, ShutdownAndExecuteAnswers) {
  // Yes is a first character y or Y; the execute answer is first shifted
  // left over its leading blanks, the shutdown answer is not.
  const option_case cases[] = {
      {"shutdown yes",
       {.shutdown = "yes", .execute = "n", .cell_method = "0", .continue_process = "n"},
       {'y', 'n', '0', 'n'}},
      {"shutdown Yes",
       {.shutdown = "Yes", .execute = "n", .cell_method = "0", .continue_process = "n"},
       {'y', 'n', '0', 'n'}},
      {"shutdown n",
       {.shutdown = "n", .execute = "y", .cell_method = "0", .continue_process = "n"},
       {'n', 'y', '0', 'n'}},
      {"shutdown no",
       {.shutdown = "no", .execute = "y", .cell_method = "0", .continue_process = "n"},
       {'n', 'y', '0', 'n'}},
      {"shutdown x",
       {.shutdown = "x", .execute = "y", .cell_method = "0", .continue_process = "n"},
       {'n', 'y', '0', 'n'}},
      {"shutdown quoted blank",
       {.shutdown = "' '", .execute = "y", .cell_method = "0", .continue_process = "n"},
       {'n', 'y', '0', 'n'}},
      {"shutdown blank then y",
       {.shutdown = "' y'", .execute = "n", .cell_method = "0", .continue_process = "n"},
       {'n', 'n', '0', 'n'}},
      {"execute yes",
       {.shutdown = "n", .execute = "yes", .cell_method = "0", .continue_process = "n"},
       {'n', 'y', '0', 'n'}},
      {"execute Yes",
       {.shutdown = "n", .execute = "Yes", .cell_method = "0", .continue_process = "n"},
       {'n', 'y', '0', 'n'}},
      {"execute n",
       {.shutdown = "y", .execute = "n", .cell_method = "0", .continue_process = "n"},
       {'y', 'n', '0', 'n'}},
      {"execute no",
       {.shutdown = "y", .execute = "no", .cell_method = "0", .continue_process = "n"},
       {'y', 'n', '0', 'n'}},
      {"execute x",
       {.shutdown = "y", .execute = "x", .cell_method = "0", .continue_process = "n"},
       {'y', 'n', '0', 'n'}},
      {"execute quoted blank",
       {.shutdown = "y", .execute = "' '", .cell_method = "0", .continue_process = "n"},
       {'y', 'n', '0', 'n'}},
      {"execute blank then y",
       {.shutdown = "n", .execute = "' y'", .cell_method = "0", .continue_process = "n"},
       {'n', 'y', '0', 'n'}},
      // A comma or a slash assigns nothing: the previous answer decides.
      {"execute comma after shutdown y",
       {.shutdown = "y", .execute = ",", .cell_method = "0", .continue_process = "n"},
       {'y', 'y', '0', 'n'}},
      {"execute slash after shutdown Y",
       {.shutdown = "Y", .execute = "/", .cell_method = "0", .continue_process = "n"},
       {'y', 'y', '0', 'n'}},
      {"execute comma after shutdown n",
       {.shutdown = "n", .execute = ",", .cell_method = "0", .continue_process = "n"},
       {'n', 'n', '0', 'n'}},
      {"comma at the first question",
       {.shutdown = ",", .execute = ",", .cell_method = "0", .continue_process = "n"},
       {'n', 'n', '0', 'n'}},
  };
  for (const option_case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_flags(e2e::run_vtcollect(with_options(c.options)), c.expected);
  }
}

TEST(RunOptions, MenuAndContinueAnswers) {
  // The menu judges the first character: 0 none, 2 rotindex, anything else
  // denzoindex. Continue is yes for exactly "y" or a first character Y. The
  // last answer is the space group, read only when the process continues.
  const option_case cases[] = {
      {"menu 0",
       {.shutdown = "n", .execute = "n", .cell_method = "0", .continue_process = "n"},
       {'n', 'n', '0', 'n'}},
      {"menu 0.5",
       {.shutdown = "n", .execute = "n", .cell_method = "0.5", .continue_process = "n"},
       {'n', 'n', '0', 'n'}},
      {"menu 2",
       {.shutdown = "n", .execute = "n", .cell_method = "2", .continue_process = "n"},
       {'n', 'n', '2', 'n'}},
      {"menu 21",
       {.shutdown = "n", .execute = "n", .cell_method = "21", .continue_process = "n"},
       {'n', 'n', '2', 'n'}},
      {"menu 1",
       {.shutdown = "n", .execute = "n", .cell_method = "1", .continue_process = "n"},
       {'n', 'n', '1', 'n'}},
      {"menu 3",
       {.shutdown = "n", .execute = "n", .cell_method = "3", .continue_process = "n"},
       {'n', 'n', '1', 'n'}},
      {"menu a",
       {.shutdown = "n", .execute = "n", .cell_method = "a", .continue_process = "n"},
       {'n', 'n', '1', 'n'}},
      {"menu quoted blank",
       {.shutdown = "n", .execute = "n", .cell_method = "' '", .continue_process = "n"},
       {'n', 'n', '1', 'n'}},
      {"continue y",
       {.shutdown = "n", .execute = "n", .cell_method = "0", .continue_process = "y",
        .space_group = "P21"},
       {'n', 'n', '0', 'y'}},
      {"continue Yes",
       {.shutdown = "n", .execute = "n", .cell_method = "0", .continue_process = "Yes",
        .space_group = "P21"},
       {'n', 'n', '0', 'y'}},
      {"continue yes",
       {.shutdown = "n", .execute = "n", .cell_method = "0", .continue_process = "yes",
        .space_group = "P21"},
       {'n', 'n', '0', 'n'}},
      {"continue ye",
       {.shutdown = "n", .execute = "n", .cell_method = "0", .continue_process = "ye",
        .space_group = "P21"},
       {'n', 'n', '0', 'n'}},
      {"continue quoted blank then y",
       {.shutdown = "n", .execute = "n", .cell_method = "0", .continue_process = "' y'",
        .space_group = "P21"},
       {'n', 'n', '0', 'n'}},
      // The continue question shares its answer with the menu.
      {"continue comma after menu 2",
       {.shutdown = "n", .execute = "n", .cell_method = "2", .continue_process = ",",
        .space_group = "P21"},
       {'n', 'n', '2', 'n'}},
      {"continue comma after menu y",
       {.shutdown = "n", .execute = "n", .cell_method = "y", .continue_process = ",",
        .space_group = "P21"},
       {'n', 'n', '1', 'y'}},
      {"continue slash after menu Yes",
       {.shutdown = "n", .execute = "n", .cell_method = "Yes", .continue_process = "/",
        .space_group = "P21"},
       {'n', 'n', '1', 'y'}},
  };
  for (const option_case& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::run_result r = e2e::run_vtcollect(with_options(c.options));
    expect_flags(r, c.expected);
    const bool continued = c.expected.continue_process == 'y';
    EXPECT_EQ(r.out.find(">>> Enter space group") != std::string::npos, continued);
  }
}

TEST(RunOptions, PhiChiRunAsksNoContinueQuestion) {
  // The input ends after the menu answer: a continue question would meet the
  // end of the input.
  for (std::string_view menu : {"0", "2", "y"}) {
    SCOPED_TRACE(menu);
    const e2e::run_result r = e2e::run_vtcollect(dialogue(true)
                                                     .with(q::shutdown, "y")
                                                     .with(q::execute, "y")
                                                     .with(q::cell_method, std::string(menu))
                                                     .text());
    expect_flags(r, {'y', 'y', menu == "y" ? '1' : menu[0], 'n'});
    EXPECT_EQ(r.out.find("Continue the process"), std::string::npos);
  }
}

TEST(RunOptions, EndingTemperatureRange) {
  struct ending_case {
    e2e::answer typed;
    int prompts;
    const char* field;  // the ending temperature kept, fixed(6,2)
  };
  const ending_case cases[] = {
      {{"80", "90"}, 2, " 90.00"},
      {"370", 1, "370.00"},
      {{"370.1", "nan", "89.99", "200"}, 4, "200.00"},
  };
  for (const ending_case& c : cases) {
    SCOPED_TRACE(c.typed.typed().back());
    const e2e::run_result r = e2e::run_vtcollect(dialogue()
                                                     .with(q::t_ending, c.typed)
                                                     .with(q::shutdown, "n")
                                                     .with(q::execute, "n")
                                                     .with(q::cell_method, "0")
                                                     .with(q::continue_process, "n")
                                                     .text());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // One line of one blank, then the prompt as often as it is asked, then
    // the announcement of the command file.
    expected_text::block shown = expected_text::ending_header;
    for (int i = 0; i < c.prompts; ++i) {
      shown.push_back(expected_text::ending_prompt[0]);
    }
    shown.insert(shown.end(), expected_text::nkcd_cmd_created.begin(),
                 expected_text::nkcd_cmd_created.end());
    EXPECT_NE(r.out.find(expected_bytes::screen_continued(shown)), std::string::npos);
    ASSERT_EQ(r.files.count("TK_input"), 1u);
    EXPECT_EQ(test_support::record_at(r.files.at("TK_input"), tk_input::ending),
              tk_input::record(tk_input::ending, c.field));
    const std::vector<std::string> cmd = split_records(r.files.at("nkcd.cmd"));
    // The last record: the ramp to the ending temperature.
    EXPECT_EQ(cmd.back(), "CRYO RAMP " + std::string(c.field) + "  120.00   WAIT");
  }
}

// The command file of the one-point omega run, written before any option is
// asked.
std::string one_point_command_file() {
  return e2e::records({
      nkcd_cmd_layout::park_position,
      "CRYO RAMP 100.00  120.00   WAIT",
      "POS PH=0.000 DX= 40.00 KA=60.000 TH=0.000 OM=158.959",
      "FILENAME 100K_0001.kcd",
      "SCAN 10.00    30 REP=1 OM=1.00",
      "FILENAME 100K_drk.kcd",
      "SCAN 10.00   1 REP=1 SC",
      " ",
      nkcd_cmd_layout::park_position,
      "CRYO RAMP 293.00  120.00   WAIT",
  });
}

TEST(RunOptions, CommandFileIsWrittenBeforeTheShutdownQuestion) {
  const e2e::run_result r = e2e::run_vtcollect(dialogue().text_before(q::shutdown));
  EXPECT_EQ(r.exit_code, 12);
  EXPECT_EQ(e2e::first_line(r.err), test_support::end_of_input_diagnostic);
  // Written and announced, but not kept: the run did not end normally.
  EXPECT_TRUE(r.files.empty());
  // The announcement, then the shutdown question after an empty line; the
  // line break owed after the prompt is never written.
  const std::string tail =
      expected_text::ending_prompt[0] +
      expected_bytes::screen_continued(expected_text::join(
          {expected_text::nkcd_cmd_created, {""}, expected_text::shutdown_prompt}));
  EXPECT_TRUE(r.out.ends_with(tail)) << r.out;
}

TEST(RunOptions, ScriptIsWrittenAfterTheMenuAnswer) {
  // The command file comes before the options, the script after the menu
  // answer, its processing section after the continue answer; wherever the
  // input ends, none of them is kept before the run ends normally.
  const e2e::answer_set processed = dialogue()
                                       .with(q::shutdown, "y")
                                       .with(q::execute, "y")
                                       .with(q::cell_method, "0")
                                       .with(q::continue_process, "y")
                                       .with(q::space_group, "P21");
  struct stop_case {
    const char* name;
    q awaited;
  };
  const stop_case cases[] = {
      {"at the execute question", q::execute},
      {"at the menu", q::cell_method},
      {"at the continue question", q::continue_process},
      {"at the space group", q::space_group},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::run_result r = e2e::run_vtcollect(processed.text_before(c.awaited));
    EXPECT_EQ(r.exit_code, 12);
    EXPECT_TRUE(r.files.empty());
  }
  // Answered to the end, the same dialogue keeps its command file.
  const e2e::run_result whole =
      e2e::run_vtcollect(processed.with(q::continue_process, "n").text());
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  EXPECT_EQ(whole.files.at("nkcd.cmd"), one_point_command_file());
}

}  // namespace
}  // namespace run_options_test
