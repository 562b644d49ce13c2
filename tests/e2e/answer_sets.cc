/*
 * Turns a set of answers into the input lines of a run and into the line number of each question.
 * Every result rests on one walk through the questions in enum order, in which asked() drops those
 * that the set's scan type and continue answer rule out. Each question kept adds all its typed
 * lines, so a question asked again moves the later ones down. A set whose shape cannot be told, or
 * that lacks a needed answer, throws std::logic_error.
 */
#include "answer_sets.h"

#include <stdexcept>

namespace e2e {
namespace {

// The questions' names, for the messages of a set that is not complete.
constexpr const char* names[question_count] = {
    "label",       "t_initial",  "t_final",          "t_step",      "ramp_speed",
    "scan_type",   "distance",   "frame_width",      "scan_width",  "time_per_frame",
    "t_ending",    "shutdown",   "execute",          "cell_method", "continue_process",
    "space_group",
};

// The enumerators count from 0 without gaps, so this value subscripts both names and members; a
// question added to q needs its entry at the same place in each.
std::size_t index(q question) { return static_cast<std::size_t>(question); }

// The answer taken: the last line typed, without the blanks around it.
std::string taken(const answer& a) {
  if (!a.given()) return "";
  const std::string& line = a.typed().back();
  const std::size_t first = line.find_first_not_of(" \t");
  // A line of blanks alone has no first character to cut from: substr at npos would throw
  // std::out_of_range.
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// An unanswered scan type arrives here as "" and throws as well.
bool omega_scans(const answer_set& s) {
  const std::string t = taken(s[q::scan_type]);
  if (t == "1") return true;
  if (t == "2") return false;
  throw std::logic_error("answer_set: scan type \"" + t + "\" says neither omega nor phi/chi");
}

bool process_continues(const answer_set& s) {
  const std::string t = taken(s[q::continue_process]);
  if (t == "y" || t == "Y") return true;
  if (t == "n" || t == "N") return false;
  throw std::logic_error("answer_set: continue answer \"" + t + "\" is neither yes nor no");
}

// Whether the dialogue asks `question`, given the answers before it.
bool asked(const answer_set& s, q question) {
  switch (question) {
    case q::frame_width:
    case q::scan_width:
    case q::continue_process:
      return omega_scans(s);
    case q::space_group:
      // The order matters: a phi/chi set may leave continue_process unanswered, and
      // process_continues() would throw on it.
      return omega_scans(s) && process_continues(s);
    default:
      return true;
  }
}

const answer& given(const answer_set& s, q question) {
  const answer& a = s[question];
  if (!a.given()) {
    throw std::logic_error(std::string("answer_set: no answer for ") + names[index(question)]);
  }
  return a;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += line + '\n';
  return s;
}

}  // namespace

namespace {

// The members, in the order of q.
constexpr answer answer_set::*members[question_count] = {
    &answer_set::label,          &answer_set::t_initial,   &answer_set::t_final,
    &answer_set::t_step,         &answer_set::ramp_speed,  &answer_set::scan_type,
    &answer_set::distance,       &answer_set::frame_width, &answer_set::scan_width,
    &answer_set::time_per_frame, &answer_set::t_ending,    &answer_set::shutdown,
    &answer_set::execute,        &answer_set::cell_method, &answer_set::continue_process,
    &answer_set::space_group,
};

}  // namespace

const answer& answer_set::operator[](q question) const { return this->*members[index(question)]; }

answer& answer_set::operator[](q question) { return this->*members[index(question)]; }

// Only the one answer changes, but a new scan type or continue answer also changes which questions
// the copy asks.
answer_set answer_set::with(q question, answer a) const {
  answer_set changed = *this;
  changed[question] = std::move(a);
  return changed;
}

std::vector<q> answer_set::questions() const {
  std::vector<q> asked_here;
  for (std::size_t i = 0; i < question_count; ++i) {
    if (asked(*this, q(i))) asked_here.push_back(q(i));
  }
  return asked_here;
}

std::vector<std::string> answer_set::lines() const {
  std::vector<std::string> all;
  for (q question : questions()) {
    const answer& a = given(*this, question);
    all.insert(all.end(), a.typed().begin(), a.typed().end());
  }
  return all;
}

std::string answer_set::text() const { return joined(lines()); }

std::size_t answer_set::line_of(q question) const {
  if (!asked(*this, question)) {
    throw std::logic_error(std::string("answer_set: ") + names[index(question)] +
                           " is not asked in this set");
  }
  return lines_before(question).size() + 1;
}

// Answers from `question` on are not required, so a set filled in only that far will do.
std::vector<std::string> answer_set::lines_before(q question) const {
  std::vector<std::string> before;
  for (std::size_t i = 0; i < index(question); ++i) {
    if (!asked(*this, q(i))) continue;
    const answer& a = given(*this, q(i));
    before.insert(before.end(), a.typed().begin(), a.typed().end());
  }
  return before;
}

std::string answer_set::text_before(q question) const { return joined(lines_before(question)); }

std::vector<std::string> answer_set::lines_with(q question,
                                                const std::vector<std::string>& typed) const {
  std::vector<std::string> changed = lines();
  const auto at = changed.begin() + static_cast<std::ptrdiff_t>(line_of(question) - 1);
  const auto count = static_cast<std::ptrdiff_t>(given(*this, question).typed().size());
  // erase() returns the position after the removed lines, where `typed` goes in; it may hold more
  // or fewer lines, or none.
  changed.insert(changed.erase(at, at + count), typed.begin(), typed.end());
  return changed;
}

}  // namespace e2e
