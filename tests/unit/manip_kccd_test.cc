// manip.kccd written in-process from a parameter record filled by hand: the
// title frame and summary, the data collection, the cell determination per
// point and the automatic data processing, byte for byte.
#include "driver_script/manip_kccd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/run_options.h"
#include "experiment/kappa_ccd_module.h"
#include "experiment/session.h"
#include "scratch_directory.h"

namespace vtcollect {
namespace {

using lines = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Expected records, written out by hand from the record tables.

const std::string sep =
    "echo '---------------------------------------------------------------------- '";

lines join(std::initializer_list<lines> blocks) {
  lines all;
  for (const lines& b : blocks) all.insert(all.end(), b.begin(), b.end());
  return all;
}

std::string file_bytes(const lines& records) {
  std::string s;
  for (const std::string& r : records) s += r + "\r\n";
  return s;
}

enum class scans { omega, phichi };

// Records 1 to 16: the title frame. There is no record 13.
lines title_frame(scans kind, bool execute) {
  lines t = {
      "#",
      "clear",
      "echo ' '",
      "echo ' '",
      "echo '            ************************************************'",
      "echo '            *                                              *'",
  };
  t.push_back(kind == scans::omega
                  ? "echo '            *        Omega scans versus temperature        *'"
                  : "echo '            *        PhiChi scans versus temperature       *'");
  if (execute) t.push_back("echo '            *            . nkcd < nkcd.cmd                 *'");
  t.push_back("echo '            *                                              *'");
  t.push_back("echo '            *        Cell parameters versus temperature    *'");
  t.push_back(kind == scans::omega
                  ? "echo '            *            . denzoindex TK*.kcd              *'"
                  : "echo '            *            . phichi TK*.kcd                  *'");
  t.push_back("echo '            *                                              *'");
  t.push_back("echo '            *                                              *'");
  t.push_back("echo '            ************************************************'");
  t.push_back("echo ' '");
  return t;
}

// Records 18 to 20 and 25 to 27: the two section headings around the
// temperature summary.
const lines temperature_heading = {"echo ' '", "echo ' >>>>> TEMPERATURE PARAMETERS '", "echo ' '"};
const lines scans_heading = {"echo ' '", "echo ' >>>>> SCANS PARAMETERS '", "echo ' '"};

// The data-collection section, written only when the scans are executed.
lines data_collection(bool shutdown) {
  lines d = {"echo ' '", sep, "echo ' '", "echo ' >>>>> KappaCCD data collection '", "echo ' '",
             "nkcd < nkcd.cmd", "echo ' '", sep, "echo ' '"};
  if (shutdown) {
    for (const char* r : {"echo ' '", "echo ' Shutdown temperature controler '", "tk_off",
                          "echo ' '"}) {
      d.push_back(r);
    }
  }
  return d;
}

const lines indexation_end = {"echo ' '", "echo ' >>>>> End of automatic indexation '",
                              "echo ' '", "echo ' '", sep, "echo ' '"};

const lines processing_start = {"echo ' '", "echo ' ... Automatic data processing ...'",
                                "echo ' '"};
const lines processing_end = {"",         "echo ' '", "echo ' >>>>> End of automatic procedure '",
                              "echo ' '", "echo ' '", sep,
                              "echo ' '", "echo ' '"};

// ---------------------------------------------------------------------------
// Running the writers in a fresh directory.

// Splits file bytes into records; every record must end with CR LF.
lines split_records(const std::string& bytes) {
  lines out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last record has no CR LF: " << bytes.substr(start);
      out.push_back(bytes.substr(start));
      break;
    }
    out.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// Runs every test in a directory of its own and goes back afterwards.
class manip_kccd_test : public scratch_directory_test {
 protected:
  void SetUp() override {
    scratch_directory_test::SetUp();
    // A longer script left by an earlier run must not survive in any part.
    std::ofstream old("manip.kccd", std::ios::binary);
    old << std::string(20000, 'x') << "\r\n";
  }

