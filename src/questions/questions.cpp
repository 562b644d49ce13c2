/*
 * Holds the dialogue's questions as one compile-time table and answers lookups on it. The prompt
 * arrays come first, the rows point into them, and a static_assert checks that each row sits at
 * the index of its id, on which lookup by id relies. The functions below either walk the rows or
 * take one, and combine it with the experiment's record through the row's member pointers. Nothing
 * here changes that record: whether a question is asked, and which character is recorded, are
 * worked out afresh from the answers it holds at the time of the call.
 */
#include "questions/questions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>

#include "experiment/acquisition_plan.h"
#include "text/fields.h"

namespace vtcollect {
namespace {

// Each prompt is a named array at namespace scope because a row keeps just a span of it: the array
// has to outlive the row, and a constexpr row can refer to static storage alone. This holds for a
// prompt of one record too.
constexpr std::string_view label_prompt[] = {
    "  >>> Experiment label                            : "};
// The range in a prompt is plain text, not derived from the row's low and high. Changing a bound
// means changing it here and in the row's record_comment and answer_comment as well;
// accepted_text() follows the row by itself.
constexpr std::string_view initial_prompt[] = {
    "  >>> Enter initial temperature (90-370 K)       : "};
constexpr std::string_view final_prompt[] = {
    "  >>> Enter final temperature (90-370 K)         : "};
constexpr std::string_view step_prompt[] = {
    "  >>> Enter temperature step (K)                 : "};
constexpr std::string_view speed_prompt[] = {
    "  >>> Enter speed (1 - 360 K/h)                  : "};
// The menu number is not the value kept. The row's characters are "21", indexed by omega_scans: 1
// stands for menu answer 1, omega scans, and 0 for menu answer 2, phi/chi scans.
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
// Here the menu number is the value kept: the row's characters "012" put each digit at its own
// index, so a new choice has to extend that string in the same order.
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

// Being non-empty, this text also keeps accepted_text() from building a numeric range for the y or
// n rows, whose low and high stay 0.
constexpr std::string_view yes_or_no = "y, Y, n or N";

// The rows of the questions answered y or n: choice 0 is n.
constexpr question_row yes_no_row(question_id id, asked_when when, std::string_view what,
                                  std::span<const std::string_view> prompt,
                                  std::string_view record_comment, std::string_view answer_comment,
                                  std::int32_t kappa_ccd_module::*flag,
                                  bool decides_what_follows = false) {
  // The characters "ny" are indexed by the flag, so 0 gives n and 1 gives y; turning the string
  // round would invert each recorded answer. The one text what serves both the dialogue's messages
  // and the diagnostics of a TK_input read.
  return {.id = id,
          .kind = answer_kind::choice,
          .when = when,
          .what = what,
          .accepted = yes_or_no,
          .prompt = prompt,
          .record_comment = record_comment,
          .record_what = what,
          .answer_comment = answer_comment,
          .decides_what_follows = decides_what_follows,
          .recorded = recorded_as::character,
          .choice = flag,
          .characters = "ny",
          .characters_text = "y or n"};
}

// One row per answer, in the order of question_id.
constexpr std::array<question_row, question_count> rows = {{
    {.id = question_id::label,
     .kind = answer_kind::text,
     .what = "the experiment label",
     .accepted = "one text of at most 64 characters, not blank, in quotes when it holds blanks",
     .prompt = label_prompt,
     .record_comment = "! experiment label",
     .record_what = "the experiment label",
     .answer_comment = "experiment label",
     .recorded = recorded_as::text,
     // Its first 16 characters; code 0 when none was given.
     .text = [](const kappa_ccd_module& m) -> std::string {
       return text(m.experiment_label, 16);
     }},
    {.id = question_id::t_initial,
     .kind = answer_kind::real,
     .what = "the initial temperature",
     .low = 90,
     .high = 370,
     .prompt = initial_prompt,
     .record_comment = "! initial temperature (90-370 K)",
     .record_what = "the initial temperature",
     .answer_comment = "initial temperature (90-370 K)",
     .real = &kappa_ccd_module::t_initial},
    {.id = question_id::t_final,
     .kind = answer_kind::real,
     .what = "the final temperature",
     .low = 90,
     .high = 370,
     .prompt = final_prompt,
     .record_comment = "! final temperature (90-370 K)",
     .record_what = "the final temperature",
     .answer_comment = "final temperature (90-370 K)",
     .real = &kappa_ccd_module::t_final},
    // Its range is the count of points it gives (accepted_text); TK_input
    // shows a step too wide for its field as asterisks.
    {.id = question_id::t_step,
     .kind = answer_kind::real,
     .what = "the temperature step",
     .prompt = step_prompt,
     .record_comment = "! temperature step",
     .record_what = "the temperature step",
     .answer_comment = "temperature step (K)",
     .real = &kappa_ccd_module::t_step},
    {.id = question_id::ramp_speed,
     .kind = answer_kind::real,
     .what = "the ramp speed",
     .low = 1,
     .high = 360,
     .prompt = speed_prompt,
     .record_comment = "! temperature ramp speed (1-360 K/h)",
     .record_what = "the ramp speed",
     .answer_comment = "ramp speed (1-360 K/h)",
     .real = &kappa_ccd_module::ramp_speed},
    {.id = question_id::scan_type,
     .kind = answer_kind::integer,
     .what = "the scan type",
     .accepted = "1 (omega scans) or 2 (phi/chi scans)",
     .prompt = scan_type_menu,
     .record_comment = "! scan type (1: omega / 2: phichi)",
     .record_what = "the scan type",
     .answer_comment = "scan type (1: omega scans, 2: phi/chi scans)",
     .decides_what_follows = true,
     .recorded = recorded_as::character,
     .choice = &kappa_ccd_module::omega_scans,
     .characters = "21",
     .characters_text = "1 or 2"},
    {.id = question_id::detector_distance,
     .kind = answer_kind::real,
     .what = "the crystal-detector distance",
     .low = 25,
     .high = 165,
     .prompt = distance_prompt,
     .record_comment = "! crystal-detector distance (25-165 mm)",
     .record_what = "the crystal-detector distance",
     .answer_comment = "crystal-detector distance (25-165 mm)",
     .real = &kappa_ccd_module::detector_distance},
    {.id = question_id::frame_width,
     .kind = answer_kind::real,
     .when = asked_when::omega_scans,
     .what = "the omega width per frame",
     .low = 0.5f,
     .high = 2.0f,
     .prompt = frame_width_prompt,
     .record_comment = "! frame width (deg.)",
     .record_what = "the frame width",
     .answer_comment = "omega width per frame (0.5-2.0 deg.)",
     .real = &kappa_ccd_module::frame_width},
    {.id = question_id::scan_width,
     .kind = answer_kind::real,
     .when = asked_when::omega_scans,
     .what = "the total omega width",
     .low = 5,
     .high = 90,
     .prompt = scan_width_prompt,
     .record_comment = "! total scan width (deg.)",
     .record_what = "the total scan width",
     .answer_comment = "total omega width (5-90 deg.)",
     .real = &kappa_ccd_module::scan_width},
    {.id = question_id::time_per_frame,
     .kind = answer_kind::real,
     .what = "the time per frame",
     .low = 1,
     .high = 120,
     .prompt = time_prompt,
     .record_comment = "! time per frame (1-120 sec.)",
     .record_what = "the time per frame",
     .answer_comment = "time per frame (1-120 s)",
     .real = &kappa_ccd_module::time_per_frame},
    {.id = question_id::t_ending,
     .kind = answer_kind::real,
     .what = "the ending temperature",
     .low = 90,
     .high = 370,
     .prompt = ending_prompt,
     .record_comment = "! ending temperature (90-370 K)",
     .record_what = "the ending temperature",
     .answer_comment = "ending temperature (90-370 K)",
     .real = &kappa_ccd_module::t_ending},
    yes_no_row(question_id::shutdown, asked_when::always, "the shutdown answer", shutdown_prompt,
               "! shutdown temperature controler", "shut the temperature controller down (y/n)",
               &kappa_ccd_module::shutdown_temperature),
    yes_no_row(question_id::execute, asked_when::always, "the execute answer", execute_prompt,
               "! execute scans", "execute the scans (y/n)", &kappa_ccd_module::execute_scans),
    {.id = question_id::cell_method,
     .kind = answer_kind::choice,
     .what = "the cell determination choice",
     .accepted = "0, 1 or 2",
     .prompt = cell_menu,
     .record_comment = "! unit cell determination (0: no / 1: denzo / 2:rotindex)",
     .record_what = "the cell determination",
     .answer_comment = "cell determination (0: none, 1: DENZOINDEX, 2: ROTINDEX)",
     .recorded = recorded_as::character,
     .choice = &kappa_ccd_module::cell_method,
     .characters = "012",
     .characters_text = "0, 1 or 2"},
    yes_no_row(question_id::continue_process, asked_when::omega_scans, "the continue answer",
               continue_prompt, "! continue data process",
               "continue with the automatic processing (y/n)",
               &kappa_ccd_module::continue_process, true),
    // Read as a whole line, so an answer file gives it without a comment.
    // Never asked, it keeps its 16 code-0 characters.
    {.id = question_id::space_group,
     .kind = answer_kind::line,
     .when = asked_when::process_continues,
     .what = "the space group",
     .accepted = "a space-group symbol such as P21/c, not blank, of at most 16 characters",
     .prompt = space_group_prompt,
     .record_comment = "! space group (ex: P2)x",
     .record_what = "the space group",
     .answer_comment = "space group",
     .recorded = recorded_as::text,
     .text = [](const kappa_ccd_module& m) -> std::string {
       return std::string(text(m.space_group));
     }},
}};

// Also catches a forgotten row: the array has question_count elements, so a missing initializer
// leaves a default row at the end, whose id is label (0) and not its index.
constexpr bool in_order() {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<std::size_t>(rows[i].id) != i) return false;
  }
  return true;
}
// Without this check, a row out of place would compile and row_of() would hand back another
// question's prompt, range and field.
static_assert(in_order(), "one row per question, in the order of question_id");

