// manip.kccd written in-process from a parameter record given by the test: the
// title frame and summary, the data collection, the cell determination per
// point and the automatic data processing, byte for byte.
#include "driver_script/manip_kccd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/run_options.h"
#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "../fake_console.h"
#include "../expected_bytes.h"
#include "../expected_files.h"
#include "../example_record.h"
#include "../expected_text.h"
#include "../support.h"
#include "scratch_directory.h"

namespace vtcollect::manip_kccd_test {
namespace {

using namespace expected_script;
using expected_bytes::join;
using expected_bytes::records;
using test_support::split_records;

// Runs every test in a directory of its own and goes back afterwards.
class manip_kccd_test : public scratch_directory_test {
 protected:
  // create_manip_kccd, then, when `space_group_answers` is given, the
  // space-group question reading them and continue_manip_kccd; returns the
  // bytes of manip.kccd.
  std::string write_script(kappa_ccd_module& m, const std::string* space_group_answers = nullptr) {
    io_ = std::make_unique<string_session>(space_group_answers ? *space_group_answers : "");
    session& s = io_->s;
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

  // The session of the last script written: its console and errors.
  std::unique_ptr<string_session> io_ = std::make_unique<string_session>();
};

void expect_script(const std::string& bytes, const lines& expected) {
  EXPECT_EQ(split_records(bytes), expected);
  EXPECT_EQ(bytes, records(expected));
}

// The omega scans of the example run over another series of points.
record_builder omega_series(float t_initial, float t_final, float t_step, std::int32_t points) {
  return example_record()
      .with_initial(t_initial)
      .with_final(t_final)
      .with_step(t_step)
      .with_points(points);
}

// Falling from 300 to 200 K, scans neither executed nor indexed: 5430 s is
// 1 h 30 mn.
record_builder not_executed_series() {
  return omega_series(300, 200, -50, 3)
      .with_ramp_speed(100)
      .with_distance(25)
      .with_scan_width(61)
      .with_frames_per_scan(61)
      .with_time_per_frame(10)
      .with_acquisition_time(1830)
      .with_control_time(3600)
      .with_execute_scans(0)
      .with_cell_method(0);
}

// ---------------------------------------------------------------------------

// The typical run: every optional record of the script is written.
TEST_F(manip_kccd_test, OmegaWithExecuteShutdownDenzoindexAndProcessing) {
  kappa_ccd_module m = omega_series(100, 140, 20, 3)
                           .with_label("Cu2O test")
                           .with_acquisition_time(1800)
                           .with_control_time(1200);

  const std::string bytes = write_script(m, std::string("P2\n"));
  expect_script(
      bytes,
      join({title_frame(scans::omega, true),
            {"echo ' >>>>> EXPERIMENT LABEL:    Cu2O test'"},
            temperature_summary("100.00", "140.00", " 20.00", "120.00"),
            omega_scan_summary({.distance = " 40.00", .frame_width = "  1.00",
                                .total_width = " 30.00", .frames_per_scan = "    30",
                                .total_frames = "    90", .time_per_frame = " 20.00",
                                .acquisition = " 1800.", .control = " 1200.", .hours = "     0",
                                .minutes = "    50"}),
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
  EXPECT_EQ(io_->out.str(), expected_bytes::screen(expected_text::space_group_question));
  EXPECT_EQ(io_->err.str(), "");
}

// rotindex renames its matrix; points below 100 K begin their names with a
// blank (two blanks in a row in the record) and use two digits inside words.
TEST_F(manip_kccd_test, RotindexAcrossOneHundredKelvin) {
  kappa_ccd_module m = omega_series(95, 105, 5, 3)
                           .with_label("Run B")
                           .with_ramp_speed(60)
                           .with_distance(165)
                           .with_frame_width(0.5f)
                           .with_scan_width(5)
                           .with_frames_per_scan(10)
                           .with_time_per_frame(1)
                           .with_acquisition_time(30)
                           .with_control_time(600)
                           .with_shutdown(0)
                           .with_cell_method(2);

  const std::string bytes = write_script(m, std::string("P21/c\n"));
  expect_script(
      bytes,
      join({title_frame(scans::omega, true),
            {"echo ' >>>>> EXPERIMENT LABEL:    Run B'"},
            temperature_summary(" 95.00", "105.00", "  5.00", " 60.00"),
            omega_scan_summary({.distance = "165.00", .frame_width = "  0.50",
                                .total_width = "  5.00", .frames_per_scan = "    10",
                                .total_frames = "    30", .time_per_frame = "  1.00",
                                .acquisition = "   30.", .control = "  600.", .hours = "     0",
                                .minutes = "    10"}),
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
// the opening text and the closing quote.
TEST_F(manip_kccd_test, NotExecutedAndNoIndexation) {
  for (std::int32_t shutdown : {0, 1}) {
    SCOPED_TRACE("shutdown_temperature " + std::to_string(shutdown));
    kappa_ccd_module m = not_executed_series().with_label("").with_shutdown(shutdown);

    expect_script(write_script(m),
                  join({title_frame(scans::omega, false),
                        {"echo ' >>>>> EXPERIMENT LABEL:    '"},
                        temperature_summary("300.00", "200.00", "-50.00", "100.00"),
                        omega_scan_summary({.distance = " 25.00", .frame_width = "  1.00",
                                            .total_width = " 61.00", .frames_per_scan = "    61",
                                            .total_frames = "   183", .time_per_frame = " 10.00",
                                            .acquisition = " 1830.", .control = " 3600.",
                                            .hours = "     1", .minutes = "    30"}),
                        indexation_end}));
  }
}

// Phi/chi scans: their own title lines, the fixed 5-degree scan width in
// place of the omega records, and phichi per point although the heading
// names the chosen method. A quote in the label closes the echoed text, is
// given escaped, and opens it again.
TEST_F(manip_kccd_test, PhichiWithIndexation) {
  kappa_ccd_module m = omega_series(100, 90, -5, 3)
                           .with_phichi_scans()
                           .with_label("Bob's crystal")
                           .with_ramp_speed(30)
                           .with_distance(60)
                           .with_time_per_frame(15)
                           .with_acquisition_time(360)
                           .with_control_time(1200)
                           .with_cell_method(2);

  expect_script(write_script(m),
                join({title_frame(scans::phichi, true),
                      {"echo ' >>>>> EXPERIMENT LABEL:    Bob'\\''s crystal'"},
                      temperature_summary("100.00", " 90.00", " -5.00", " 30.00"),
                      phichi_scan_summary({.distance = " 60.00", .time_per_frame = " 15.00",
                                           .acquisition = "  360.", .control = " 1200.",
                                           .hours = "     0", .minutes = "    26"}),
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
  kappa_ccd_module m = omega_series(150, 200, 0, 0)
                           .with_label("empty series")
                           .with_acquisition_time(0)
                           .with_control_time(0)
                           .with_shutdown(0);

  expect_script(write_script(m, std::string("P2\n")),
                join({title_frame(scans::omega, true),
                      {"echo ' >>>>> EXPERIMENT LABEL:    empty series'"},
                      temperature_summary("150.00", "200.00", "  0.00", "120.00"),
                      omega_scan_summary({.distance = " 40.00", .frame_width = "  1.00",
                                          .total_width = " 30.00", .frames_per_scan = "    30",
                                          .total_frames = "     0", .time_per_frame = " 20.00",
                                          .acquisition = "    0.", .control = "    0.",
                                          .hours = "     0", .minutes = "     0"}),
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

// Only the label record, right after the title frame, depends on the label:
// trailing blanks go, leading blanks stay, a 64-character label is echoed
// whole, and every quote is escaped.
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
    kappa_ccd_module m = not_executed_series().with_label(c.label);

    const lines records = split_records(write_script(m));
    // Neither executed nor indexed: the title frame of 14 records, the label,
    // the two summaries and the closing records of the indexation, 41 in all.
    ASSERT_EQ(records.size(), 41u);
    const std::size_t label_at = title_frame(scans::omega, false).size();
    EXPECT_EQ(records[label_at - 1], "echo ' '");  // the end of the title frame
    EXPECT_EQ(records[label_at], c.record);
    EXPECT_EQ(records[label_at + 1], "echo ' '");  // the start of the temperature heading
  }
  // The 64-character label gives the longest record of the summary.
  EXPECT_EQ(std::string(cases[0].record).size(), 99u);
}

// The whole temperature is truncated, never rounded: 99.99 K names its
// files with 99, while its summary shows 99.99.
TEST_F(manip_kccd_test, FractionalPointTemperatures) {
  // 95.5 + 4.49 is 99.99 and 95.5 + 2 x 4.49 is 104.48 in single precision.
  kappa_ccd_module m = omega_series(95.5f, 105, 4.49f, 3);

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
    // The point's scaling record is followed by the rest of its chain (mv,
    // cifin, nreport and an echoed blank) and the closing records of the
    // processing.
    const std::size_t after_scaling = 4 + processing_end.size();
    ASSERT_GT(records.size(), after_scaling);
    EXPECT_EQ(records[records.size() - 1 - after_scaling],
              std::string("makescalein nogui 150K_*.x spacegroup=") + c.word +
                  " merge scalerestrain=0.001");
  }
}

// A blank answer, or an empty line, is asked again with its empty line;
// nothing is written to the script until a non-blank answer comes.
TEST_F(manip_kccd_test, BlankSpaceGroupIsAskedAgain) {
  kappa_ccd_module m = omega_series(150, 150, 10, 1);
  const lines records = split_records(write_script(m, std::string("\n                    \nP2\n")));
  const lines& question = expected_text::space_group_question;
  EXPECT_EQ(io_->out.str(), expected_bytes::screen(join({question, question, question})));
  EXPECT_EQ(m.space_group.view(), "P2              ");
  EXPECT_EQ(std::count(records.begin(), records.end(), "echo ' ... Automatic data processing ...'"),
            1);
  EXPECT_EQ(std::count(records.begin(), records.end(),
                       "makescalein nogui 150K_*.x spacegroup=P2 merge scalerestrain=0.001"),
            1);
}

}  // namespace
}  // namespace vtcollect::manip_kccd_test
