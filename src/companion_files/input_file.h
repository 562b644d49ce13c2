// The answer record TK_input: one answer per record, its comment in column 17.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "status/status.h"

namespace vtcollect {

// Each record of TK_input is a value in columns 1 to 16 (a text of 16, a
// real in 6 then 10 blanks, or one character then 15 blanks) followed by
// its comment, one of these in this order.
inline constexpr std::size_t input_file_value_width = 16;
inline constexpr std::array<std::string_view, 16> input_file_comments = {
    "! experiment label",
    "! initial temperature (90-370 K)",
    "! final temperature (90-370 K)",
    "! temperature step",
    "! temperature ramp speed (1-360 K/h)",
    "! scan type (1: omega / 2: phichi)",
    "! crystal-detector distance (25-165 mm)",
    "! frame width (deg.)",
    "! total scan width (deg.)",
    "! time per frame (1-120 sec.)",
    "! ending temperature (90-370 K)",
    "! shutdown temperature controler",
    "! execute scans",
    "! unit cell determination (0: no / 1: denzo / 2:rotindex)",
    "! continue data process",
    "! space group (ex: P2)x",
};

// Writes and closes TK_input.
status create_input_file(const kappa_ccd_module& m, session& s);

}  // namespace vtcollect
