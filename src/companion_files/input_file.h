// The answer record TK_input: one answer per record, its comment in column 17.
#pragma once

#include "experiment/kappa_ccd_module.h"
#include "experiment/session.h"
#include "text_io/status.h"

namespace vtcollect {

// Writes and closes TK_input.
status create_input_file(const kappa_ccd_module& m, session& s);

}  // namespace vtcollect
