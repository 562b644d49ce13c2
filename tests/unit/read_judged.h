// One answer read and judged by the question loop's own round
// (judge_all), without a prompt or a question's own check: the reader's
// tests state an answer and what the run makes of it in one call. A slip
// passed over is reported as --batch reports its refusals.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/answer_rules.h"
#include "console/console.h"
#include "console/console_reader.h"
#include "status/status.h"
#include "text/fixed_text.h"

namespace vtcollect {
namespace read_judged_detail {

// The field takes the value only when every slip lets the answer be taken.
template <class T>
status judged(console& c, const question& q, const read_outcome& r, T& field, T& candidate) {
  if (!r.error.is_ok()) return r.error;
  const verdict v = judge_all(c, q, r.slips);
  switch (v.what) {
    case verdict::action::end:
      return v.ending;
    case verdict::action::pass:
      return refusal(c, status::ok());
    case verdict::action::ask_again:
      ADD_FAILURE() << "asked again: use judge() to see it";
      return status::ok();
    case verdict::action::take:
      break;
  }
  if (r.assigned) field = candidate;
  return status::ok();
}

}  // namespace read_judged_detail

inline status read_real(console& c, float& field, std::string_view what,
                        std::string_view accepted = "a number") {
  const question q{what, accepted};
  float candidate = field;
  const read_outcome r = read_real(c, q, candidate);
  return read_judged_detail::judged(c, q, r, field, candidate);
}

inline status read_integer(console& c, std::int32_t& field, std::string_view what,
                           std::string_view accepted = "a whole number") {
  const question q{what, accepted};
  std::int32_t candidate = field;
  const read_outcome r = read_integer(c, q, candidate);
  return read_judged_detail::judged(c, q, r, field, candidate);
}

inline status read_text(console& c, std::string& field, std::string_view what,
                        std::string_view accepted = "one text, in quotes when it holds blanks") {
  const question q{what, accepted};
  std::string candidate = field;
  const read_outcome r = read_text(c, q, candidate);
  return read_judged_detail::judged(c, q, r, field, candidate);
}

template <std::size_t N>
status read_text(console& c, fixed_text<N>& field, std::string_view what,
                 std::string_view accepted = "one text, in quotes when it holds blanks") {
  std::string value;
  const question q{what, accepted};
  const read_outcome r = read_text(c, q, value);
  fixed_text<N> candidate(value);
  return read_judged_detail::judged(c, q, r, field, candidate);
}

inline status read_line(console& c, std::string& field, std::string_view what,
                        std::string_view accepted = "one line") {
  const question q{what, accepted};
  std::string candidate;
  const read_outcome r = read_line(c, q, candidate);
  return read_judged_detail::judged(c, q, r, field, candidate);
}

template <std::size_t N>
status read_line(console& c, fixed_text<N>& field, std::string_view what) {
  std::string value;
  const question q{what, "one line"};
  const read_outcome r = read_line(c, q, value);
  fixed_text<N> candidate(value);
  return read_judged_detail::judged(c, q, r, field, candidate);
}

inline status expect_end_of_input(console& c) {
  const read_outcome r = read_end(c);
  const verdict v = judge_all(c, after_the_last_question, r.slips);
  if (v.what == verdict::action::end) return v.ending;
  if (v.what == verdict::action::pass) return refusal(c, status::ok());
  return status::ok();
}

}  // namespace vtcollect
