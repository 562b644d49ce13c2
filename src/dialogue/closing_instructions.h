// The closing instructions: how the operator carries the files to the
// driver PC and starts the script there.
#pragma once

#include "session/session.h"

namespace vtcollect {

// Prints the closing instructions for carrying the files to the driver PC.
void execute_nkcd_cmd(session& s);

}  // namespace vtcollect
