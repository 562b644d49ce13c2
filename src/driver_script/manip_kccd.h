// The driver-PC shell script manip.kccd: title frame and summary, the data
// collection and controller shutdown, the cell determination per point, and
// on request the automatic data processing per point.
#pragma once

#include <string>
#include <string_view>

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "status/status.h"

namespace vtcollect {

// Opens manip.kccd and writes everything up to the end of the cell
// determination; the file stays open for continue_manip_kccd.
status create_manip_kccd(const kappa_ccd_module& m, session& s);

// Appends the processing chain of every point, for the space group that the
// operator has given, and closes the script's last section.
status continue_manip_kccd(const kappa_ccd_module& m, session& s);

// The separator that closes the sections of the script.
inline constexpr std::string_view script_separator =
    "echo '---------------------------------------------------------------------- '";

// Operator text for the inside of a single-quoted shell word: each quote
// closes the quoted text, is given escaped, and opens it again.
std::string escape_single_quotes(std::string_view text);

// The space group as one shell word: unchanged when made only of letters,
// digits and / - + . : _, otherwise single-quoted.
std::string space_group_word(std::string_view space_group);

}  // namespace vtcollect
