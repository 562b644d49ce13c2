// The console input ending at any question of the dialogue. The run ends with
// the end-of-input diagnostic and status 12; the question awaited is the last
// thing on the console; every file created before is closed and kept with
// all the records written until then, the last one ended by CR LF.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace {

constexpr std::string_view end_of_input =
    "An endfile record was detected in a READ statement (unit=5).";

// How each question ends on the console (its first character is not shown).
constexpr std::string_view label = " >>> Experiment label                            : ";
constexpr std::string_view initial = " >>> Enter initial temperature (90-370 K)       : ";
constexpr std::string_view final_t = " >>> Enter final temperature (90-370 K)         : ";
constexpr std::string_view step = " >>> Enter temperature step (K)                 : ";
constexpr std::string_view speed = " >>> Enter speed (1 - 360 K/h)                  : ";
constexpr std::string_view scan_type = "                      2. PhiChi scans\r\n ";
constexpr std::string_view distance = " >>> Crystal - detector distance (25. - 165. mm): ";
constexpr std::string_view frame_width = " >>> Omega width per frame (0.5-2.0 deg.)       : ";
constexpr std::string_view scan_width = " >>> Total Omega width (5-90 deg.)              : ";
constexpr std::string_view time_per_frame = " >>> Enter time per frame (1 - 120 sec.)        : ";
constexpr std::string_view ending = " >>> Enter ending temperature (90-370 K)         : ";
constexpr std::string_view shutdown = "  >>> Shutdown temperature (y,n) ? ";
constexpr std::string_view execute = " >>> Execute scans (y/n) ? ";
constexpr std::string_view menu = "  > Enter your choice :  ";
constexpr std::string_view continue_q = "  >>> Continue the process (y/n) ? ";
constexpr std::string_view space_group = "  >>> Enter space group (ex: P2):  ";

// What the files hold when the input ends at a question.
enum class files_then {
  none,
  command_file,        // nkcd.cmd, complete
  script_to_indexing,  // and manip.kccd through the cell-determination section
};

struct run_table {
  const char* name;
  std::vector<std::string_view> answers;
  // Per cut k (the first k answers given): the question awaited, the files.
  std::vector<std::pair<std::string_view, files_then>> cuts;
};

// Omega scans with everything chosen, processing included.
const run_table omega_run = {
    "omega",
    {"Si-cubic", "100", "300", "20", "120", "1", "40", "1", "30", "20", "300", "y", "y", "1", "y",
     "P 21/c"},
    {{label, files_then::none},
     {initial, files_then::none},
     {final_t, files_then::none},
     {step, files_then::none},
     {speed, files_then::none},
     {scan_type, files_then::none},
     {distance, files_then::none},
     {frame_width, files_then::none},
     {scan_width, files_then::none},
     {time_per_frame, files_then::none},
     {ending, files_then::none},
     {shutdown, files_then::command_file},
     {execute, files_then::command_file},
     {menu, files_then::command_file},
     {continue_q, files_then::script_to_indexing},
     {space_group, files_then::script_to_indexing}},
};

// Phi/chi scans with rotindex: no widths, no continue question.
const run_table phichi_run = {
    "phichi",
    {"Phase II", "300", "100", "50", "60", "2", "50", "10", "100", "y", "n", "2"},
    {{label, files_then::none},
     {initial, files_then::none},
     {final_t, files_then::none},
     {step, files_then::none},
     {speed, files_then::none},
     {scan_type, files_then::none},
     {distance, files_then::none},
     {time_per_frame, files_then::none},
     {ending, files_then::none},
     {shutdown, files_then::command_file},
     {execute, files_then::command_file},
     {menu, files_then::command_file}},
};

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string join_answers(const std::vector<std::string_view>& answers, std::size_t k) {
  std::string s;
  for (std::size_t i = 0; i < k; ++i) {
    s += answers[i];
    s += '\n';
  }
  return s;
}

// The script as it stands before the data-processing section: the whole
// script of a run without processing ends with the closing records of the
// cell determination.
std::string script_to_indexing(const std::string& full_script) {
  const std::size_t processing =
      full_script.find("echo ' '\r\necho ' ... Automatic data processing ...'\r\n");
  return full_script.substr(0, processing);
}

