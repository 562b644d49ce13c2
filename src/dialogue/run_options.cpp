#include "dialogue/run_options.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "dialogue/parameter_dialogue.h"
#include "console/console_reader.h"
#include "text/fields.h"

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

// Asks a yes/no question, its line `prompt`, into the shared answer; `yes`
// is how this question judges it. Only y, Y, n and N are taken as typed:
// another answer is a slip, though a plain reading names it only when it
// takes it otherwise than it reads ("yes" taken as no).
status ask_yes_or_no(session& s, std::string_view prompt, std::string_view what,
                     bool (*yes)(const fixed_text<8>&), bool& result) {
  const question q{what, "y, Y, n or N"};
  for (;;) {
    s.con.write_line(prompt);
    const status read = read_choice(s.con, s.answer, q.what, q.accepted);
    if (read.asks_again()) continue;
    RETURN_IF_ERROR(read);
    result = yes(s.answer);
    if (is_one_of(s.answer, {"y", "Y", "n", "N"})) return status::ok();
    const bool as_it_reads = apparent_answer(s.answer) == (result ? 'y' : 'n');
    if (s.con.how_read() == reading::plain && as_it_reads) return status::ok();
    const status judged = judge(s.con, q, slip::not_an_answer, result ? "yes" : "no");
    if (!judged.asks_again()) return judged;
  }
}

constexpr std::string_view cell_menu[] = {
    "  >>> Cell parameters determination versus temperature : ",
    " ",
    "   0. No indexation",
    "   1. with DENZOINDEX",
    "   2. with ROTINDEX",
    " ",
    "  > Enter your choice :  ",
};

}  // namespace

status ask_ending_temperature(kappa_ccd_module& m, session& s) {
  s.con.write_line(" ");
  return ask_bounded(s, "  >>> Enter ending temperature (90-370 K)         : ", m.t_ending, 90,
                     370, "the ending temperature");
}

status ask_shutdown(kappa_ccd_module& m, session& s) {
  m.shutdown_temperature = 0;
  s.con.write_line("");
  bool yes = false;
  RETURN_IF_ERROR(ask_yes_or_no(s, "  >>> Shutdown temperature (y,n) ? ", "the shutdown answer",
                                means_yes, yes));
  if (yes) m.shutdown_temperature = 1;
  return status::ok();
}

status ask_execute(kappa_ccd_module& m, session& s) {
  s.con.write_line(" ");
  bool yes = false;
  RETURN_IF_ERROR(ask_yes_or_no(s, " >>> Execute scans (y/n) ? ", "the execute answer",
                                shifted_means_yes, yes));
  s.answer = shifted_left(s.answer);
  m.execute_scans = yes ? 1 : 0;
  return status::ok();
}

// A plain reading does not ask the menu again: an unexpected choice means
// method 1.
status ask_cell_method(kappa_ccd_module& m, session& s) {
  static constexpr question q{"the cell determination choice", "0, 1 or 2"};
  s.con.write_line(" ");
  for (;;) {
    for (std::string_view line : cell_menu) s.con.write_line(line);
    const status read = read_choice(s.con, s.answer, q.what, q.accepted);
    if (read.asks_again()) continue;
    RETURN_IF_ERROR(read);
    if (is_one_of(s.answer, {"0", "1", "2"})) break;
    const char taken = s.answer[0] == '0' || s.answer[0] == '2' ? s.answer[0] : '1';
    const status judged = judge(s.con, q, slip::not_an_answer, std::string(1, taken));
    if (judged.asks_again()) continue;
    RETURN_IF_ERROR(judged);
    break;
  }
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
  RETURN_IF_ERROR(ask_yes_or_no(s, "  >>> Continue the process (y/n) ? ", "the continue answer",
                                continue_means_yes, yes));
  m.continue_process = yes ? 1 : 0;
  return status::ok();
}

// Asked again, with its empty line, as long as the answer is blank.
status ask_space_group(kappa_ccd_module& m, session& s) {
  static constexpr question q{"the space group", "a space-group symbol such as P21/c, not blank"};
  for (;;) {
    s.con.write_record(" ");
    s.con.write_record("   >>> Enter space group (ex: P2):  ");
    std::string line;
    const status read = read_line(s.con, line, q.what, q.accepted);
    if (read.asks_again()) continue;
    RETURN_IF_ERROR(read);
    m.space_group.assign(line);
    // Trailing blanks are no loss when the field cuts them.
    const std::size_t last = line.find_last_not_of(' ');
    s.typed_space_group_length = last == std::string::npos ? 0 : last + 1;
    if (!m.space_group.is_blank()) return status::ok();
    RETURN_IF_ENDS(judge(s.con, q, slip::blank_answer));
  }
}

void execute_nkcd_cmd(session& s) {
  s.con.write_line(" ");
  s.con.write_line(
      record({"   The  \"manip.kccd\" and \"nkcd.cmd\" command files ", has_been(s), " created."}));
  s.con.write_line(" ");
  if (s.mode.dry_run) {
    s.con.write_line("   Dry run: no file has been written. After a run without --dry-run,");
    s.con.write_line("   transfer the files in ASCII mode from the Windows to the");
  } else {
    s.con.write_line("   Please transfer the files in ASCII mode from the Windows to the");
  }
  for (std::string_view line : {
           "   Linux environment.",
           " ",
           "   To execute the \"manip.kccd\" command file on the KappaCCD driver PC under Linux:",
           "     . Change the properties of the command file with the following syntax at the "
           "console:",
           // 755, not 777: the script drives the instrument, so no other
           // account on the driver PC may change it.
           "         chmod 755 manip.kccd",
           "     . Write the following syntax at the console:",
           "         manip.kccd",
           " ",
       }) {
    s.con.write_line(line);
  }
}

}  // namespace vtcollect
