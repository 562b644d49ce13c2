// The question loop: one way to ask every question of the dialogue,
// whatever the reading. It shows the question's prompt, reads an answer,
// has the rules judge each slip the reader noticed, then what the question
// itself makes of the value (a range, a choice), and asks again or takes
// the answer as the verdict says. Nothing else in the dialogue knows how
// answers are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/answer_rules.h"
#include "console/console_reader.h"
#include "questions/questions.h"
#include "session/session.h"
#include "status/status.h"
#include "text/fixed_text.h"

namespace vtcollect {

// What a question finds wrong with a value it was given.
struct found {
  slip kind;
  std::string value = {};    // what a plain reading takes, for its warning
  bool as_it_reads = false;  // taken as it reads: nothing to warn of
  std::string detail = {};   // for a rule whose reason depends on the answer
  // What the question accepts, said for this answer where the question's
  // own words would be met by it; empty: the question's.
  std::string accepted = {};
};

// A question with nothing to say of the value: every value read is taken.
struct any_value {
  template <class T>
  std::optional<found> operator()(const T&) const {
    return std::nullopt;
  }
};

namespace ask_detail {

// Shows the question's prompt; when it is asked again after the review,
// first its previous answer, which the console then takes for Enter alone.
void show_prompt(session& s, const question_row& row);
// Keeps the line that gave the answer taken.
void taken(session& s, const question_row& row);
// After a refused answer: the dialogue goes on to find the other refusals,
// unless the answer decides which questions follow (the refusals noted so
// far then end the run).
status passed(const question_row& row);
// Whether a plain reading takes an answer with these slips, warning of
// them, rather than asking again or ending the run.
bool plain_takes(const std::vector<noticed>& slips);
// Whether a plain reading keeps a value of which the question found
// `wrong`, rather than asking again.
inline bool plain_keeps(const std::optional<found>& wrong) {
  return !wrong || !rule_of(wrong->kind).plain_asks_again;
}

inline read_outcome read_answer(console& c, const question& q, answer_kind, float& v) {
  return read_real(c, q, v);
}
inline read_outcome read_answer(console& c, const question& q, answer_kind,
                                std::int32_t& v) {
  return read_integer(c, q, v);
}
inline read_outcome read_answer(console& c, const question& q, answer_kind,
                                fixed_text<8>& v) {
  return read_choice(c, q, v);
}
// A text, or a whole line; none while no value was given.
read_outcome read_answer(console& c, const question& q, answer_kind kind,
                         std::optional<std::string>& v);

}  // namespace ask_detail

// Asks the question of `row` until an answer is taken into `field`, or the
// run ends. An answer that gives no value leaves `field` as it was.
// `check(field)` says what the question finds wrong with the value.
template <class T, class Check = any_value>
status ask(session& s, const question_row& row, T& field, Check check = {}) {
  const question q = asked(row);
  for (;;) {
    ask_detail::show_prompt(s, row);
    T candidate = field;
    read_outcome r = ask_detail::read_answer(s.con, q, row.kind, candidate);
    if (!r.error.is_ok()) return r.error;
    verdict v = judge_all(s.con, q, r.slips);
    if (v.what == verdict::action::end) return v.ending;
    if (v.what == verdict::action::pass) {
      // Later answers are judged on the value a plain run would have read:
      // none when it would ask again, for the slip or for what the question
      // finds in the value (a comma keeps 0 K, which is out of range).
      T read = r.assigned ? std::move(candidate) : field;
      if (ask_detail::plain_takes(r.slips) && ask_detail::plain_keeps(check(read))) {
        field = std::move(read);
      } else {
        s.unknown.push_back(row.id);
      }
      return ask_detail::passed(row);
    }
    if (v.what == verdict::action::ask_again) continue;
    // A value the question refuses for --batch is not kept: the dialogue
    // goes on with the field as it was, so no plan is made of it.
    T previous = field;
    field = std::move(candidate);
    const std::optional<found> wrong = check(field);
    if (!wrong) {
      ask_detail::taken(s, row);
      return status::ok();
    }
    noticed n = in_last_line(s.con, wrong->kind, wrong->value);
    n.as_it_reads = wrong->as_it_reads;
    n.detail = wrong->detail;
    const question said{q.what, wrong->accepted.empty() ? q.accepted : wrong->accepted};
    v = judge(s.con, said, n);
    if (v.what == verdict::action::end) return v.ending;
    if (v.what == verdict::action::pass) {
      // Kept as a plain run would keep it (shared frame names, no point),
      // else not known.
      if (rule_of(n.kind).plain_asks_again) {
        field = std::move(previous);
        s.unknown.push_back(row.id);
      }
      return ask_detail::passed(row);
    }
    if (v.what == verdict::action::take) {
      ask_detail::taken(s, row);
      return status::ok();
    }
  }
}

// After the last question, where the reading checks it: nothing may follow.
status expect_end_of_input(session& s);

}  // namespace vtcollect
