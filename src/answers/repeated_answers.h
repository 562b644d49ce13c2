// The answers that repeat a recorded run: one per line, in the order the
// dialogue asks them, each followed by a comment, ready for --batch or a
// plain run; and what the record could not give back.
#pragma once

#include <string>
#include <vector>

#include "companion_files/input_file_reader.h"
#include "questions/questions.h"

namespace vtcollect {

struct repeated_answers {
  // Without line ends. A free-form answer is followed by blanks and
  // "! comment", which the reading leaves aside; the space group, read as a
  // whole line, stands alone.
  std::vector<std::string> lines;
  // The question that each line answers, line by line.
  std::vector<question_id> asked;
  // What could not be recovered, one sentence each, naming the record of
  // TK_input and the answer line at stake.
  std::vector<std::string> losses;
  // The question that each loss is of, loss by loss.
  std::vector<question_id> lost;
};

// The answers that give the recorded run's files again: byte for byte when
// its label had at most 16 characters and its values at most two decimals.
repeated_answers repeat_answers(const recorded_answers& r);

// A text answer as the free-form reading takes it whole: in apostrophes, an
// apostrophe inside it doubled ("'Bob''s crystal'").
std::string quoted_answer(std::string_view text);

}  // namespace vtcollect
