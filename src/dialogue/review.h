// The review at a terminal: after the last answer, before any file is
// written, the answers numbered as an answer file lists them and when the
// experiment ends, then one question: write the files, leave without
// writing, or change an answer (that question is asked again, offering
// its previous answer; the later ones keep theirs, asked only where the
// change makes them new or their answer no longer holds).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "status/status.h"

namespace vtcollect {

struct review_choice {
  enum class action { write, leave, change };
  action what = action::write;
  std::size_t number = 0;  // for change: the answer's number, from 1
};

// An answer as the review shows it: the value as typed, without a comment or
// a comma after it; a whole line (the space group) without its trailing
// blanks.
std::string answer_shown(const given_answer& a);

// The answers given, as the lines of an answer file list them, for the
// screen: text beyond printable ASCII escaped unless the terminal shows it.
std::vector<std::string> review_lines(const std::vector<given_answer>& given);

// Shows the review of the answers in `s.given` for the plan in `m` and
// asks what to do until the operator chooses; an error when the input ends
// or cannot be read.
status review_answers(const kappa_ccd_module& m, session& s, review_choice& choice);

// The status of a run that the operator left at the review.
status left_at_review();

}  // namespace vtcollect
