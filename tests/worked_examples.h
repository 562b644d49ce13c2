// The worked nkcd.cmd of three omega points (100, 110, 120 K by 10 K at
// 120 K/h, 40 mm, 1 degree per frame, 60 frames, 20 s, ending at 293 K), line
// by line as laid out for the instrument; shared by the unit and e2e tests.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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

// The picture of a small plan, worked out by hand: from 100 K, three omega
// points (100, 110, 120 K by 10 K at 60 K/h: 10 min a ramp) of 10 frames of
// 60 s (10 min of scans), then down to 90 K (30 K, 30 min). 4800 s in all,
// 75 s a column of the 64: each scan takes 8 columns, each ramp between the
// points 8, the last ramp 24, 1.25 K a column. Rows every 5 K (every 2 K
// would take 16 rows), 120 K to 90 K; a temperature is on the nearest row,
// so a ramp crosses to the next row where it passes a row's edge (102.5,
// 107.5 K...) and both rows show that column. The clock every 0.25 h (1.33
// h: 5 steps), at columns 0, 12, 24, 36, 48 and 60.
inline std::vector<std::string> worked_plan_picture() {
  struct mark {
    int from, to;  // columns, both included
    char c;
  };
  auto row = [](std::string label, std::initializer_list<mark> marks) {
    std::string plot(64, ' ');
    for (const mark& m : marks) {
      for (int c = m.from; c <= m.to; ++c) plot[static_cast<std::size_t>(c)] = m.c;
    }
    plot.erase(plot.find_last_not_of(' ') + 1);
    return std::string(5 - label.size(), ' ') + label + " |" + plot;
  };
  std::string axis = "      +" + std::string(64, '-');
  for (int c : {12, 24, 36, 48, 60}) axis[static_cast<std::size_t>(7 + c)] = '+';
  std::string clock(7 + 64, ' ');
  const struct {
    int column;
    const char* hours;
  } labels[] = {{0, "0"}, {12, "0.25"}, {24, "0.5"}, {36, "0.75"}, {48, "1"}, {60, "1.25"}};
  for (const auto& l : labels) {
    const std::string_view hours = l.hours;
    clock.replace(static_cast<std::size_t>(7 + l.column), hours.size(), hours);
  }
  clock.erase(clock.find_last_not_of(' ') + 1);
  return {
      "Temperature (K) against hours from the start: / \\ ramps, # scans.",
      row("120", {{30, 31, '/'}, {32, 39, '#'}, {40, 41, '\\'}}),
      row("115", {{26, 30, '/'}, {41, 45, '\\'}}),
      row("110", {{14, 15, '/'}, {16, 23, '#'}, {24, 26, '/'}, {45, 49, '\\'}}),
      row("105", {{10, 14, '/'}, {49, 53, '\\'}}),
      row("100", {{0, 7, '#'}, {8, 10, '/'}, {53, 57, '\\'}}),
      row("95", {{57, 61, '\\'}}),
      row("90", {{61, 63, '\\'}}),
      axis,
      clock,
  };
}