// A bound as the operator would type it: 90, 0.5.
std::string bound_text(float bound) {
  // With no format or precision given, to_chars writes the shortest text that reads back as the
  // same float, so 2.0f gives "2". No float needs 32 characters in that form, so the result's
  // error code is not consulted.
  char chars[32];
  const auto end = std::to_chars(std::begin(chars), std::end(chars), bound).ptr;
  // to_chars adds no terminating null; the returned pointer is what marks the end of the text.
  return std::string(chars, end);
}

}  // namespace

// The span views a constexpr array of static storage, so callers may keep it, or references to its
// rows, for the whole run.
std::span<const question_row> questions() { return rows; }

// The index is not checked at run time: id has to be one of the enumerators.
const question_row& row_of(question_id id) { return rows[static_cast<std::size_t>(id)]; }

// Reads the answers already stored in m, so it has to be called after the questions before this
// row have been answered. Asked earlier, it would judge by the field's starting value.
bool is_asked(const question_row& row, const kappa_ccd_module& m) {
  switch (row.when) {
    case asked_when::always:
      return true;
    case asked_when::omega_scans:
      return m.omega_scans != 0;
    case asked_when::process_continues:
      // Both flags are tested because the continue question is itself put for omega scans alone:
      // with phi/chi scans, a continue_process that is not 0 must not bring up the space group.
      return m.omega_scans != 0 && m.continue_process != 0;
  }
  // Reached only by a value outside the enumerators, since each of them returns in the switch.
  return true;
}

