// The one table of the dialogue's questions: one row per answer, in the
// order the dialogue asks them, which is also the order of the records of
// TK_input and of the lines of an answer file. A row holds every text of its
// question (its name in messages, what it accepts, its prompt, its comments)
// and how TK_input records its answer: the writer and the reader of TK_input,
// the answers that repeat a record and the check of the files beside it walk
// the rows. Adding a question is its row here, its field in the experiment's
// record (kappa_ccd_module) and its ask in the dialogue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/answer_rules.h"
#include "experiment/kappa_ccd_module.h"

namespace vtcollect {

enum class question_id {
  label,
  t_initial,
  t_final,
  t_step,
  ramp_speed,
  scan_type,
  detector_distance,
  frame_width,
  scan_width,
  time_per_frame,
  t_ending,
  shutdown,
  execute,
  cell_method,
  continue_process,
  space_group,
};

// How many questions there are: TK_input has a record for each.
inline constexpr std::size_t question_count = 16;

// The number of a question's record in TK_input, and of its line in an
// answer file that asks every question: from 1.
inline int record_number(question_id id) { return static_cast<int>(id) + 1; }

// How an answer is read (console_reader.h).
enum class answer_kind {
  text,     // a free-form text: the label
  real,     // a number, within [low, high] when the row gives a range
  integer,  // a whole number: the scan-type menu
  choice,   // one of a few answers: y or n, a menu choice
  line,     // a whole line as typed: the space group
};

// When the question is asked (every row is recorded in TK_input all the same).
enum class asked_when {
  always,
  omega_scans,        // phi/chi scans have fixed widths and no processing
  process_continues,  // only when the processing chain is appended
};

// How TK_input records an answer: the value in columns 1 to 16, then the
// question's record_comment.
enum class recorded_as {
  text,       // 16 characters of a text
  real,       // a real with two decimals in columns 1 to 6, then 10 blanks
  character,  // one character, then 15 blanks
};

struct question_row {
  question_id id = question_id::label;
  answer_kind kind = answer_kind::real;
  asked_when when = asked_when::always;
  std::string_view what = {};  // in messages: "the initial temperature"
  // What it accepts, in messages; empty for a bounded real, whose text
  // accepted_text() builds from its range.
  std::string_view accepted = {};
  float low = 0, high = 0;  // the range of a bounded real
  // The console records shown each time it is asked (the first character of
  // each is the line-start control).
  std::span<const std::string_view> prompt = {};
  std::string_view record_comment = {};  // after the value in TK_input
  std::string_view record_what = {};     // its name in the diagnostics of a TK_input read
  std::string_view answer_comment = {};  // after the value in an answer file and in --help
  // The answer decides which questions follow: once it is refused, the
  // lines of an answer file after it cannot be matched to their questions.
  bool decides_what_follows = false;

  // Where the experiment's record keeps the answer, and how TK_input
  // records it. A question that is not asked records its field at start:
  // 0.00, or the character of choice 0.
  recorded_as recorded = recorded_as::real;
  float kappa_ccd_module::*real = nullptr;  // a real
  // A character: the choice it stands for, and the character that TK_input
  // and an answer file give for each choice, from choice 0.
  std::int32_t kappa_ccd_module::*choice = nullptr;
  std::string_view characters = {};
  std::string_view characters_text = {};  // the characters, in messages: "y or n"
  // A text: its 16 characters in TK_input.
  std::string (*text)(const kappa_ccd_module&) = nullptr;
};

std::span<const question_row> questions();
const question_row& row_of(question_id id);

// Whether the dialogue asks the question, given the answers before it.
bool is_asked(const question_row& row, const kappa_ccd_module& m);

// The character that TK_input records for a character's answer: choices
// past the last character are taken as the last (any flag other than 0 is
// yes).
char recorded_character(const question_row& row, const kappa_ccd_module& m);

// How many questions read a real: the values that a record may have rounded.
std::size_t real_questions();

// The question as the rules name it: what, and what it accepts.
question asked(const question_row& row);
std::string accepted_text(const question_row& row);

// An answer as an answer file lists it: the value, then, from the comment
// column on, "! " and the question's comment, which the reading leaves
// aside. The space group, read as a whole line, stands alone.
std::string answer_file_line(std::string value, question_id id);

// The label a run takes when none is given, or a blank one.
inline constexpr std::string_view default_label = "VELKO - Tolvik";

// The answers in the order asked, numbered as an answer file lists them,
// each with when it is asked: the lines of --help.
std::string questions_help();

}  // namespace vtcollect
