// The second half of the dialogue: the ending temperature, the run options
// and the space group. Every yes/no question and
// the menu read into the session's one shared answer, so an answer that
// assigns nothing (a comma) leaves the previous one to decide.
#pragma once

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "status/status.h"

namespace vtcollect {

// Asks the ending temperature until it lies in 90 to 370 K.
status ask_ending_temperature(kappa_ccd_module& m, session& s);

// Sets shutdown_temperature: yes when the answer starts with y or Y.
status ask_shutdown(kappa_ccd_module& m, session& s);

// Sets execute_scans, judged on the answer with its leading blanks removed.
status ask_execute(kappa_ccd_module& m, session& s);

// Sets index_cells and cell_method; an unexpected choice means method 1.
status ask_cell_method(kappa_ccd_module& m, session& s);

// For omega scans only: sets continue_process (yes is exactly "y" or
// anything starting with "Y"). Phi/chi scans ask nothing and leave it 0.
status ask_continue(kappa_ccd_module& m, session& s);

// Takes the space group from one whole line, asked again while it is blank.
status ask_space_group(kappa_ccd_module& m, session& s);

}  // namespace vtcollect