// Valid only for rows recorded as a character. In the others choice is a null member pointer,
// which must not be dereferenced, and characters is empty, so size() - 1 would wrap round.
char recorded_character(const question_row& row, const kappa_ccd_module& m) {
  const std::int32_t choice = m.*row.choice;
  const std::size_t last = row.characters.size() - 1;
  // The sign is tested before the cast, because a negative value turned into size_t would become
  // huge. With "012", choice 2 gives '2', and 5 is cut to the last index, 2, and gives '2' too.
  return row.characters[choice < 0 ? 0 : std::min(static_cast<std::size_t>(choice), last)];
}

// Counts by kind, whether or not the question is asked: the two omega widths count for phi/chi
// scans as well. The table gives 9.
std::size_t real_questions() {
  const auto is_real = [](const question_row& row) { return row.kind == answer_kind::real; };
  return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), is_real));
}

std::string accepted_text(const question_row& row) {
  // Tested first because this row has neither an accepted text nor a range: it would otherwise
  // fall through to "a number from 0 to 0".
  if (row.id == question_id::t_step) {
    return "a finite number other than 0 that gives at most " +
           std::to_string(max_temperature_points) + " temperature points";
  }
  // An empty accepted text marks a bounded real. The frame width, 0.5f to 2.0f, gives "a number
  // from 0.5 to 2".
  if (row.accepted.empty()) {
    return "a number from " + bound_text(row.low) + " to " + bound_text(row.high);
  }
  return std::string(row.accepted);
}

question asked(const question_row& row) {
  // Built once: a question names its texts by view.
  static const std::array<std::string, rows.size()> accepted = [] {
    // The strings are made on the first call and live until the program ends. Returning a view of
    // a fresh accepted_text() result would leave it dangling as soon as asked() returned.
    std::array<std::string, rows.size()> texts;
    for (std::size_t i = 0; i < rows.size(); ++i) texts[i] = accepted_text(rows[i]);
    return texts;
  }();
  return {row.what, accepted[static_cast<std::size_t>(row.id)]};
}

// The value is taken by copy and padded in place. It is expected as it should stand in the file:
// no quotes are added here, so a label with blanks has to arrive quoted.
std::string answer_file_line(std::string value, question_id id) {
  const question_row& row = row_of(id);
  // A comment after a whole-line answer would be read as part of it.
  if (row.kind == answer_kind::line) return value;
  // Where the comments start, after the longest usual answer, a quoted label.
  constexpr std::size_t comment_column = 19;
  // The size plus 1 keeps at least one blank before the comment and keeps resize from cutting a
  // long value. "90" is padded to 18 characters, so "! " starts in column 19; a value of 20
  // characters is padded to 21, and its comment starts in column 22.
  value.resize(std::max(value.size() + 1, comment_column - 1), ' ');
  return value + "! " + std::string(row.answer_comment);
}

std::string questions_help() {
  std::string text;
  int number = 0;
  for (const question_row& row : rows) {
    const std::string n = std::to_string(++number);
    // Pads the number to four characters so that the texts line up for 1 and 16 alike. A number of
    // more than four digits would make the subtraction wrap round.
    text += "  " + n + std::string(4 - n.size(), ' ') + std::string(row.answer_comment);
    if (row.when == asked_when::omega_scans) text += ", omega scans only";
    if (row.when == asked_when::process_continues) text += ", when the processing continues";
    text += "\n";
  }
  return text;
}

}  // namespace vtcollect
