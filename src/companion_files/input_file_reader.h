// Reading TK_input back: the answers of the run that wrote it, as far as
// its records keep them. Errors are values: the first record at fault and
// what is wrong with it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "experiment/kappa_ccd_module.h"
#include "questions/questions.h"
#include "text/fixed_text.h"

namespace vtcollect {

// The answers as TK_input records them, by question: the reals with two
// decimals, the texts in their first 16 characters.
struct recorded_answers {
  // The reals and the choices, in the fields of the experiment's record that
  // the dialogue fills (a choice as its number, from 0; a question never
  // asked as a run records it, 0).
  kappa_ccd_module values;
  // The texts as recorded, by question (16 characters of code 0 for a
  // label never given); the others' stay as they start.
  std::array<fixed_text<16>, question_count> columns;
  // The reals shown as asterisks, too wide for their field: their value is
  // lost, and `values` holds 0.
  std::array<bool, question_count> too_wide{};

  const fixed_text<16>& operator[](question_id id) const {
    return columns[static_cast<std::size_t>(id)];
  }
  fixed_text<16>& operator[](question_id id) { return columns[static_cast<std::size_t>(id)]; }
  bool is_too_wide(question_id id) const { return too_wide[static_cast<std::size_t>(id)]; }
};

struct input_file_reading {
  bool ok() const { return fault_record == 0; }
  // The record at fault, from 1 (one past the last for one too many), and why.
  int fault_record = 0;
  std::string problem;
  recorded_answers answers;
};

// Reads the records of an answer record, one per question, each ended by CR LF or LF
// alone (the last may lack it). A record that a run would not write (its
// layout, its comment, a value out of the dialogue's range) is a fault.
input_file_reading read_input_file(std::string_view bytes);

}  // namespace vtcollect
