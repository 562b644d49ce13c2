/*
 * Carries one run from the first question to the exit code. The dialogue and the plan fill the
 * shared parameter record, and the questions that follow alternate with the file writers, so a
 * writer sees just the answers stored before its turn. The first failure returned to the sequence
 * ends it, and the run then still closes the output files before it reports. The exit code comes
 * from the failure that is put first.
 */
#include "dialogue/run_sequence.h"

#include <algorithm>

#include "command_file/nkcd_cmd.h"
#include "companion_files/buffers.h"
#include "companion_files/input_file.h"
#include "dialogue/acquisition_plan.h"
#include "dialogue/parameter_dialogue.h"
#include "driver_script/manip_kccd.h"
#include "text_io/console_reader.h"

namespace vtcollect {
namespace {

// Yes at the shutdown and execute questions: the first character is y or Y.
bool means_yes(const fixed_text<8>& answer) { return answer[0] == 'y' || answer[0] == 'Y'; }

// Leading blanks removed and as many appended.
fixed_text<8> shifted_left(const fixed_text<8>& answer) {
  std::string_view v = answer.view();
  // For an all-blank answer the search gives npos, which min brings down to the length. The substr
  // below then yields an empty text instead of throwing, and the result is eight blanks again.
  const std::size_t lead = std::min(v.find_first_not_of(' '), v.size());
  return fixed_text<8>(std::string(v.substr(lead)) + std::string(lead, ' '));
}

status ask_ending_temperature(kappa_ccd_module& m, session& s) {
  s.con.write_line(" ");
  return ask_bounded(s, "  >>> Enter ending temperature (90-370 K)         : ", m.t_ending, 90,
                     370, "the ending temperature");
}

status ask_shutdown(kappa_ccd_module& m, session& s) {
  // Cleared before the question, so a no or a failed read leaves it 0.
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
  // Stored back into the shared answer, not just judged: "  yes   " becomes "yes     ", and that
  // is what the next question finds if its own reading assigns nothing. The cell menu would then
  // take the y as method 1.
  s.answer = shifted_left(s.answer);
  m.execute_scans = means_yes(s.answer) ? 1 : 0;
  return status::ok();
}

// An unexpected choice counts as method 1; the menu is not asked again.
status ask_cell_method(kappa_ccd_module& m, session& s) {
  for (std::string_view line :
       {" ", "  >>> Cell parameters determination versus temperature : ", " ",
        "   0. No indexation", "   1. with DENZOINDEX", "   2. with ROTINDEX", " ",
        "  > Enter your choice :  "}) {
    s.con.write_line(line);
  }
  RETURN_IF_ERROR(read_text(s.con, s.answer, "the cell determination choice"));
  // Choice 0 does not touch cell_method, so index_cells is the field to test first, as the script
  // writer does.
  if (s.answer[0] == '0') {
    m.index_cells = 0;
  } else {
    m.index_cells = 1;
    m.cell_method = s.answer[0] == '2' ? 2 : 1;
  }
  return status::ok();
}

// Asked for omega scans only. Yes is exactly "y" or anything starting "Y".
status ask_continue(kappa_ccd_module& m, session& s) {
  // Returning here leaves manip.kccd ending after its cell determination section.
  if (m.phichi_scans != 0) return status::ok();
  s.con.write_line(" ");
  s.con.write_line("  >>> Continue the process (y/n) ? ");
  RETURN_IF_ERROR(read_text(s.con, s.answer, "the continue answer"));
  // The comparison covers all eight characters, so "yes" is a no here while "Yes" is a yes; the
  // shutdown question accepts both.
  m.continue_process = (s.answer.view() == "y       " || s.answer[0] == 'Y') ? 1 : 0;
  if (m.continue_process == 0) return status::ok();
  return continue_manip_kccd(m, s);
}

}  // namespace

// Starts no program: it prints the steps by which the operator transfers and launches the script.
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

// The order is fixed by what each step reads. The plan needs the dialogue's values,
// create_manip_kccd needs the shutdown, execute and cell answers, and ask_continue appends to the
// file that create_manip_kccd leaves open.
status run_sequence(kappa_ccd_module& m, session& s) {
  RETURN_IF_ERROR(parameter_dialogue(m, s));
  acquisition_plan(m, s);
  RETURN_IF_ERROR(ask_ending_temperature(m, s));
  RETURN_IF_ERROR(create_nkcd_cmd(m, s));
  RETURN_IF_ERROR(ask_shutdown(m, s));
  RETURN_IF_ERROR(ask_execute(m, s));
  RETURN_IF_ERROR(ask_cell_method(m, s));
  RETURN_IF_ERROR(create_manip_kccd(m, s));
  RETURN_IF_ERROR(ask_continue(m, s));
  RETURN_IF_ERROR(create_buffers(m, s));
  execute_nkcd_cmd(s);
  return create_input_file(m, s);
}

exit_status run(std::istream& in, std::ostream& out, std::ostream& err) {
  kappa_ccd_module m;
  session s(in, out, err);
  status result = run_sequence(m, s);
  // Every file still open is closed and kept, whatever ended the run.
  std::vector<status> later_failures;
  status closing = s.files.close_all(later_failures);
  // The run's own failure keeps first place and sets the exit code, with a closing failure put at
  // the head of the later ones. After a good run the first closing failure takes that place: if
  // two files fail to close, both are reported and the first gives the code.
  if (result.is_ok()) {
    result = closing;
  } else if (!closing.is_ok()) {
    later_failures.insert(later_failures.begin(), closing);
  }
  if (!result.is_ok()) s.con.report(result);
  for (const status& f : later_failures) s.con.report(f);
  return result.code();
}

}  // namespace vtcollect
