#include "dialogue/run_options.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "dialogue/parameter_dialogue.h"
#include "text_io/console_reader.h"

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
  RETURN_IF_ERROR(read_text(s.con, s.answer, "the shutdown answer"));
  if (means_yes(s.answer)) m.shutdown_temperature = 1;
  return status::ok();
}

status ask_execute(kappa_ccd_module& m, session& s) {
  s.con.write_line(" ");
  s.con.write_line(" >>> Execute scans (y/n) ? ");
  RETURN_IF_ERROR(read_text(s.con, s.answer, "the execute answer"));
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
  RETURN_IF_ERROR(read_text(s.con, s.answer, "the cell determination choice"));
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
  RETURN_IF_ERROR(read_text(s.con, s.answer, "the continue answer"));
  m.continue_process = (s.answer.view() == "y       " || s.answer[0] == 'Y') ? 1 : 0;
  return status::ok();
}

// Asked again, with its empty line, as long as the answer is blank.
status ask_space_group(kappa_ccd_module& m, session& s) {
  do {
    s.con.write_record(" ");
    s.con.write_record("   >>> Enter space group (ex: P2):  ");
    RETURN_IF_ERROR(read_line(s.con, m.space_group, "the space group"));
  } while (m.space_group.is_blank());
  return status::ok();
}

void execute_nkcd_cmd(session& s) {
  for (std::string_view line : {
           " ",
           "   The  \"manip.kccd\" and \"nkcd.cmd\" command files has been created.",
           " ",
           "   Please transfer the files in ASCII mode from the Windows to the",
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