constexpr std::string_view indexing_closing =
    "echo ' '\r\n"
    "echo ' >>>>> End of automatic indexation '\r\n"
    "echo ' '\r\n"
    "echo ' '\r\n"
    "echo '---------------------------------------------------------------------- '\r\n"
    "echo ' '\r\n";

void check_cuts(const run_table& table) {
  const e2e::run_result full =
      e2e::run_vtcollect(join_answers(table.answers, table.answers.size()));
  ASSERT_EQ(full.exit_code, 0) << full.err;
  ASSERT_EQ(table.cuts.size(), table.answers.size());

  for (std::size_t k = 0; k < table.cuts.size(); ++k) {
    SCOPED_TRACE(std::string(table.name) + ", input cut after " + std::to_string(k) + " lines");
    const auto& [awaited, files] = table.cuts[k];
    const e2e::run_result r = e2e::run_vtcollect(join_answers(table.answers, k));
    EXPECT_EQ(r.exit_code, 12);
    EXPECT_EQ(e2e::first_line(r.err), end_of_input);
    EXPECT_TRUE(ends_with(r.out, awaited)) << r.out;
    EXPECT_EQ(r.out, full.out.substr(0, r.out.size()));

    switch (files) {
      case files_then::none:
        EXPECT_TRUE(r.files.empty());
        break;
      case files_then::command_file:
        ASSERT_EQ(r.files.size(), 1u);
        EXPECT_EQ(r.files.at("nkcd.cmd"), full.files.at("nkcd.cmd"));
        break;
      case files_then::script_to_indexing:
        ASSERT_EQ(r.files.size(), 2u);
        EXPECT_EQ(r.files.at("nkcd.cmd"), full.files.at("nkcd.cmd"));
        EXPECT_EQ(r.files.at("manip.kccd"), script_to_indexing(full.files.at("manip.kccd")));
        EXPECT_TRUE(ends_with(r.files.at("manip.kccd"), indexing_closing));
        break;
    }
  }
}

TEST(EndOfInput, AtEveryQuestionOfAnOmegaRun) { check_cuts(omega_run); }

TEST(EndOfInput, AtEveryQuestionOfAPhiChiRun) { check_cuts(phichi_run); }

// The phi/chi script has no processing section: it is complete as soon as
// the menu is answered.
TEST(EndOfInput, PhiChiScriptIsCompleteAfterTheMenu) {
  const e2e::run_result r = e2e::run_vtcollect(join_answers(phichi_run.answers, 12));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(ends_with(r.files.at("manip.kccd"), indexing_closing));
}

// The input may also end where an answer is still being looked for: after
// blank lines, inside a quoted text that goes on over lines, or while an
// out-of-range or blank answer is asked again.
TEST(EndOfInput, WhileAnAnswerIsStillAwaited) {
  struct cut {
    const char* why;
    std::string input;
    std::size_t files;
  };
  const std::string to_ending = join_answers(omega_run.answers, 10);
  const std::string to_space_group = join_answers(omega_run.answers, 15);
  const cut cuts[] = {
      {"blank lines at the label", "\n   \n\t\n", 0},
      {"open quote in the label", "'Si-cubic\nat 100 K\n", 0},
      {"temperature out of range", "x\n80\n400\n", 0},
      {"ending temperature out of range", to_ending + "80\n", 0},
      {"blank space group", to_space_group + "\n    \n", 2},
      {"line without its line end", "Si-cubic\n100", 0},
  };
  for (const cut& c : cuts) {
    SCOPED_TRACE(c.why);
    const e2e::run_result r = e2e::run_vtcollect(c.input);
    EXPECT_EQ(r.exit_code, 12);
    EXPECT_EQ(e2e::first_line(r.err), end_of_input);
    EXPECT_EQ(r.files.size(), c.files);
  }
}

// Closed standard input is the end of the input at the first question.
TEST(EndOfInput, ClosedStandardInput) {
  e2e::run_options options;
  options.close_stdin = true;
  const e2e::run_result r = e2e::run_vtcollect("", options);
  EXPECT_EQ(r.exit_code, 12);
  EXPECT_EQ(e2e::first_line(r.err), end_of_input);
  EXPECT_TRUE(ends_with(r.out, label));
  EXPECT_TRUE(r.files.empty());
}

}  // namespace
