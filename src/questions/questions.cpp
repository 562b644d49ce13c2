#include "questions/questions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>

#include "experiment/acquisition_plan.h"

namespace vtcollect {
namespace {

constexpr std::string_view label_prompt[] = {
    "  >>> Experiment label                            : "};
constexpr std::string_view initial_prompt[] = {
    "  >>> Enter initial temperature (90-370 K)       : "};
constexpr std::string_view final_prompt[] = {
    "  >>> Enter final temperature (90-370 K)         : "};
constexpr std::string_view step_prompt[] = {
    "  >>> Enter temperature step (K)                 : "};
constexpr std::string_view speed_prompt[] = {
    "  >>> Enter speed (1 - 360 K/h)                  : "};
constexpr std::string_view scan_type_menu[] = {
    "  >>> Enter scan type: 1. Omega scans",
    "                       2. PhiChi scans",
    "  ",
};
constexpr std::string_view distance_prompt[] = {
    "  >>> Crystal - detector distance (25. - 165. mm): "};
constexpr std::string_view frame_width_prompt[] = {
    "  >>> Omega width per frame (0.5-2.0 deg.)       : "};
constexpr std::string_view scan_width_prompt[] = {
    "  >>> Total Omega width (5-90 deg.)              : "};
constexpr std::string_view time_prompt[] = {
    "  >>> Enter time per frame (1 - 120 sec.)        : "};
constexpr std::string_view ending_prompt[] = {
    "  >>> Enter ending temperature (90-370 K)         : "};
constexpr std::string_view shutdown_prompt[] = {"   >>> Shutdown temperature (y,n) ? "};
constexpr std::string_view execute_prompt[] = {"  >>> Execute scans (y/n) ? "};
constexpr std::string_view cell_menu[] = {
    "   >>> Cell parameters determination versus temperature : ",
    "  ",
    "    0. No indexation",
    "    1. with DENZOINDEX",
    "    2. with ROTINDEX",
    "  ",
    "   > Enter your choice :  ",
};
constexpr std::string_view continue_prompt[] = {"   >>> Continue the process (y/n) ? "};
constexpr std::string_view space_group_prompt[] = {
    " ",
    "   >>> Enter space group (ex: P2):  ",
};

constexpr std::string_view yes_or_no = "y, Y, n or N";

// One row per answer, in the order of question_id.
constexpr std::array<question_row, 16> rows = {{
    {question_id::label, answer_kind::text, asked_when::always, "the experiment label",
     "one text, in quotes when it holds blanks", 0, 0, label_prompt, "! experiment label",
     "the experiment label", "experiment label"},
    {question_id::t_initial, answer_kind::real, asked_when::always, "the initial temperature", "",
     90, 370, initial_prompt, "! initial temperature (90-370 K)", "the initial temperature",
     "initial temperature (90-370 K)"},
    {question_id::t_final, answer_kind::real, asked_when::always, "the final temperature", "", 90,
     370, final_prompt, "! final temperature (90-370 K)", "the final temperature",
     "final temperature (90-370 K)"},
    // Its range is the count of points it gives (accepted_text).
    {question_id::t_step, answer_kind::real, asked_when::always, "the temperature step", "", 0, 0,
     step_prompt, "! temperature step", "the temperature step", "temperature step (K)"},
    {question_id::ramp_speed, answer_kind::real, asked_when::always, "the ramp speed", "", 1, 360,
     speed_prompt, "! temperature ramp speed (1-360 K/h)", "the ramp speed",
     "ramp speed (1-360 K/h)"},
    {question_id::scan_type, answer_kind::integer, asked_when::always, "the scan type",
     "1 (omega scans) or 2 (phi/chi scans)", 0, 0, scan_type_menu,
     "! scan type (1: omega / 2: phichi)", "the scan type",
     "scan type (1: omega scans, 2: phi/chi scans)", true},
    {question_id::detector_distance, answer_kind::real, asked_when::always,
     "the crystal-detector distance", "", 25, 165, distance_prompt,
     "! crystal-detector distance (25-165 mm)", "the crystal-detector distance",
     "crystal-detector distance (25-165 mm)"},
    {question_id::frame_width, answer_kind::real, asked_when::omega_scans,
     "the omega width per frame", "", 0.5f, 2.0f, frame_width_prompt, "! frame width (deg.)",
     "the frame width", "omega width per frame (0.5-2.0 deg.)"},
    {question_id::scan_width, answer_kind::real, asked_when::omega_scans, "the total omega width",
     "", 5, 90, scan_width_prompt, "! total scan width (deg.)", "the total scan width",
     "total omega width (5-90 deg.)"},
    {question_id::time_per_frame, answer_kind::real, asked_when::always, "the time per frame", "",
     1, 120, time_prompt, "! time per frame (1-120 sec.)", "the time per frame",
     "time per frame (1-120 s)"},
    {question_id::t_ending, answer_kind::real, asked_when::always, "the ending temperature", "",
     90, 370, ending_prompt, "! ending temperature (90-370 K)", "the ending temperature",
     "ending temperature (90-370 K)"},
    {question_id::shutdown, answer_kind::choice, asked_when::always, "the shutdown answer",
     yes_or_no, 0, 0, shutdown_prompt, "! shutdown temperature controler", "the shutdown answer",
     "shut the temperature controller down (y/n)"},
    {question_id::execute, answer_kind::choice, asked_when::always, "the execute answer",
     yes_or_no, 0, 0, execute_prompt, "! execute scans", "the execute answer",
     "execute the scans (y/n)"},
    {question_id::cell_method, answer_kind::choice, asked_when::always,
     "the cell determination choice", "0, 1 or 2", 0, 0, cell_menu,
     "! unit cell determination (0: no / 1: denzo / 2:rotindex)", "the cell determination",
     "cell determination (0: none, 1: DENZOINDEX, 2: ROTINDEX)"},
    {question_id::continue_process, answer_kind::choice, asked_when::omega_scans,
     "the continue answer", yes_or_no, 0, 0, continue_prompt, "! continue data process",
     "the continue answer", "continue with the automatic processing (y/n)", true},
    // Read as a whole line, so an answer file gives it without a comment.
    {question_id::space_group, answer_kind::line, asked_when::process_continues,
     "the space group", "a space-group symbol such as P21/c, not blank", 0, 0,
     space_group_prompt, "! space group (ex: P2)x", "the space group", "space group"},
}};

constexpr bool in_order() {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<std::size_t>(rows[i].id) != i) return false;
  }
  return true;
}
static_assert(in_order(), "one row per question, in the order of question_id");

