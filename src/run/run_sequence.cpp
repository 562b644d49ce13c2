#include "run/run_sequence.h"

#include <vector>

#include "command_file/nkcd_cmd.h"
#include "companion_files/buffers.h"
#include "companion_files/input_file.h"
#include "dialogue/parameter_dialogue.h"
#include "dialogue/plan_summary.h"
#include "dialogue/run_options.h"
#include "driver_script/manip_kccd.h"

namespace vtcollect {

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
  if (m.continue_process != 0) {
    // The space group is asked first; the processing chain is appended after.
    RETURN_IF_ERROR(ask_space_group(m, s));
    RETURN_IF_ERROR(continue_manip_kccd(m, s));
  }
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
