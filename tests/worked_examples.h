// The worked nkcd.cmd of three omega points (100, 110, 120 K by 10 K at
// 120 K/h, 40 mm, 1 degree per frame, 60 frames, 20 s, ending at 293 K), line
// by line as laid out for the instrument; shared by the unit and e2e tests.
#pragma once

#include <string>
#include <string_view>

#include "expected_bytes.h"
#include "expected_files.h"

inline constexpr std::string_view worked_omega_nkcd_cmd[] = {
    "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959",
    "CRYO RAMP 100.00  120.00   WAIT",
    "POS PH=0.000 DX= 40.00 KA=60.000 TH=0.000 OM=158.959",
    "FILENAME 100K_0001.kcd",
    "SCAN 10.00    60 REP=1 OM=1.00",
    "FILENAME 100K_drk.kcd",
    "SCAN 10.00   1 REP=1 SC",
    " ",
    "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959",
    "CRYO RAMP 110.00  120.00   WAIT",
    "POS PH=0.000 DX= 40.00 KA=60.000 TH=0.000 OM=158.959",
    "FILENAME 110K_0001.kcd",
    "SCAN 10.00    60 REP=1 OM=1.00",
    "FILENAME 110K_drk.kcd",
    "SCAN 10.00   1 REP=1 SC",
    " ",
    "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959",
    "CRYO RAMP 120.00  120.00   WAIT",
    "POS PH=0.000 DX= 40.00 KA=60.000 TH=0.000 OM=158.959",
    "FILENAME 120K_0001.kcd",
    "SCAN 10.00    60 REP=1 OM=1.00",
    "FILENAME 120K_drk.kcd",
    "SCAN 10.00   1 REP=1 SC",
    " ",
    "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959",
    "CRYO RAMP 293.00  120.00   WAIT",
};

// The file's bytes: every record ended by CR LF.
inline std::string worked_omega_nkcd_cmd_bytes() {
  return expected_bytes::join_records(worked_omega_nkcd_cmd);
}

// The TK_input of an omega run from 100 to 300 K by 20 K at 120 K/h, 40 mm,
// 1 degree per frame over 30 degrees, 20 s, ending at 293 K, every option
// answered y and the cells indexed by the first method. `label` and
// `space_group` are their 16-character fields, blanks included.
inline std::string worked_omega_tk_input_bytes(std::string_view label,
                                               std::string_view space_group) {
  return tk_input::bytes({label, "100.00", "300.00", " 20.00", "120.00", "1", " 40.00", "  1.00",
                          " 30.00", " 20.00", "293.00", "y", "y", "1", "y", space_group});
}
