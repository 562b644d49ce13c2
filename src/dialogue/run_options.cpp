#include "dialogue/run_options.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "dialogue/parameter_dialogue.h"
#include "text_io/console_reader.h"
#include "text_io/fields.h"

namespace vtcollect {
namespace {

// Yes at the shutdown and execute questions: the first character is y or Y.
bool means_yes(const fixed_text<8>& answer) { return answer[0] == 'y' || answer[0] == 'Y'; }

constexpr std::string_view yes_or_no = "y, Y, n or N";

// A batch answer must be exactly one of `allowed`: an answer that the
// console takes in some other way ("yes" meaning no at the continue
// question, 3 meaning 1 at the menu) is refused.
status check_choice(session& s, std::string_view what,
                    std::initializer_list<std::string_view> allowed, std::string_view accepted) {
  if (!s.con.batch()) return status::ok();
  for (std::string_view a : allowed) {
    if (s.answer == fixed_text<8>(a)) return status::ok();
  }
  return refuse_answer(s.con, what, "is not one of the answers", accepted);
}

status ask_yes_or_no(session& s, std::string_view what) {
  RETURN_IF_ERROR(read_text(s.con, s.answer, what, yes_or_no));
  return check_choice(s, what, {"y", "Y", "n", "N"}, yes_or_no);
}

// Leading blanks removed and as many appended.
fixed_text<8> shifted_left(const fixed_text<8>& answer) {
  std::string_view v = answer.view();
  const std::size_t lead = std::min(v.find_first_not_of(' '), v.size());
  return fixed_text<8>(std::string(v.substr(lead)) + std::string(lead, ' '));
}

}  // namespace

status ask_ending_temperature(kappa_ccd_module& m, session& s) {
  s.con.write_line(" ");
  return ask_bounded(s, "  >>> Enter ending temperature (90-370 K)         : ", m.t_ending, 90,
                     370, "the ending temperature");
}

status ask_shutdown(kappa_ccd_module& m, session& s) {
  m.shutdown_temperature = 0;
  s.con.write_line("");
  s.con.write_line("  >>> Shutdown temperature (y,n) ? ");
  RETURN_IF_ERROR(ask_yes_or_no(s, "the shutdown answer"));
  if (means_yes(s.answer)) m.shutdown_temperature = 1;
  return status::ok();
}

status ask_execute(kappa_ccd_module& m, session& s) {
  s.con.write_line(" ");
  s.con.write_line(" >>> Execute scans (y/n) ? ");
  RETURN_IF_ERROR(ask_yes_or_no(s, "the execute answer"));
  s.answer = shifted_left(s.answer);
  m.execute_scans = means_yes(s.answer) ? 1 : 0;
  return status::ok();
}

// The menu is not asked again for an unexpected choice.
status ask_cell_method(kappa_ccd_module& m, session& s) {
  for (std::string_view line :
       {" ", "  >>> Cell parameters determination versus temperature : ", " ",
        "   0. No indexation", "   1. with DENZOINDEX", "   2. with ROTINDEX", " ",
        "  > Enter your choice :  "}) {
    s.con.write_line(line);
  }
  static constexpr std::string_view what = "the cell determination choice";
  RETURN_IF_ERROR(read_text(s.con, s.answer, what, "0, 1 or 2"));
  RETURN_IF_ERROR(check_choice(s, what, {"0", "1", "2"}, "0, 1 or 2"));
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
  s.con.write_line("  >>> Continue the process (y/n) ? ");
  RETURN_IF_ERROR(ask_yes_or_no(s, "the continue answer"));
  m.continue_process = (s.answer.view() == "y       " || s.answer[0] == 'Y') ? 1 : 0;
  return status::ok();
}

// Asked again, with its empty line, as long as the answer is blank.
status ask_space_group(kappa_ccd_module& m, session& s) {
  static constexpr std::string_view what = "the space group";
  static constexpr std::string_view accepted = "a space-group symbol such as P21/c, not blank";
  for (;;) {
    s.con.write_record(" ");
    s.con.write_record("   >>> Enter space group (ex: P2):  ");
    std::string line;
    RETURN_IF_ERROR(read_line(s.con, line, what, accepted));
    m.space_group.assign(line);
    // Trailing blanks are no loss when the field cuts them.
    const std::size_t last = line.find_last_not_of(' ');
    s.typed_space_group_length = last == std::string::npos ? 0 : last + 1;
    if (!m.space_group.is_blank()) return status::ok();
    if (s.con.batch()) return refuse_answer(s.con, what, "is blank", accepted);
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
