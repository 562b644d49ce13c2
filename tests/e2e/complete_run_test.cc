// Complete runs through the program: every console byte of the dialogue and
// every byte of every file written, for an omega-scan run with indexation and
// automatic processing, and for a phi/chi-scan run.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../worked_examples.h"
#include "expected_text.h"
#include "harness.h"

namespace {

using namespace e2e::expected;
using lines = std::vector<std::string>;

// A temperature point as its files show it: the whole temperature in names
// ({T}) and the fixed(6,2) temperature field ({F}).
struct point {
  std::string whole;
  std::string field;
};

void append(lines& to, std::initializer_list<std::string_view> more) {
  to.insert(to.end(), more.begin(), more.end());
}

void append(lines& to, const lines& more) { to.insert(to.end(), more.begin(), more.end()); }

std::string replace_all(std::string s, std::string_view from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// Appends `group` once per point, with {T} and {F} replaced by the point's.
void append_per_point(lines& to, const std::vector<point>& points,
                      std::initializer_list<std::string_view> group) {
  for (const point& p : points) {
    for (std::string_view line : group) {
      to.push_back(replace_all(replace_all(std::string(line), "{T}", p.whole), "{F}", p.field));
    }
  }
}

// The banner and the dialogue up to the scan type, as the console shows
// them: a record's first character, the line-start control, is not shown.
lines dialogue_opening() {
  return join({banner, label_prompt, temperature_header, initial_prompt, final_prompt, step_prompt,
               speed_prompt, scans_header, scan_type_menu, distance_prompt});
}

const std::initializer_list<std::string_view> title_frame_top = {
    "#",
    "clear",
    "echo ' '",
    "echo ' '",
    "echo '            ************************************************'",
    "echo '            *                                              *'",
};

const std::initializer_list<std::string_view> data_collection = {
    "echo ' '",
    "echo '---------------------------------------------------------------------- '",
    "echo ' '",
    "echo ' >>>>> KappaCCD data collection '",
    "echo ' '",
    "nkcd < nkcd.cmd",
    "echo ' '",
    "echo '---------------------------------------------------------------------- '",
    "echo ' '",
};

const std::initializer_list<std::string_view> end_of_indexation = {
    "echo ' '",
    "echo ' >>>>> End of automatic indexation '",
    "echo ' '",
    "echo ' '",
    "echo '---------------------------------------------------------------------- '",
    "echo ' '",
};

// ---------------------------------------------------------------------------
// Omega scans, 100 to 300 K by 20 K at 120 K/h, 40 mm, 1 degree per frame
// over 30 degrees, 20 s per frame, ending at 293 K, with controller shutdown,
// execution, denzoindex and processing in space group P21.

const std::string omega_answers = e2e::answers({
    "'Si crystal'", "100", "300", "20", "120", "1", "40", "1", "30", "20", "293",
    "y", "y", "1", "y", "P21",
});

const std::vector<point> omega_points = {
    {"100", "100.00"}, {"120", "120.00"}, {"140", "140.00"}, {"160", "160.00"},
    {"180", "180.00"}, {"200", "200.00"}, {"220", "220.00"}, {"240", "240.00"},
    {"260", "260.00"}, {"280", "280.00"}, {"300", "300.00"},
};

std::string omega_console() {
  lines l = dialogue_opening();
  append(l, {
                " >>> Omega width per frame (0.5-2.0 deg.)       : ",
                " >>> Total Omega width (5-90 deg.)              : ",
                " >>> Enter time per frame (1 - 120 sec.)        : ",
            });
  append(l, plan_of_11_omega_points);
  append(l, nkcd_cmd_created);
  append(l, options_up_to_the_menu);
  append(l, {
                " ",
                "  >>> Continue the process (y/n) ? ",
                "",
                "  >>> Enter space group (ex: P2):  ",
                " ",
                "    . The TK_HTML.buf         file has been created (input file for HARVEST_PAGE.exe)",
                "    . The TK_DENZO_x.buf      file has been created (input file for GLEAN_index_x.exe)",
                "    . The TK_DENZO_out.buf    file has been created (input file for GLEAN_index_out.exe)",
                "    . The TK_NPROCESS_out.buf file has been created (input file for GLEAN_process_out.exe)",
                " ",
            });
  append(l, closing_instructions);
  return e2e::screen(l);
}

std::string omega_nkcd_cmd() {
  lines l;
  append_per_point(l, omega_points,
                   {
                       "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959",
                       "CRYO RAMP {F}  120.00   WAIT",
                       "POS PH=0.000 DX= 40.00 KA=60.000 TH=0.000 OM=158.959",
                       "FILENAME {T}K_0001.kcd",
                       "SCAN 10.00    30 REP=1 OM=1.00",
                       "FILENAME {T}K_drk.kcd",
                       "SCAN 10.00   1 REP=1 SC",
                       " ",
                   });
  append(l, {
                "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959",
                "CRYO RAMP 293.00  120.00   WAIT",
            });
  return e2e::records(l);
}

std::string omega_manip_kccd() {
  lines l;
  append(l, title_frame_top);
  append(l, {
                "echo '            *        Omega scans versus temperature        *'",
                "echo '            *            . nkcd < nkcd.cmd                 *'",
                "echo '            *                                              *'",
                "echo '            *        Cell parameters versus temperature    *'",
                "echo '            *            . denzoindex TK*.kcd              *'",
                "echo '            *                                              *'",
                "echo '            *                                              *'",
                "echo '            ************************************************'",
                "echo ' '",
                "echo ' >>>>> EXPERIMENT LABEL:    Si crystal'",
                "echo ' '",
                "echo ' >>>>> TEMPERATURE PARAMETERS '",
                "echo ' '",
                "echo '    > Initial temperature (K)             : 100.00'",
                "echo '    > Final temperature (K)               : 300.00'",
                "echo '    > Step temperature (K)                :  20.00'",
                "echo '    > Speed (K/h)                         : 120.00'",
                "echo ' '",
                "echo ' >>>>> SCANS PARAMETERS '",
                "echo ' '",
                "echo '    > Crystal-detector distance (mm)      :  40.00'",
                "echo '    > Omega width per frame (deg.)        :   1.00'",
                "echo '    > Total Omega width (deg.)            :  30.00'",
                "echo '    > Number of frames  per scan          :     30'",
                "echo '    > Total number of frames  an          :    330'",
                "echo '    > Time per frame (sec.)               :  20.00'",
                "echo ' '",
                "echo '    > Total acquisition time (sec).       :  6600.'",
                "echo '    > Total temperature control time (sec):  6000.'",
                "echo '    > Total experiment time               :      3 h    30 mn.'",
            });
  append(l, data_collection);
  append(l, {
                "echo ' '",
                "echo ' Shutdown temperature controler '",
                "tk_off",
                "echo ' '",
                "echo ' '",
                "echo ' >>>>> Cell parameters determination with denzoindex'",
                "echo ' '",
            });
  append_per_point(l, omega_points,
                   {
                       "echo ''",
                       "echo ' >>> TK: {F} K ...................................'",
                       "denzoindex {T}K_*.kcd > {T}K_denzo_cell.out",
                       "cat {T}K_denzo_cell.out",
                       "nprocess {T}K_*.kcd {T}K_0001.x nogui noxdisp > nprocess_{T}K.out",
                       "cat nprocess_{T}K.out",
                       " ",
                   });
  append(l, end_of_indexation);
  append(l, {
                "echo ' '",
                "echo ' ... Automatic data processing ...'",
                "echo ' '",
            });
  append_per_point(l, omega_points,
                   {
                       " ",
                       "echo ' >>> TK: {F} K:  process the data .....................  '",
                       "rm scale_all.sca",
                       "makescalein nogui {T}K_*.x spacegroup=P21 merge scalerestrain=0.001",
                       "mv scale_all.out scale_out_{T}K.out",
                       "cifin nogui scale_all.sca import_{T}K.cif",
                       "nreport nreport_{T}K.html",
                       "echo ' '",
                   });
  append(l, {
                "",
                "echo ' '",
                "echo ' >>>>> End of automatic procedure '",
                "echo ' '",
                "echo ' '",
                "echo '---------------------------------------------------------------------- '",
                "echo ' '",
                "echo ' '",
            });
  return e2e::records(l);
}

// A list: its header, then `point_record` once per point.
std::string result_list(const std::string& label, const std::vector<point>& points,
                        std::initializer_list<std::string_view> point_record) {
  lines l = {"! TITLE: " + label, "!"};
  append_per_point(l, points, point_record);
  return e2e::records(l);
}

std::map<std::string, std::string> omega_files() {
  return {
      {"nkcd.cmd", omega_nkcd_cmd()},
      {"manip.kccd", omega_manip_kccd()},
      // Names padded to 32 columns, the temperature in columns 33 to 38.
      {"TK_HTML.buf",
       result_list("Si crystal", omega_points, {"nreport_{T}K.html               {F}"})},
      {"TK_denzo_x.buf",
       result_list("Si crystal", omega_points, {"{T}K_0001.x                     {F}"})},
      {"TK_denzo_out.buf",
       result_list("Si crystal", omega_points, {"{T}K_denzo_cell.out             {F}"})},
      {"TK_nprocess_out.buf",
       result_list("Si crystal", omega_points, {"nprocess_{T}K.out               {F}"})},
      {"TK_input", worked_omega_tk_input_bytes("Si crystal      ", "P21             ")},
  };
}

// ---------------------------------------------------------------------------
// Phi/chi scans, the default label, 300 down to 280 K by 10 K (typed as 10,
// made -10) at 60 K/h, 95.5 mm, 15 s per frame, an ending temperature of 80
// asked again and 90 accepted, no shutdown, execution, rotindex.

const std::string phichi_answers = e2e::answers({
    "''", "300", "280", "10", "60", "2", "95.5", "15", "80", "90", "n", "y", "2",
});

const std::vector<point> phichi_points = {
    {"300", "300.00"}, {"290", "290.00"}, {"280", "280.00"},
};

std::string phichi_console() {
  lines l = dialogue_opening();
  append(l, {
                " >>> Enter time per frame (1 - 120 sec.)        : ",
                // 3 points of 8 frames, 3 * 8 * 15 s of acquisition, 2 ramps
                // of 10 K at 60 K/h, 1560 s in all.
                "",
                " >>> Number of frames per scan            :      8",
                " >>> Total number of frames               :     24",
                "",
                " >>> Total acquisition time (sec.)        :   360.",
                " >>> Total temperature control time (sec.):  1200.",
                " >>> Total experiment time                :      0 h    26 mn.",
                "",
                " ",
                " >>> Enter ending temperature (90-370 K)         : ",
                " >>> Enter ending temperature (90-370 K)         : ",
            });
  append(l, nkcd_cmd_created);
  append(l, options_up_to_the_menu);
  // No continue question for phi/chi scans.
  append(l, {
                " ",
                "    . The TK_DIRAX_out.buf file has been created (input file for GLEAN_lattice_out.exe)",
                " ",
            });
  append(l, closing_instructions);
  return e2e::screen(l);
}

std::string phichi_nkcd_cmd() {
  lines l;
  append_per_point(l, phichi_points,
                   {
                       "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959",
                       "CRYO RAMP {F}   60.00   WAIT",
                       "POS ph=-182.500 dx= 95.50 ka=24.8792 th=0.000 om=171.9320",
                       "FILENAME {T}K_1001.kcd",
                       "SCAN  7.50 1 REP=1 PH=5.000",
                       "POS ph=179.6573 dx= 95.50 ka=18.3043 th=0.000 om=174.0893",
                       "FILENAME {T}K_2001.kcd",
                       "SCAN  7.50 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854",
                       "POS ph=-92.5000 dx= 95.50 ka=24.8792 th=0.000 om=171.9320",
                       "FILENAME {T}K_3001.kcd",
                       "SCAN  7.50 1 REP=1 PH=5.000",
                       "POS ph=-90.3427 dx= 95.50 ka=18.3043 th=0.000 om=174.0893",
                       "FILENAME {T}K_4001.kcd",
                       "SCAN  7.50 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854",
                       "POS ph=-2.5000 dx= 95.50 ka=24.8792 th=0.000 om=171.9320",
                       "FILENAME {T}K_5001.kcd",
                       "SCAN  7.50 1 REP=1 PH=5.000",
                       "POS ph=-0.3427 dx= 95.50 ka=18.3043 th=0.000 om=174.0893",
                       "FILENAME {T}K_6001.kcd",
                       "SCAN  7.50 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854",
                       "POS ph=87.5000 dx= 95.50 ka=24.8792 th=0.000 om=171.9320",
                       "FILENAME {T}K_7001.kcd",
                       "SCAN  7.50 1 REP=1 PH=5.000",
                       "POS ph=89.6573 dx= 95.50 ka=18.3043 th=0.000 om=174.0893",
                       "FILENAME {T}K_8001.kcd",
                       "SCAN  7.50 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854",
                       " ",
                   });
  append(l, {
                "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959",
                "CRYO RAMP  90.00   60.00   WAIT",
            });
  return e2e::records(l);
}

std::string phichi_manip_kccd() {
  lines l;
  append(l, title_frame_top);
  append(l, {
                "echo '            *        PhiChi scans versus temperature       *'",
                "echo '            *            . nkcd < nkcd.cmd                 *'",
                "echo '            *                                              *'",
                "echo '            *        Cell parameters versus temperature    *'",
                "echo '            *            . phichi TK*.kcd                  *'",
                "echo '            *                                              *'",
                "echo '            *                                              *'",
                "echo '            ************************************************'",
                "echo ' '",
                "echo ' >>>>> EXPERIMENT LABEL:    VELKO - Tolvik'",
                "echo ' '",
                "echo ' >>>>> TEMPERATURE PARAMETERS '",
                "echo ' '",
                "echo '    > Initial temperature (K)             : 300.00'",
                "echo '    > Final temperature (K)               : 280.00'",
                "echo '    > Step temperature (K)                : -10.00'",
                "echo '    > Speed (K/h)                         :  60.00'",
                "echo ' '",
                "echo ' >>>>> SCANS PARAMETERS '",
                "echo ' '",
                "echo '    > Crystal-detector distance (mm)      :  95.50'",
                "echo '    > Scan width (deg.)                   :   5.00'",
                "echo '    > Time per frame (sec.)               :  15.00'",
                "echo ' '",
                "echo '    > Total acquisition time (sec).       :   360.'",
                "echo '    > Total temperature control time (sec):  1200.'",
                "echo '    > Total experiment time               :      0 h    26 mn.'",
            });
  append(l, data_collection);  // no shutdown records
  append(l, {
                "echo ' '",
                "echo ' >>>>> Cell parameters determination with rotindex'",
                "echo ' '",
            });
  append_per_point(l, phichi_points,
                   {
                       "echo ''",
                       "echo ' >>> TK: {F} K ...................................'",
                       "phichi {T}K_*.kcd  > {T}K_dirax_cell.out",
                       "cp phichi.rmat phichi_{T}.rmat",
                       " ",
                   });
  append(l, end_of_indexation);
  return e2e::records(l);
}

std::map<std::string, std::string> phichi_files() {
  return {
      {"nkcd.cmd", phichi_nkcd_cmd()},
      {"manip.kccd", phichi_manip_kccd()},
      {"TK_HTML.buf", e2e::records({"! TITLE: VELKO - Tolvik", "!"})},
      {"TK_dirax_out.buf",
       result_list("VELKO - Tolvik", phichi_points, {"{T}K_dirax_cell.out             {F}"})},
      {"TK_nprocess_out.buf", e2e::records({"! TITLE: VELKO - Tolvik", "!"})},
      {"TK_input", e2e::records({
                       "VELKO - Tolvik  ! experiment label",
                       "300.00          ! initial temperature (90-370 K)",
                       "280.00          ! final temperature (90-370 K)",
                       "-10.00          ! temperature step",
                       " 60.00          ! temperature ramp speed (1-360 K/h)",
                       "2               ! scan type (1: omega / 2: phichi)",
                       " 95.50          ! crystal-detector distance (25-165 mm)",
                       "  0.00          ! frame width (deg.)",
                       "  0.00          ! total scan width (deg.)",
                       " 15.00          ! time per frame (1-120 sec.)",
                       " 90.00          ! ending temperature (90-370 K)",
                       "n               ! shutdown temperature controler",
                       "y               ! execute scans",
                       "2               ! unit cell determination (0: no / 1: denzo / 2:rotindex)",
                       "n               ! continue data process",
                       // The space group was never asked: 16 code-0 characters.
                       std::string(16, '\0') + "! space group (ex: P2)x",
                   })},
  };
}

// ---------------------------------------------------------------------------

std::vector<std::string> names_of(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

void expect_files(const e2e::run_result& r, const std::map<std::string, std::string>& expected) {
  EXPECT_EQ(names_of(r.files), names_of(expected));
  for (const auto& [name, bytes] : expected) {
    SCOPED_TRACE(name);
    auto found = r.files.find(name);
    ASSERT_NE(found, r.files.end());
    EXPECT_EQ(found->second, bytes);
  }
}

TEST(CompleteRun, OmegaScansWithIndexationAndProcessing) {
  const e2e::run_result r = e2e::run_vtcollect(omega_answers);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, omega_console());
  expect_files(r, omega_files());
}

TEST(CompleteRun, PhiChiScans) {
  const e2e::run_result r = e2e::run_vtcollect(phichi_answers);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, phichi_console());
  expect_files(r, phichi_files());
}

// Every file left by an earlier, longer run is replaced whole: no old record
// stays after this run's last one, and nothing is appended to the old text.
TEST(CompleteRun, LongerFilesFromAnEarlierRunAreReplaced) {
  std::string old_text;
  for (int i = 0; i < 500; ++i) old_text += "a record of an earlier run, longer than this one\r\n";
  e2e::run_options options;
  for (const auto& [name, bytes] : omega_files()) {
    ASSERT_GT(old_text.size(), bytes.size()) << name;  // a tail would remain if not cut
    options.files_before[name] = old_text;
  }

  const e2e::run_result r = e2e::run_vtcollect(omega_answers, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, omega_console());
  expect_files(r, omega_files());
}

}  // namespace