  // create_manip_kccd, then, when `space_group_answers` is given, the
  // space-group question reading them and continue_manip_kccd; returns the
  // bytes of manip.kccd.
  std::string write_script(kappa_ccd_module& m, const std::string* space_group_answers = nullptr) {
    std::istringstream in(space_group_answers ? *space_group_answers : "");
    session s(in, console_out_, console_err_);
    status st = create_manip_kccd(m, s);
    EXPECT_TRUE(st.is_ok());
    if (space_group_answers) {
      st = ask_space_group(m, s);
      EXPECT_TRUE(st.is_ok());
      st = continue_manip_kccd(m, s);
      EXPECT_TRUE(st.is_ok());
    }
    EXPECT_TRUE(s.files.manip_kccd.close().is_ok());
    return read_file("manip.kccd");
  }

  std::string write_script(kappa_ccd_module& m, const std::string& space_group_answers) {
    return write_script(m, &space_group_answers);
  }

  std::ostringstream console_out_;
  std::ostringstream console_err_;
};

void expect_script(const std::string& bytes, const lines& expected) {
  EXPECT_EQ(split_records(bytes), expected);
  EXPECT_EQ(bytes, file_bytes(expected));
}

// The parameters of an omega series as the dialogue and the plan leave them.
kappa_ccd_module omega_series(float t_initial, float t_final, float t_step, std::int32_t points) {
  kappa_ccd_module m;
  m.t_initial = t_initial;
  m.t_final = t_final;
  m.t_step = t_step;
  m.n_temperatures = points;
  m.omega_scans = 1;
  m.phichi_scans = 0;
  return m;
}

// ---------------------------------------------------------------------------

// The typical run: every optional record of the script is written.
TEST_F(manip_kccd_test, OmegaWithExecuteShutdownDenzoindexAndProcessing) {
  kappa_ccd_module m = omega_series(100, 140, 20, 3);
  m.experiment_label.assign("Cu2O test");
  m.ramp_speed = 120;
  m.t_ending = 300;
  m.detector_distance = 40;
  m.frame_width = 1;
  m.scan_width = 30;
  m.frames_per_scan = 30;
  m.time_per_frame = 20;
  m.acquisition_time = 1800;
  m.control_time = 1200;
  m.execute_scans = 1;
  m.shutdown_temperature = 1;
  m.index_cells = 1;
  m.cell_method = 1;
  m.continue_process = 1;

  const std::string bytes = write_script(m, std::string("P2\n"));
  expect_script(
      bytes,
      join({title_frame(scans::omega, true),
            {"echo ' >>>>> EXPERIMENT LABEL:    Cu2O test'"},
            temperature_heading,
            {
                "echo '    > Initial temperature (K)             : 100.00'",
                "echo '    > Final temperature (K)               : 140.00'",
                "echo '    > Step temperature (K)                :  20.00'",
                "echo '    > Speed (K/h)                         : 120.00'",
            },
            scans_heading,
            {
                "echo '    > Crystal-detector distance (mm)      :  40.00'",
                "echo '    > Omega width per frame (deg.)        :   1.00'",
                "echo '    > Total Omega width (deg.)            :  30.00'",
                "echo '    > Number of frames  per scan          :     30'",
                "echo '    > Total number of frames  an          :     90'",
                "echo '    > Time per frame (sec.)               :  20.00'",
                "echo ' '",
                "echo '    > Total acquisition time (sec).       :  1800.'",
                "echo '    > Total temperature control time (sec):  1200.'",
                "echo '    > Total experiment time               :      0 h    50 mn.'",
            },
            data_collection(true),
            {
                "echo ' '",
                "echo ' >>>>> Cell parameters determination with denzoindex'",
                "echo ' '",
                "echo ''",
                "echo ' >>> TK: 100.00 K ...................................'",
                "denzoindex 100K_*.kcd > 100K_denzo_cell.out",
                "cat 100K_denzo_cell.out",
                "nprocess 100K_*.kcd 100K_0001.x nogui noxdisp > nprocess_100K.out",
                "cat nprocess_100K.out",
                " ",
                "echo ''",
                "echo ' >>> TK: 120.00 K ...................................'",
                "denzoindex 120K_*.kcd > 120K_denzo_cell.out",
                "cat 120K_denzo_cell.out",
                "nprocess 120K_*.kcd 120K_0001.x nogui noxdisp > nprocess_120K.out",
                "cat nprocess_120K.out",
                " ",
                "echo ''",
                "echo ' >>> TK: 140.00 K ...................................'",
                "denzoindex 140K_*.kcd > 140K_denzo_cell.out",
                "cat 140K_denzo_cell.out",
                "nprocess 140K_*.kcd 140K_0001.x nogui noxdisp > nprocess_140K.out",
                "cat nprocess_140K.out",
                " ",
            },
            indexation_end,
            processing_start,
            {
                " ",
                "echo ' >>> TK: 100.00 K:  process the data .....................  '",
                "rm scale_all.sca",
                "makescalein nogui 100K_*.x spacegroup=P2 merge scalerestrain=0.001",
                "mv scale_all.out scale_out_100K.out",
                "cifin nogui scale_all.sca import_100K.cif",
                "nreport nreport_100K.html",
                "echo ' '",
                " ",
                "echo ' >>> TK: 120.00 K:  process the data .....................  '",
                "rm scale_all.sca",
                "makescalein nogui 120K_*.x spacegroup=P2 merge scalerestrain=0.001",
                "mv scale_all.out scale_out_120K.out",
                "cifin nogui scale_all.sca import_120K.cif",
                "nreport nreport_120K.html",
                "echo ' '",
                " ",
                "echo ' >>> TK: 140.00 K:  process the data .....................  '",
                "rm scale_all.sca",
                "makescalein nogui 140K_*.x spacegroup=P2 merge scalerestrain=0.001",
                "mv scale_all.out scale_out_140K.out",
                "cifin nogui scale_all.sca import_140K.cif",
                "nreport nreport_140K.html",
                "echo ' '",
            },
            processing_end}));

  // The answer is kept for the answer record.
  EXPECT_EQ(m.space_group.view(), "P2              ");
  EXPECT_EQ(console_out_.str(), "\r\r\n  >>> Enter space group (ex: P2):  ");
  EXPECT_EQ(console_err_.str(), "");
}

// rotindex renames its matrix; points below 100 K begin their names with a
// blank (two blanks in a row in the record) and use two digits inside words.
TEST_F(manip_kccd_test, RotindexAcrossOneHundredKelvin) {
  kappa_ccd_module m = omega_series(95, 105, 5, 3);
  m.experiment_label.assign("Run B");
  m.ramp_speed = 60;
  m.detector_distance = 165;
  m.frame_width = 0.5f;
  m.scan_width = 5;
  m.frames_per_scan = 10;
  m.time_per_frame = 1;
  m.acquisition_time = 30;
  m.control_time = 600;
  m.execute_scans = 1;
  m.shutdown_temperature = 0;
  m.index_cells = 1;
  m.cell_method = 2;
  m.continue_process = 1;

  const std::string bytes = write_script(m, std::string("P21/c\n"));
  expect_script(
      bytes,
      join({title_frame(scans::omega, true),
            {"echo ' >>>>> EXPERIMENT LABEL:    Run B'"},
            temperature_heading,
            {
                "echo '    > Initial temperature (K)             :  95.00'",
                "echo '    > Final temperature (K)               : 105.00'",
                "echo '    > Step temperature (K)                :   5.00'",
                "echo '    > Speed (K/h)                         :  60.00'",
            },
            scans_heading,
            {
                "echo '    > Crystal-detector distance (mm)      : 165.00'",
                "echo '    > Omega width per frame (deg.)        :   0.50'",
                "echo '    > Total Omega width (deg.)            :   5.00'",
                "echo '    > Number of frames  per scan          :     10'",
                "echo '    > Total number of frames  an          :     30'",
                "echo '    > Time per frame (sec.)               :   1.00'",
                "echo ' '",
                "echo '    > Total acquisition time (sec).       :    30.'",
                "echo '    > Total temperature control time (sec):   600.'",
                "echo '    > Total experiment time               :      0 h    10 mn.'",
            },
            data_collection(false),
            {
                "echo ' '",
                "echo ' >>>>> Cell parameters determination with rotindex'",
                "echo ' '",
                "echo ''",
                "echo ' >>> TK:  95.00 K ...................................'",
                "rotindex  95K_*.kcd >  95K_rot_cell.out",
                "cat  95K_rot_cell.out",
                "mv rotindex.rmat  95K_rotindex.rmat",
                "nprocess  95K_*.kcd  95K_rotindex.rmat nogui noxdisp > nprocess_95K.out",
                "cat nprocess_95K.out",
                " ",
                "echo ''",
                "echo ' >>> TK: 100.00 K ...................................'",
                "rotindex 100K_*.kcd > 100K_rot_cell.out",
                "cat 100K_rot_cell.out",
                "mv rotindex.rmat 100K_rotindex.rmat",
                "nprocess 100K_*.kcd 100K_rotindex.rmat nogui noxdisp > nprocess_100K.out",
                "cat nprocess_100K.out",
                " ",
                "echo ''",
                "echo ' >>> TK: 105.00 K ...................................'",
                "rotindex 105K_*.kcd > 105K_rot_cell.out",
                "cat 105K_rot_cell.out",
                "mv rotindex.rmat 105K_rotindex.rmat",
                "nprocess 105K_*.kcd 105K_rotindex.rmat nogui noxdisp > nprocess_105K.out",
                "cat nprocess_105K.out",
                " ",
            },
            indexation_end,
            processing_start,
            {
                " ",
                "echo ' >>> TK:  95.00 K:  process the data .....................  '",
                "rm scale_all.sca",
                "makescalein nogui  95K_*.x spacegroup=P21/c merge scalerestrain=0.001",
                "mv scale_all.out scale_out_95K.out",
                "cifin nogui scale_all.sca import_95K.cif",
                "nreport nreport_95K.html",
                "echo ' '",
                " ",
                "echo ' >>> TK: 100.00 K:  process the data .....................  '",
                "rm scale_all.sca",
                "makescalein nogui 100K_*.x spacegroup=P21/c merge scalerestrain=0.001",
                "mv scale_all.out scale_out_100K.out",
                "cifin nogui scale_all.sca import_100K.cif",
                "nreport nreport_100K.html",
                "echo ' '",
                " ",
                "echo ' >>> TK: 105.00 K:  process the data .....................  '",
                "rm scale_all.sca",
                "makescalein nogui 105K_*.x spacegroup=P21/c merge scalerestrain=0.001",
                "mv scale_all.out scale_out_105K.out",
                "cifin nogui scale_all.sca import_105K.cif",
                "nreport nreport_105K.html",
                "echo ' '",
            },
            processing_end}));
}

// Scans not executed and no indexation: no nkcd line in the frame, no
// data-collection section (whatever the shutdown answer), and only the
// closing records of the indexation. The blank label leaves nothing between
// the opening text and the closing quote; 5430 s is 1 h 30 mn.
TEST_F(manip_kccd_test, NotExecutedAndNoIndexation) {
  for (std::int32_t shutdown : {0, 1}) {
    SCOPED_TRACE("shutdown_temperature " + std::to_string(shutdown));
    kappa_ccd_module m = omega_series(300, 200, -50, 3);
    m.experiment_label.assign("");
    m.ramp_speed = 100;
    m.detector_distance = 25;
    m.frame_width = 1;
    m.scan_width = 61;
    m.frames_per_scan = 61;
    m.time_per_frame = 10;
    m.acquisition_time = 1830;
    m.control_time = 3600;
    m.execute_scans = 0;
    m.shutdown_temperature = shutdown;
    m.index_cells = 0;
    m.cell_method = 0;

    expect_script(write_script(m),
                  join({title_frame(scans::omega, false),
                        {"echo ' >>>>> EXPERIMENT LABEL:    '"},
                        temperature_heading,
                        {
                            "echo '    > Initial temperature (K)             : 300.00'",
                            "echo '    > Final temperature (K)               : 200.00'",
                            "echo '    > Step temperature (K)                : -50.00'",
                            "echo '    > Speed (K/h)                         : 100.00'",
                        },
                        scans_heading,
                        {
                            "echo '    > Crystal-detector distance (mm)      :  25.00'",
                            "echo '    > Omega width per frame (deg.)        :   1.00'",
                            "echo '    > Total Omega width (deg.)            :  61.00'",
                            "echo '    > Number of frames  per scan          :     61'",
                            "echo '    > Total number of frames  an          :    183'",
                            "echo '    > Time per frame (sec.)               :  10.00'",
                            "echo ' '",
                            "echo '    > Total acquisition time (sec).       :  1830.'",
                            "echo '    > Total temperature control time (sec):  3600.'",
                            "echo '    > Total experiment time               :      1 h    30 mn.'",
                        },
                        indexation_end}));
  }
}

// Phi/chi scans: their own title lines, the fixed 5-degree scan width in
// place of the omega records, and phichi per point although the heading
// names the chosen method. A quote in the label closes the echoed text, is
// given escaped, and opens it again.
TEST_F(manip_kccd_test, PhichiWithIndexation) {
  kappa_ccd_module m;
  m.experiment_label.assign("Bob's crystal");
  m.t_initial = 100;
  m.t_final = 90;
  m.t_step = -5;
  m.n_temperatures = 3;
  m.ramp_speed = 30;
  m.omega_scans = 0;
  m.phichi_scans = 1;
  m.detector_distance = 60;
  m.frames_per_scan = 8;
  m.time_per_frame = 15;
  m.acquisition_time = 360;
  m.control_time = 1200;
  m.execute_scans = 1;
  m.shutdown_temperature = 1;
  m.index_cells = 1;
  m.cell_method = 2;

  expect_script(write_script(m),
                join({title_frame(scans::phichi, true),
                      {"echo ' >>>>> EXPERIMENT LABEL:    Bob'\\''s crystal'"},
                      temperature_heading,
                      {
                          "echo '    > Initial temperature (K)             : 100.00'",
                          "echo '    > Final temperature (K)               :  90.00'",
                          "echo '    > Step temperature (K)                :  -5.00'",
                          "echo '    > Speed (K/h)                         :  30.00'",
                      },
                      scans_heading,
                      {
                          "echo '    > Crystal-detector distance (mm)      :  60.00'",
                          "echo '    > Scan width (deg.)                   :   5.00'",
                          "echo '    > Time per frame (sec.)               :  15.00'",
                          "echo ' '",
                          "echo '    > Total acquisition time (sec).       :   360.'",
                          "echo '    > Total temperature control time (sec):  1200.'",
                          "echo '    > Total experiment time               :      0 h    26 mn.'",
                      },
                      data_collection(true),
                      {
                          "echo ' '",
                          "echo ' >>>>> Cell parameters determination with rotindex'",
                          "echo ' '",
                          "echo ''",
                          "echo ' >>> TK: 100.00 K ...................................'",
                          "phichi 100K_*.kcd  > 100K_dirax_cell.out",
                          "cp phichi.rmat phichi_100.rmat",
                          " ",
                          "echo ''",
                          "echo ' >>> TK:  95.00 K ...................................'",
                          "phichi  95K_*.kcd  >  95K_dirax_cell.out",
                          "cp phichi.rmat phichi_95.rmat",
                          " ",
                          "echo ''",
                          "echo ' >>> TK:  90.00 K ...................................'",
                          "phichi  90K_*.kcd  >  90K_dirax_cell.out",
                          "cp phichi.rmat phichi_90.rmat",
                          " ",
                      },
                      indexation_end}));
}

// No temperature point: the headings and closing records of both sections,
// nothing per point, and the space group is asked all the same.
TEST_F(manip_kccd_test, ZeroPoints) {
  kappa_ccd_module m = omega_series(150, 200, 0, 0);
  m.experiment_label.assign("empty series");
  m.ramp_speed = 120;
  m.detector_distance = 40;
  m.frame_width = 1;
  m.scan_width = 30;
  m.frames_per_scan = 30;
  m.time_per_frame = 20;
  m.execute_scans = 1;
  m.index_cells = 1;
  m.cell_method = 1;
  m.continue_process = 1;

  expect_script(write_script(m, std::string("P2\n")),
                join({title_frame(scans::omega, true),
                      {"echo ' >>>>> EXPERIMENT LABEL:    empty series'"},
                      temperature_heading,
                      {
                          "echo '    > Initial temperature (K)             : 150.00'",
                          "echo '    > Final temperature (K)               : 200.00'",
                          "echo '    > Step temperature (K)                :   0.00'",
                          "echo '    > Speed (K/h)                         : 120.00'",
                      },
                      scans_heading,
                      {
                          "echo '    > Crystal-detector distance (mm)      :  40.00'",
                          "echo '    > Omega width per frame (deg.)        :   1.00'",
                          "echo '    > Total Omega width (deg.)            :  30.00'",
                          "echo '    > Number of frames  per scan          :     30'",
                          "echo '    > Total number of frames  an          :      0'",
                          "echo '    > Time per frame (sec.)               :  20.00'",
                          "echo ' '",
                          "echo '    > Total acquisition time (sec).       :     0.'",
                          "echo '    > Total temperature control time (sec):     0.'",
                          "echo '    > Total experiment time               :      0 h     0 mn.'",
                      },
                      data_collection(false),
                      {
                          "echo ' '",
                          "echo ' >>>>> Cell parameters determination with denzoindex'",
                          "echo ' '",
                      },
                      indexation_end,
                      processing_start,
                      processing_end}));
}

// Only record 17 depends on the label: trailing blanks go, leading blanks
// stay, a 64-character label is echoed whole, and every quote is escaped.
TEST_F(manip_kccd_test, LabelRecord) {
  const struct {
    const char* label;
    const char* record;
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-",
       "echo ' >>>>> EXPERIMENT LABEL:    "
       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-'"},
      {"  two leading blanks   ", "echo ' >>>>> EXPERIMENT LABEL:      two leading blanks'"},
      {"'quoted' $(x) `y` \"z\"",
       "echo ' >>>>> EXPERIMENT LABEL:    '\\''quoted'\\'' $(x) `y` \"z\"'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    kappa_ccd_module m = omega_series(300, 200, -50, 3);
    m.experiment_label.assign(c.label);
    m.ramp_speed = 100;
    m.detector_distance = 25;
    m.frame_width = 1;
    m.scan_width = 61;
    m.frames_per_scan = 61;
    m.time_per_frame = 10;
    m.acquisition_time = 1830;
    m.control_time = 3600;

    const lines records = split_records(write_script(m));
    // Without execution the frame has 14 records; 41 records in all.
    ASSERT_EQ(records.size(), 41u);
    EXPECT_EQ(records[13], "echo ' '");
    EXPECT_EQ(records[14], c.record);
    EXPECT_EQ(records[15], "echo ' '");
  }
  // The 64-character label gives the longest record of the summary.
  EXPECT_EQ(std::string(cases[0].record).size(), 99u);
}

// The whole temperature is truncated, never rounded: 99.99 K names its
// files with 99, while its summary shows 99.99.
TEST_F(manip_kccd_test, FractionalPointTemperatures) {
  // 95.5 + 4.49 is 99.99 and 95.5 + 2 x 4.49 is 104.48 in single precision.
  kappa_ccd_module m = omega_series(95.5f, 105, 4.49f, 3);
  m.execute_scans = 1;
  m.index_cells = 1;
  m.cell_method = 1;

  const lines records = split_records(write_script(m, std::string("P1\n")));
  lines per_point;
  for (const std::string& r : records) {
    if (r.find("TK:") != std::string::npos || r.find("K_") != std::string::npos ||
        r.find("K.") != std::string::npos) {
      per_point.push_back(r);
    }
  }
  EXPECT_EQ(per_point, (lines{
                           "echo ' >>> TK:  95.50 K ...................................'",
                           "denzoindex  95K_*.kcd >  95K_denzo_cell.out",
                           "cat  95K_denzo_cell.out",
                           "nprocess  95K_*.kcd  95K_0001.x nogui noxdisp > nprocess_95K.out",
                           "cat nprocess_95K.out",
                           "echo ' >>> TK:  99.99 K ...................................'",
                           "denzoindex  99K_*.kcd >  99K_denzo_cell.out",
                           "cat  99K_denzo_cell.out",
                           "nprocess  99K_*.kcd  99K_0001.x nogui noxdisp > nprocess_99K.out",
                           "cat nprocess_99K.out",
                           "echo ' >>> TK: 104.48 K ...................................'",
                           "denzoindex 104K_*.kcd > 104K_denzo_cell.out",
                           "cat 104K_denzo_cell.out",
                           "nprocess 104K_*.kcd 104K_0001.x nogui noxdisp > nprocess_104K.out",
                           "cat nprocess_104K.out",
                           "echo ' >>> TK:  95.50 K:  process the data .....................  '",
                           "makescalein nogui  95K_*.x spacegroup=P1 merge scalerestrain=0.001",
                           "mv scale_all.out scale_out_95K.out",
                           "cifin nogui scale_all.sca import_95K.cif",
                           "nreport nreport_95K.html",
                           "echo ' >>> TK:  99.99 K:  process the data .....................  '",
                           "makescalein nogui  99K_*.x spacegroup=P1 merge scalerestrain=0.001",
                           "mv scale_all.out scale_out_99K.out",
                           "cifin nogui scale_all.sca import_99K.cif",
                           "nreport nreport_99K.html",
                           "echo ' >>> TK: 104.48 K:  process the data .....................  '",
                           "makescalein nogui 104K_*.x spacegroup=P1 merge scalerestrain=0.001",
                           "mv scale_all.out scale_out_104K.out",
                           "cifin nogui scale_all.sca import_104K.cif",
                           "nreport nreport_104K.html",
                       }));
}

// The space-group answer is one line taken as typed (its first 16
// characters); the script carries it without trailing blanks, unchanged when
// made of letters, digits and / - + . : _ only, otherwise single-quoted with
// every quote escaped, so that the shell passes it literally in the one
// spacegroup= argument.
TEST_F(manip_kccd_test, SpaceGroupText) {
  const struct {
    const char* typed;
    const char* field;  // the 16 characters kept
    const char* word;   // what follows "spacegroup="
  } cases[] = {
      {"P2      ", "P2              ", "P2"},
      {"P21/c", "P21/c           ", "P21/c"},
      {"R-3:H", "R-3:H           ", "R-3:H"},
      {"Fm-3m_+.:", "Fm-3m_+.:       ", "Fm-3m_+.:"},
      {"P 21 21 21", "P 21 21 21      ", "'P 21 21 21'"},
      {"  P2", "  P2            ", "'  P2'"},
      {"P2(1)", "P2(1)           ", "'P2(1)'"},
      {"C2/c;", "C2/c;           ", "'C2/c;'"},
      {"x'; touch pwned3", "x'; touch pwned3", "'x'\\''; touch pwned3'"},
      {"$(touch pwned4)", "$(touch pwned4) ", "'$(touch pwned4)'"},
      {"\"P1\" \\ `x`", "\"P1\" \\ `x`      ", "'\"P1\" \\ `x`'"},
      {"P 1 21 1 and more after", "P 1 21 1 and mor", "'P 1 21 1 and mor'"},
      {"''", "''              ", "''\\'''\\'''"},
      {"P\t1", "P\t1             ", "'P\t1'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    kappa_ccd_module m = omega_series(150, 150, 10, 1);
    const lines records = split_records(write_script(m, std::string(c.typed) + "\n"));
    EXPECT_EQ(m.space_group.view(), c.field);
    ASSERT_GE(records.size(), 8u);
    // The point's scaling record is followed by its last four records and
    // the 8 closing records.
    EXPECT_EQ(records[records.size() - 8 - 5],
              std::string("makescalein nogui 150K_*.x spacegroup=") + c.word +
                  " merge scalerestrain=0.001");
  }
}

// A blank answer, or an empty line, is asked again with its empty line;
// nothing is written to the script until a non-blank answer comes.
TEST_F(manip_kccd_test, BlankSpaceGroupIsAskedAgain) {
  kappa_ccd_module m = omega_series(150, 150, 10, 1);
  const lines records = split_records(write_script(m, std::string("\n                    \nP2\n")));
  EXPECT_EQ(console_out_.str(),
            "\r\r\n  >>> Enter space group (ex: P2):  "
            "\r\n\r\n  >>> Enter space group (ex: P2):  "
            "\r\n\r\n  >>> Enter space group (ex: P2):  ");
  EXPECT_EQ(m.space_group.view(), "P2              ");
  EXPECT_EQ(std::count(records.begin(), records.end(), "echo ' ... Automatic data processing ...'"),
            1);
  EXPECT_EQ(std::count(records.begin(), records.end(),
                       "makescalein nogui 150K_*.x spacegroup=P2 merge scalerestrain=0.001"),
            1);
}

}  // namespace
}  // namespace vtcollect
