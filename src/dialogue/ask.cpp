#include "dialogue/ask.h"

#include <algorithm>

#include "dialogue/review.h"
#include "text/shown_text.h"
#include "text/wrapped.h"

namespace vtcollect::ask_detail {

void show_prompt(session& s, const question_row& row) {
  const given_answer* previous = nullptr;
  if (!s.con.replaying()) {
    for (const given_answer& a : s.previous) {
      if (a.id == row.id) previous = &a;
    }
  }
  // After the answer changed at the review, a previous answer is kept
  // without asking, once: asked again, it no longer held.
  const bool kept_before = std::find(s.kept.begin(), s.kept.end(), row.id) != s.kept.end();
  const bool keep = previous != nullptr && s.changing && row.id != *s.changing && !kept_before;
  if (previous != nullptr && !keep && !kept_before) {
    // An answer too long to follow the words goes on the lines after them.
    const std::string offer = "   Enter alone keeps the previous answer:";
    const std::string shown = shown_text(answer_shown(*previous), 80);
    if (offer.size() + 1 + shown.size() <= screen_width) {
      s.con.write_line(offer + " " + shown);
    } else {
      s.con.write_line(offer);
      for (const std::string& line : beside("   ", shown)) s.con.write_line(line);
    }
    s.con.offer(previous->line);
  }
  for (std::string_view record : row.prompt) s.con.write_record(record);
  if (keep) {
    s.kept.push_back(row.id);
    s.con.keep(previous->line);
  }
}

void taken(session& s, const question_row& row) {
  s.given.push_back({row.id, s.con.last_line()});
}

status passed(const question_row& row) {
  // No lines of its own: the refusals noted are the diagnostic.
  if (row.decides_what_follows) return status::error(exit_status::batch_refused, {});
  return status::ok();
}

bool plain_takes(const std::vector<noticed>& slips) {
  return std::all_of(slips.begin(), slips.end(), [](const noticed& n) {
    return n.plain_end.is_ok() && !rule_of(n.kind).plain_asks_again;
  });
}

read_outcome read_answer(console& c, const question& q, answer_kind kind,
                         std::optional<std::string>& v) {
  std::string value;
  read_outcome r = kind == answer_kind::line ? read_line(c, q, value) : read_text(c, q, value);
  if (r.assigned) v = std::move(value);
  return r;
}

}  // namespace vtcollect::ask_detail

namespace vtcollect {

status expect_end_of_input(session& s) {
  if (!policy_of(s.con.how_read()).end_checked) return status::ok();
  const read_outcome r = read_end(s.con);
  const verdict v = judge_all(s.con, after_the_last_question, r.slips);
  return v.what == verdict::action::end ? v.ending : status::ok();
}

}  // namespace vtcollect
