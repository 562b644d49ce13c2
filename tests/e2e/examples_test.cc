// The answer files in examples/, each run end to end as an operator would run
// it: `vtcollect < examples/NAME.answers` in an empty directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../expected_files.h"
#include "../expected_text.h"
#include "../support.h"
#include "../worked_examples.h"
#include "harness.h"

namespace examples_test {
namespace {

using namespace nkcd_cmd_layout;
using expected_text::plan_summary;
using test_support::names_of;
using test_support::split_records;

// The path starts at the source directory compiled into the test, so the shipped answer file
// itself is run and not a copy. The check that it exists is an EXPECT: a missing file is reported
// by its path and the function still goes on to read it.
std::string example(const std::string& name) {
  const std::filesystem::path p = std::filesystem::path(VTCOLLECT_SOURCE_DIR) / "examples" / name;
  EXPECT_TRUE(std::filesystem::is_regular_file(p)) << p;
  return test_support::read_file(p);
}

// Whole records in a file, in this order, one right after the other.
void expect_records(const std::string& file, const std::vector<std::string>& lines) {
  // The line end put in front makes the first line sought start a record, so the tail of a longer
  // record cannot match. For the same reason a file's very first record can never be found this
  // way.
  EXPECT_NE(file.find("\r\n" + e2e::records(lines)), std::string::npos)
      << "missing:\n" << e2e::records(lines);
}

// Whole lines shown on the console, one right after the other.
void expect_shown(const std::string& out, const std::vector<std::string>& lines) {
  // The text from screen_continued stops at the end of its last line; the line end added in the
  // search makes that line whole. Without it, a shown line that merely begins like the last one
  // expected would pass.
  const std::string shown = expected_bytes::screen_continued(lines);
  EXPECT_NE(out.find(shown + "\r\n"), std::string::npos) << "not shown:" << shown;
}

// Omega scans 100-300 K in steps of 20 K at 120 K/h, 40 mm, 1 degree per frame
// over 30 degrees, 20 s; ending at 293 K; shutdown, execution, denzoindex,
// processing in P21/c. Eleven points.
TEST(Examples, OmegaScansWithIndexationAndProcessing) {
  const e2e::run_result r = e2e::run_vtcollect(example("omega_100_300K.answers"));
  // Fatal, because the lookups with at() below throw when a file is absent, as after a failed run.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The sets are compared whole, so a file too many fails as well as a missing one.
  EXPECT_EQ(names_of(r.files), (std::set<std::string>{"nkcd.cmd", "manip.kccd", "TK_HTML.buf",
                                                      "TK_denzo_x.buf", "TK_denzo_out.buf",
                                                      "TK_nprocess_out.buf", "TK_input"}));

  // 11 points, 30 frames each: 6600 s of frames, 10 ramps of 20 K at 120 K/h.
  expect_shown(r.out, plan_summary("    30", "   330", " 6600.", " 6000.", "     3", "    30"));

  const std::vector<std::string> cmd = split_records(r.files.at("nkcd.cmd"));
  // Fatal, since the indices below are not bounds-checked. A point takes eight records and the end
  // two more, so 11 points give 11 * 8 + 2 = 90.
  ASSERT_EQ(cmd.size(), omega_records(11));
  const std::vector<std::string> first_point = {
      park_position,
      "CRYO RAMP 100.00  120.00   WAIT",
      "POS PH=0.000 DX= 40.00 KA=60.000 TH=0.000 OM=158.959",
      "FILENAME 100K_0001.kcd",
      "SCAN 10.00    30 REP=1 OM=1.00",
      "FILENAME 100K_drk.kcd",
      "SCAN 10.00   1 REP=1 SC",
      " "};
  // The SCAN records carry half the time per frame: 20 s is written as 10.00 here, as 30 s becomes
  // 15.00 and 10 s becomes 5.00 in the other examples.
  EXPECT_EQ(std::vector<std::string>(cmd.begin(), cmd.begin() + omega_group), first_point);
  // Points are counted from 0, so the eleventh is 10 and stands at 100 + 10 * 20 = 300 K.
  const std::size_t last_point = 10;
  EXPECT_EQ(cmd[omega_record(last_point, ramp)], "CRYO RAMP 300.00  120.00   WAIT");
  EXPECT_EQ(cmd[omega_record(last_point, frames_name)], "FILENAME 300K_0001.kcd");
  // The closing records.
  EXPECT_EQ(cmd[omega_record(last_point + 1, park)], park_position);
  // The closing records are addressed as a twelfth group, of which just the park and ramp records
  // exist; a further offset would run past the end. The ramp goes to the ending temperature at the
  // speed of the series.
  EXPECT_EQ(cmd[omega_record(last_point + 1, ramp)], "CRYO RAMP 293.00  120.00   WAIT");

  const std::string& script = r.files.at("manip.kccd");
  // The total is 6600 s + 6000 s = 12600 s, the same 3 h 30 mn as on the console. Every call
  // searches the script from its start, so the order is checked within one call but not between
  // calls.
  expect_records(script,
                 {"echo '    > Total experiment time               :      3 h    30 mn.'"});
  expect_records(script, {"nkcd < nkcd.cmd"});
  expect_records(script, {"echo ' Shutdown temperature controler '", "tk_off"});
  expect_records(script, {"echo ' >>>>> Cell parameters determination with denzoindex'"});
  expect_records(script, {"echo ' >>> TK: 100.00 K ...................................'",
                          "denzoindex 100K_*.kcd > 100K_denzo_cell.out",
                          "cat 100K_denzo_cell.out",
                          "nprocess 100K_*.kcd 100K_0001.x nogui noxdisp > nprocess_100K.out",
                          "cat nprocess_100K.out", " "});
  // The space group typed at the last question goes into the scaling command; the last point
  // stands for the others.
  expect_records(script, {"rm scale_all.sca",
                          "makescalein nogui 300K_*.x spacegroup=P21/c merge scalerestrain=0.001",
                          "mv scale_all.out scale_out_300K.out",
                          "cifin nogui scale_all.sca import_300K.cif", "nreport nreport_300K.html"});

  const std::vector<std::string> html = split_records(r.files.at("TK_HTML.buf"));
  // The title record, "!", then a record per point.
  ASSERT_EQ(html.size(), 2u + 11);
  EXPECT_EQ(html[0], "! TITLE: Omega 100-300 K");
  EXPECT_EQ(html[1], "!");
  EXPECT_EQ(html[2], "nreport_100K.html               100.00");
  EXPECT_EQ(html.back(), "nreport_300K.html               300.00");

  // The label and the space group are padded with blanks to 16 characters here, while the title
  // record above has the label without padding.
  EXPECT_EQ(r.files.at("TK_input"),
            worked_omega_tk_input_bytes("Omega 100-300 K ", "P21/c           "));
}

// Phi/chi scans from 300 down to 100 K, the step typed as 50 and walked as
// -50, at 60 K/h, 50 mm, 30 s; back to 300 K at the end; no shutdown,
// execution, indexation. Five points.
TEST(Examples, PhiChiScansOnAFallingSeries) {
  const e2e::run_result r = e2e::run_vtcollect(example("phichi_falling.answers"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The dirax list takes the place of the two denzo lists of an omega run.
  EXPECT_EQ(names_of(r.files), (std::set<std::string>{"nkcd.cmd", "manip.kccd", "TK_HTML.buf",
                                                      "TK_dirax_out.buf", "TK_nprocess_out.buf",
                                                      "TK_input"}));

  // 5 points of 8 frames of 30 s; 4 ramps of 50 K at 60 K/h.
  expect_shown(r.out, plan_summary("     8", "    40", " 1200.", "12000.", "     3", "    40"));
  // A phi/chi script has no processing section, so the question is not put; TK_input below still
  // records "n" for it.
  EXPECT_EQ(r.out.find("Continue the process"), std::string::npos);

  const std::vector<std::string> cmd = split_records(r.files.at("nkcd.cmd"));
  ASSERT_EQ(cmd.size(), phichi_records(5));
  EXPECT_EQ(cmd[park], park_position);
  EXPECT_EQ(cmd[ramp], "CRYO RAMP 300.00   60.00   WAIT");
  // Positions within a point count from 1 to 8, unlike the points, which count from 0. The
  // position is also the first digit after the underscore in the file name: 1001 for the first,
  // 8001 for the eighth.
  EXPECT_EQ(cmd[phichi_position(1)], "POS ph=-182.500 dx= 50.00 ka=24.8792 th=0.000 om=171.9320");
  EXPECT_EQ(cmd[phichi_name(1)], "FILENAME 300K_1001.kcd");
  EXPECT_EQ(cmd[phichi_scan(1)], "SCAN 15.00 1 REP=1 PH=5.000");
  EXPECT_EQ(cmd[phichi_position(2)], "POS ph=179.6573 dx= 50.00 ka=18.3043 th=0.000 om=174.0893");
  // The first position turns PH alone; this one moves PH, OM and KA together in a single scan.
  EXPECT_EQ(cmd[phichi_scan(2)], "SCAN 15.00 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854");
  EXPECT_EQ(cmd[phichi_blank], " ");
  EXPECT_EQ(cmd[phichi_record(1, ramp)], "CRYO RAMP 250.00   60.00   WAIT");
  // Five points, 0 to 4: 300 - 4 * 50 = 100 K.
  const std::size_t last_point = 4;
  EXPECT_EQ(cmd[phichi_record(last_point, ramp)], "CRYO RAMP 100.00   60.00   WAIT");
  EXPECT_EQ(cmd[phichi_record(last_point, phichi_name(8))], "FILENAME 100K_8001.kcd");
  // The closing records.
  EXPECT_EQ(cmd[phichi_record(last_point + 1, park)], park_position);
  EXPECT_EQ(cmd[phichi_record(last_point + 1, ramp)], "CRYO RAMP 300.00   60.00   WAIT");

  const std::string& script = r.files.at("manip.kccd");
  expect_records(script, {"echo ' >>>>> EXPERIMENT LABEL:    PhiChi falling 300-100 K'"});
  expect_records(script, {"echo '    > Step temperature (K)                : -50.00'"});
  // No width is asked for phi/chi scans: the script shows 5.00 while both widths in TK_input stay
  // 0.00.
  expect_records(script, {"echo '    > Scan width (deg.)                   :   5.00'"});
  expect_records(script, {"nkcd < nkcd.cmd"});
  EXPECT_EQ(script.find("tk_off"), std::string::npos);
  // The matrix file has the same name at every point shown here, so it is copied under the point's
  // temperature before the next one.
  expect_records(script, {"echo ' >>> TK: 300.00 K ...................................'",
                          "phichi 300K_*.kcd  > 300K_dirax_cell.out",
                          "cp phichi.rmat phichi_300.rmat", " "});
  expect_records(script, {"phichi 100K_*.kcd  > 100K_dirax_cell.out",
                          "cp phichi.rmat phichi_100.rmat"});

  EXPECT_EQ(r.files.at("TK_dirax_out.buf"),
            e2e::records({"! TITLE: PhiChi falling 300-100 K", "!",
                          "300K_dirax_cell.out             300.00",
                          "250K_dirax_cell.out             250.00",
                          "200K_dirax_cell.out             200.00",
                          "150K_dirax_cell.out             150.00",
                          "100K_dirax_cell.out             100.00"}));
  // The list is created even without processing, and then holds its two heading records alone.
  EXPECT_EQ(r.files.at("TK_HTML.buf"), e2e::records({"! TITLE: PhiChi falling 300-100 K", "!"}));

  // The label keeps 16 characters; the space group was never asked, so it
  // still holds its initial code-0 characters.
  EXPECT_EQ(r.files.at("TK_input"),
            tk_input::bytes({"PhiChi falling 3", "300.00", "100.00", "-50.00", " 60.00", "2",
                             " 50.00", "  0.00", "  0.00", " 30.00", "300.00", "n", "y", "1", "n",
                             std::string(16, '\0')}));
}

// One point at 293 K: 10 frames of 1 degree, 10 s each; execution and
// denzoindex, no shutdown, no processing.
TEST(Examples, QuickSingleTemperatureCheck) {
  const e2e::run_result r = e2e::run_vtcollect(example("quick_check.answers"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(names_of(r.files), (std::set<std::string>{"nkcd.cmd", "manip.kccd", "TK_HTML.buf",
                                                      "TK_denzo_x.buf", "TK_denzo_out.buf",
                                                      "TK_nprocess_out.buf", "TK_input"}));

  // A single point has no ramp between points, hence 0 s of temperature control. The 100 s of
  // frames show as 1 mn: the minutes are cut, not rounded.
  expect_shown(r.out, plan_summary("    10", "    10", "  100.", "    0.", "     0", "     1"));

  // The file is compared whole. The park and ramp records close it even though the ending
  // temperature is the one already set.
  EXPECT_EQ(r.files.at("nkcd.cmd"),
            e2e::records({park_position, "CRYO RAMP 293.00  360.00   WAIT",
                          "POS PH=0.000 DX= 40.00 KA=60.000 TH=0.000 OM=158.959",
                          "FILENAME 293K_0001.kcd", "SCAN  5.00    10 REP=1 OM=1.00",
                          "FILENAME 293K_drk.kcd", "SCAN  5.00   1 REP=1 SC", " ", park_position,
                          "CRYO RAMP 293.00  360.00   WAIT"}));

  const std::string& script = r.files.at("manip.kccd");
  expect_records(script, {"echo '    > Number of frames  per scan          :     10'",
                          "echo '    > Total number of frames  an          :     10'"});
  expect_records(script, {"nkcd < nkcd.cmd"});
  expect_records(script, {"denzoindex 293K_*.kcd > 293K_denzo_cell.out"});
  EXPECT_EQ(script.find("tk_off"), std::string::npos);
  // Declining the processing leaves the scaling commands out, though the indexation above is still
  // written.
  EXPECT_EQ(script.find("makescalein"), std::string::npos);

  EXPECT_EQ(r.files.at("TK_denzo_x.buf"),
            e2e::records({"! TITLE: RT-check", "!", "293K_0001.x                     293.00"}));

  // The blanks after the label are padding up to 16 characters; the space group, never asked, is
  // 16 code-0 characters and not blanks.
  EXPECT_EQ(r.files.at("TK_input"),
            tk_input::bytes({"RT-check        ", "293.00", "293.00", "  1.00", "360.00", "1",
                             " 40.00", "  1.00", " 10.00", " 10.00", "293.00", "n", "y", "1", "n",
                             std::string(16, '\0')}));
}

}  // namespace
}  // namespace examples_test
