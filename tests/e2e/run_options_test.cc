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

// The dialogue of a one-point omega run at 100 K (or a phi/chi run), up to
// and including the ending temperature.
std::string dialogue(bool phichi = false, std::string_view ending = "293") {
  std::string input = e2e::answers({"Si", "100", "100", "1", "120"});
  input += phichi ? e2e::answers({"2", "40", "20"}) : e2e::answers({"1", "40", "1", "30", "20"});
  input += std::string(ending) + "\n";
  return input;
}

std::string with_options(std::initializer_list<std::string_view> option_answers,
                         bool phichi = false) {
  std::string input = dialogue(phichi);
  for (std::string_view a : option_answers) input += std::string(a) + "\n";
  return input;
}

using test_support::split_records;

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
  std::vector<std::string_view> answers;  // shutdown, execute, menu, continue, ...
  flags expected;
};

TEST(RunOptions, ShutdownAndExecuteAnswers) {
  // Yes is a first character y or Y; the execute answer is first shifted
  // left over its leading blanks, the shutdown answer is not.
  const option_case cases[] = {
      {"shutdown yes", {"yes", "n", "0", "n"}, {'y', 'n', '0', 'n'}},
      {"shutdown Yes", {"Yes", "n", "0", "n"}, {'y', 'n', '0', 'n'}},
      {"shutdown n", {"n", "y", "0", "n"}, {'n', 'y', '0', 'n'}},
      {"shutdown no", {"no", "y", "0", "n"}, {'n', 'y', '0', 'n'}},
      {"shutdown x", {"x", "y", "0", "n"}, {'n', 'y', '0', 'n'}},
      {"shutdown quoted blank", {"' '", "y", "0", "n"}, {'n', 'y', '0', 'n'}},
      {"shutdown blank then y", {"' y'", "n", "0", "n"}, {'n', 'n', '0', 'n'}},
      {"execute yes", {"n", "yes", "0", "n"}, {'n', 'y', '0', 'n'}},
      {"execute Yes", {"n", "Yes", "0", "n"}, {'n', 'y', '0', 'n'}},
      {"execute n", {"y", "n", "0", "n"}, {'y', 'n', '0', 'n'}},
      {"execute no", {"y", "no", "0", "n"}, {'y', 'n', '0', 'n'}},
      {"execute x", {"y", "x", "0", "n"}, {'y', 'n', '0', 'n'}},
      {"execute quoted blank", {"y", "' '", "0", "n"}, {'y', 'n', '0', 'n'}},
      {"execute blank then y", {"n", "' y'", "0", "n"}, {'n', 'y', '0', 'n'}},
      // A comma or a slash assigns nothing: the previous answer decides.
      {"execute comma after shutdown y", {"y", ",", "0", "n"}, {'y', 'y', '0', 'n'}},
      {"execute slash after shutdown Y", {"Y", "/", "0", "n"}, {'y', 'y', '0', 'n'}},
      {"execute comma after shutdown n", {"n", ",", "0", "n"}, {'n', 'n', '0', 'n'}},
      {"comma at the first question", {",", ",", "0", "n"}, {'n', 'n', '0', 'n'}},
  };
  for (const option_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input = dialogue();
    for (std::string_view a : c.answers) input += std::string(a) + "\n";
    expect_flags(e2e::run_vtcollect(input), c.expected);
  }
}

TEST(RunOptions, MenuAndContinueAnswers) {
  // The menu judges the first character: 0 none, 2 rotindex, anything else
  // denzoindex. Continue is yes for exactly "y" or a first character Y. The
  // last answer is the space group, read only when the process continues.
  const option_case cases[] = {
      {"menu 0", {"n", "n", "0", "n"}, {'n', 'n', '0', 'n'}},
      {"menu 0.5", {"n", "n", "0.5", "n"}, {'n', 'n', '0', 'n'}},
      {"menu 2", {"n", "n", "2", "n"}, {'n', 'n', '2', 'n'}},
      {"menu 21", {"n", "n", "21", "n"}, {'n', 'n', '2', 'n'}},
      {"menu 1", {"n", "n", "1", "n"}, {'n', 'n', '1', 'n'}},
      {"menu 3", {"n", "n", "3", "n"}, {'n', 'n', '1', 'n'}},
      {"menu a", {"n", "n", "a", "n"}, {'n', 'n', '1', 'n'}},
      {"menu quoted blank", {"n", "n", "' '", "n"}, {'n', 'n', '1', 'n'}},
      {"continue y", {"n", "n", "0", "y", "P21"}, {'n', 'n', '0', 'y'}},
      {"continue Yes", {"n", "n", "0", "Yes", "P21"}, {'n', 'n', '0', 'y'}},
      {"continue yes", {"n", "n", "0", "yes", "P21"}, {'n', 'n', '0', 'n'}},
      {"continue ye", {"n", "n", "0", "ye", "P21"}, {'n', 'n', '0', 'n'}},
      {"continue quoted blank then y", {"n", "n", "0", "' y'", "P21"}, {'n', 'n', '0', 'n'}},
      // The continue question shares its answer with the menu.
      {"continue comma after menu 2", {"n", "n", "2", ",", "P21"}, {'n', 'n', '2', 'n'}},
      {"continue comma after menu y", {"n", "n", "y", ",", "P21"}, {'n', 'n', '1', 'y'}},
      {"continue slash after menu Yes", {"n", "n", "Yes", "/", "P21"}, {'n', 'n', '1', 'y'}},
  };
  for (const option_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input = dialogue();
    for (std::string_view a : c.answers) input += std::string(a) + "\n";
    const e2e::run_result r = e2e::run_vtcollect(input);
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
    const e2e::run_result r = e2e::run_vtcollect(with_options({"y", "y", menu}, true));
    expect_flags(r, {'y', 'y', menu == "y" ? '1' : menu[0], 'n'});
    EXPECT_EQ(r.out.find("Continue the process"), std::string::npos);
  }
}

TEST(RunOptions, EndingTemperatureRange) {
  struct ending_case {
    const char* answers;
    int prompts;
    const char* field;  // the ending temperature kept, fixed(6,2)
  };
  const ending_case cases[] = {
      {"80\n90", 2, " 90.00"},
      {"370", 1, "370.00"},
      {"370.1\nnan\n89.99\n200", 4, "200.00"},
  };
  for (const ending_case& c : cases) {
    SCOPED_TRACE(c.answers);
    std::string input = dialogue(false, c.answers);
    input += e2e::answers({"n", "n", "0", "n"});
    const e2e::run_result r = e2e::run_vtcollect(input);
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
  const e2e::run_result r = e2e::run_vtcollect(dialogue());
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
  struct stop_case {
    const char* name;
    std::vector<std::string_view> answers;
  };
  const stop_case cases[] = {
      {"at the execute question", {"y"}},
      {"at the menu", {"y", "y"}},
      {"at the continue question", {"y", "y", "0"}},
      {"at the space group", {"y", "y", "0", "y"}},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input = dialogue();
    for (std::string_view a : c.answers) input += std::string(a) + "\n";
    const e2e::run_result r = e2e::run_vtcollect(input);
    EXPECT_EQ(r.exit_code, 12);
    EXPECT_TRUE(r.files.empty());
  }
  // Answered to the end, the same dialogue keeps its command file.
  const e2e::run_result whole = e2e::run_vtcollect(dialogue() + e2e::answers({"y", "y", "0", "n"}));
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  EXPECT_EQ(whole.files.at("nkcd.cmd"), one_point_command_file());
}

}  // namespace
}  // namespace run_options_test