// A bound as the operator would type it: 90, 0.5.
std::string bound_text(float bound) {
  char chars[32];
  const auto end = std::to_chars(std::begin(chars), std::end(chars), bound).ptr;
  return std::string(chars, end);
}

}  // namespace

std::span<const question_row> questions() { return rows; }

const question_row& row_of(question_id id) { return rows[static_cast<std::size_t>(id)]; }

std::string accepted_text(const question_row& row) {
  if (row.id == question_id::t_step) {
    return "a number other than 0 that gives at most " + std::to_string(max_temperature_points) +
           " temperature points";
  }
  if (row.accepted.empty()) {
    return "a number from " + bound_text(row.low) + " to " + bound_text(row.high);
  }
  return std::string(row.accepted);
}

question asked(const question_row& row) {
  // Built once: a question names its texts by view.
  static const std::array<std::string, rows.size()> accepted = [] {
    std::array<std::string, rows.size()> texts;
    for (std::size_t i = 0; i < rows.size(); ++i) texts[i] = accepted_text(rows[i]);
    return texts;
  }();
  return {row.what, accepted[static_cast<std::size_t>(row.id)]};
}

std::string answer_file_line(std::string value, question_id id) {
  const question_row& row = row_of(id);
  if (row.kind == answer_kind::line) return value;
  // Where the comments start, after the longest usual answer, a quoted label.
  constexpr std::size_t comment_column = 19;
  value.resize(std::max(value.size() + 1, comment_column - 1), ' ');
  return value + "! " + std::string(row.answer_comment);
}

std::string questions_help() {
  std::string text;
  int number = 0;
  for (const question_row& row : rows) {
    const std::string n = std::to_string(++number);
    text += "  " + n + std::string(4 - n.size(), ' ') + std::string(row.answer_comment);
    if (row.when == asked_when::omega_scans) text += ", omega scans only";
    if (row.when == asked_when::process_continues) text += ", when the processing continues";
    text += "\n";
  }
  return text;
}

}  // namespace vtcollect
