// The answer record TK_input: one answer per record, its comment in column 17.
#pragma once

#include <cstddef>
#include <string>

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "status/status.h"

namespace vtcollect {

// Each record of TK_input is a value in columns 1 to 16 (a text of 16, a
// real in 6 then 10 blanks, or one character then 15 blanks) followed by
// its comment (the question's record_comment), one record per question in
// the order of the table of questions.
inline constexpr std::size_t input_file_value_width = 16;

struct question_row;

// The record of one question: its value as the experiment's record holds it.
std::string input_file_record(const question_row& row, const kappa_ccd_module& m);

// Writes and closes TK_input.
status create_input_file(const kappa_ccd_module& m, session& s);

}  // namespace vtcollect
