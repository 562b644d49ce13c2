#include "dialogue/run_options.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "dialogue/parameter_dialogue.h"
#include "dialogue/ask.h"
#include "text/fields.h"
#include "text/shown_text.h"

namespace vtcollect {
namespace {

// Yes at the shutdown and execute questions: the first character is y or Y.
bool means_yes(const fixed_text<8>& answer) { return answer[0] == 'y' || answer[0] == 'Y'; }

// Leading blanks removed and as many appended.
fixed_text<8> shifted_left(const fixed_text<8>& answer) {
  std::string_view v = answer.view();
  const std::size_t lead = std::min(v.find_first_not_of(' '), v.size());
  return fixed_text<8>(std::string(v.substr(lead)) + std::string(lead, ' '));
}

bool shifted_means_yes(const fixed_text<8>& answer) { return means_yes(shifted_left(answer)); }

// Yes at the continue question: exactly "y", or anything starting with "Y".
bool continue_means_yes(const fixed_text<8>& answer) {
  return answer.view() == "y       " || answer[0] == 'Y';
}

bool is_one_of(const fixed_text<8>& answer, std::initializer_list<std::string_view> allowed) {
  return std::any_of(allowed.begin(), allowed.end(),
                     [&](std::string_view a) { return answer == fixed_text<8>(a); });
}

// What an answer seems to say: 'y' or 'n' from its first letter after
// blanks, 0 when it says neither.
char apparent_answer(const fixed_text<8>& answer) {
  const std::string_view v = answer.view();
  const std::size_t first = v.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  const char ch = v[first];
  if (ch == 'y' || ch == 'Y') return 'y';
  if (ch == 'n' || ch == 'N') return 'n';
  return 0;
}

// Asks a yes/no question into the shared answer; `yes` is how this question
// judges it. Only y, Y, n and N are taken as typed: another answer is a
// slip, though a plain reading names it only when it takes it otherwise
// than it reads ("yes" taken as no).
status ask_yes_or_no(session& s, question_id id, bool (*yes)(const fixed_text<8>&),
                     bool& result) {
  RETURN_IF_ERROR(ask(s, row_of(id), s.answer,
                      [yes](const fixed_text<8>& answer) -> std::optional<found> {
                        if (is_one_of(answer, {"y", "Y", "n", "N"})) return std::nullopt;
                        const bool taken_yes = yes(answer);
                        return found{slip::not_an_answer, taken_yes ? "yes" : "no",
                                     apparent_answer(answer) == (taken_yes ? 'y' : 'n')};
                      }));
  result = yes(s.answer);
  return status::ok();
}

}  // namespace

status ask_ending_temperature(kappa_ccd_module& m, session& s) {
  s.con.write_line(" ");
  return ask_bounded(s, question_id::t_ending, m.t_ending);
}

status ask_shutdown(kappa_ccd_module& m, session& s) {
  m.shutdown_temperature = 0;
  s.con.write_line("");
  bool yes = false;
  RETURN_IF_ERROR(ask_yes_or_no(s, question_id::shutdown, means_yes, yes));
  if (yes) m.shutdown_temperature = 1;
  return status::ok();
}

status ask_execute(kappa_ccd_module& m, session& s) {
  s.con.write_line(" ");
  bool yes = false;
  RETURN_IF_ERROR(ask_yes_or_no(s, question_id::execute, shifted_means_yes, yes));
  s.answer = shifted_left(s.answer);
  m.execute_scans = yes ? 1 : 0;
  return status::ok();
}

// A plain reading does not ask the menu again: an unexpected choice means
// method 1.
status ask_cell_method(kappa_ccd_module& m, session& s) {
  s.con.write_line(" ");
  RETURN_IF_ERROR(ask(s, row_of(question_id::cell_method), s.answer,
                      [](const fixed_text<8>& answer) -> std::optional<found> {
                        if (is_one_of(answer, {"0", "1", "2"})) return std::nullopt;
                        const char taken = answer[0] == '0' || answer[0] == '2' ? answer[0] : '1';
                        return found{slip::not_an_answer, std::string(1, taken)};
                      }));
  if (s.answer[0] == '0') {
    m.index_cells = 0;
  } else {
    m.index_cells = 1;
    m.cell_method = s.answer[0] == '2' ? 2 : 1;
  }
  return status::ok();
}

status ask_continue(kappa_ccd_module& m, session& s) {
  if (m.phichi_scans != 0) return status::ok();
  s.con.write_line(" ");
  bool yes = false;
  RETURN_IF_ERROR(ask_yes_or_no(s, question_id::continue_process, continue_means_yes, yes));
  m.continue_process = yes ? 1 : 0;
  return status::ok();
}

// Asked again, with its empty line, as long as the answer is blank.
status ask_space_group(kappa_ccd_module& m, session& s) {
  std::optional<std::string> line;
  return ask(s, row_of(question_id::space_group), line,
             [&m, &s](const std::optional<std::string>& typed) -> std::optional<found> {
               m.space_group.assign(*typed);
               // Trailing blanks are no loss when the field cuts them.
               const std::size_t last = typed->find_last_not_of(' ');
               s.typed_space_group_length = last == std::string::npos ? 0 : last + 1;
               if (m.space_group.is_blank()) return found{slip::blank_answer};
               if (s.typed_space_group_length > fixed_text<16>::size()) {
                 return found{slip::space_group_too_long,
                              "\"" + shown_text(typed->substr(0, fixed_text<16>::size())) + "\""};
               }
               return std::nullopt;
             });
}

}  // namespace vtcollect
