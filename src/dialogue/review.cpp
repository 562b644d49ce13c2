#include "dialogue/review.h"

#include <charconv>

#include "console/console_reader.h"
#include "dialogue/plan_summary.h"
#include "files/run_files.h"
#include "text/fields.h"
#include "text/shown_text.h"
#include "text/wrapped.h"

namespace vtcollect {
namespace {

std::string without_blanks_around(std::string_view text, bool keep_leading) {
  const std::size_t last = text.find_last_not_of(" \t");
  if (last == std::string_view::npos) return "";
  const std::size_t first = keep_leading ? 0 : text.find_first_not_of(" \t");
  return std::string(text.substr(first, last + 1 - first));
}

// The number of an answer, 1 to `count`; 0 when `text` is none.
std::size_t answer_number(std::string_view text, std::size_t count) {
  std::size_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || n > count) return 0;
  return n;
}

// A review line after its number, fitted to the screen. A comment too long
// is broken under its own start; behind an answer that leaves it too little
// room it goes on the line after, in the column of the others' comments. An
// answer too wide for its line is broken at its blanks, going on under its
// start.
std::vector<std::string> numbered_lines(const std::string& number, const std::string& line,
                                        question_id id) {
  const std::string whole = number + line;
  if (whole.size() <= screen_width) return {whole};
  const question_row& row = row_of(id);
  // A whole-line answer has no comment; another's ends the line.
  if (row.kind == answer_kind::line) return beside(number, line);
  const std::size_t comment = line.size() - row.answer_comment.size() - 2;
  const std::size_t head = number.size() + comment + 2;
  constexpr std::size_t least_room = 20;
  if (head + least_room <= screen_width) {
    return beside(whole.substr(0, head), line.substr(comment + 2));
  }
  const std::string answer = line.substr(0, line.find_last_not_of(' ', comment - 1) + 1);
  std::vector<std::string> out = beside(number, answer);
  for (std::string& rest : numbered_lines(blanks(static_cast<int>(number.size())),
                                          answer_file_line("", id), id)) {
    out.push_back(std::move(rest));
  }
  return out;
}

}  // namespace

std::string answer_shown(const given_answer& a) {
  // A whole-line answer keeps its blanks before the symbol, which it holds.
  if (row_of(a.id).kind == answer_kind::line) return without_blanks_around(a.line, true);
  return std::string(value_typed(a.line));
}

std::vector<std::string> review_lines(const std::vector<given_answer>& given) {
  std::vector<std::string> lines;
  // Escaped where the terminal cannot show it; a label of 64 characters
  // and its quotes are not cut.
  for (const given_answer& a : given) {
    lines.push_back(answer_file_line(shown_text(answer_shown(a), 80), a.id));
  }
  return lines;
}

status review_answers(const kappa_ccd_module& m, session& s, review_choice& choice) {
  const std::vector<std::string> lines = review_lines(s.given);
  const std::string last = std::to_string(lines.size());
  s.con.write_line(" ");
  s.con.write_line("  Your answers, numbered as an answer file lists them:");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string n = std::to_string(i + 1);
    n.insert(0, 4 - n.size(), ' ');
    for (const std::string& line : numbered_lines(n + "  ", lines[i], s.given[i].id)) {
      s.con.write_line(line);
    }
  }
  show_end_by_clock(m, s);
  // What writing would meet, said while the operator can still see to it
  // (a file held open, a read-only file): y would write no file then.
  for (const output_file* f : s.files.all()) {
    if (!f->opened()) continue;
    const target_check check = check_target(f->name());
    if (check.replaceable()) continue;
    s.con.write_line(" ! " + shown_text(f->name()) + " cannot be replaced: " +
                     refusal_reason(check) + "; y would write no file.");
  }
  const std::string accepted = "y, n, or a number from 1 to " + last;
  const question q{"the choice at the review", accepted};
  for (;;) {
    s.con.write_line(" ");
    // 79 columns with 16 answers.
    s.con.write_line("  y: write the files   n: leave, writing nothing   1 to " + last +
                     ": change that answer");
    s.con.write_record("  >>> Write the files? : ");
    std::string line;
    const read_outcome r = read_line(s.con, q, line);
    if (!r.error.is_ok()) return r.error;
    const std::string typed = without_blanks_around(line, false);
    if (typed == "y" || typed == "Y") {
      choice = {review_choice::action::write};
      return status::ok();
    }
    if (typed == "n" || typed == "N") {
      choice = {review_choice::action::leave};
      return status::ok();
    }
    if (const std::size_t n = answer_number(typed, lines.size()); n > 0) {
      choice = {review_choice::action::change, n};
      return status::ok();
    }
    // Enter alone: the question again is answer enough.
    if (!typed.empty()) judge(s.con, q, in_last_line(s.con, slip::not_a_choice, ""));
  }
}

status left_at_review() {
  return status::error(exit_status::left_at_review, {"vtcollect: left at the review"});
}

}  // namespace vtcollect
