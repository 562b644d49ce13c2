// The answer files in examples/, each run end to end as an operator would run
// it: `vtcollect < examples/NAME.answers` in an empty directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../worked_examples.h"
#include "harness.h"

namespace {

std::string example(const std::string& name) {
  const std::filesystem::path p = std::filesystem::path(VTCOLLECT_SOURCE_DIR) / "examples" / name;
  std::ifstream in(p, std::ios::binary);
  EXPECT_TRUE(in.good()) << p;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> names(const e2e::run_result& r) {
  std::set<std::string> n;
  for (const auto& [name, bytes] : r.files) n.insert(name);
  return n;
}

// The records of a file: its bytes cut at every CR LF.
std::vector<std::string> records_of(const std::string& bytes) {
  std::vector<std::string> r;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    r.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "bytes after the last CR LF";
  return r;
}

// Whole records in a file, in this order, one right after the other.
void expect_records(const std::string& file, const std::vector<std::string>& lines) {
  EXPECT_NE(file.find("\r\n" + e2e::records(lines)), std::string::npos)
      << "missing:\n" << e2e::records(lines);
}

// Whole lines shown on the console, one right after the other.
void expect_shown(const std::string& out, const std::vector<std::string>& lines) {
  std::string shown;
  for (const std::string& l : lines) shown += "\r\n" + l;
  EXPECT_NE(out.find(shown + "\r\n"), std::string::npos) << "not shown:" << shown;
}

const char position[] = "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959";

// Omega scans 100-300 K in steps of 20 K at 120 K/h, 40 mm, 1 degree per frame
// over 30 degrees, 20 s; ending at 293 K; shutdown, execution, denzoindex,
// processing in P21/c. Eleven points.
TEST(Examples, OmegaScansWithIndexationAndProcessing) {
  const e2e::run_result r = e2e::run_vtcollect(example("omega_100_300K.answers"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(names(r), (std::set<std::string>{"nkcd.cmd", "manip.kccd", "TK_HTML.buf",
                                             "TK_denzo_x.buf", "TK_denzo_out.buf",
                                             "TK_nprocess_out.buf", "TK_input"}));

  // 11 points, 30 frames each: 6600 s of frames, 10 ramps of 20 K at 120 K/h.
  expect_shown(r.out, {" >>> Number of frames per scan            :     30",
                       " >>> Total number of frames               :    330", "",
                       " >>> Total acquisition time (sec.)        :  6600.",
                       " >>> Total temperature control time (sec.):  6000.",
                       " >>> Total experiment time                :      3 h    30 mn."});

  const std::vector<std::string> cmd = records_of(r.files.at("nkcd.cmd"));
  ASSERT_EQ(cmd.size(), 8u * 11 + 2);
  const std::vector<std::string> first_point = {
      position,
      "CRYO RAMP 100.00  120.00   WAIT",
      "POS PH=0.000 DX= 40.00 KA=60.000 TH=0.000 OM=158.959",
      "FILENAME 100K_0001.kcd",
      "SCAN 10.00    30 REP=1 OM=1.00",
      "FILENAME 100K_drk.kcd",
      "SCAN 10.00   1 REP=1 SC",
      " "};
  EXPECT_EQ(std::vector<std::string>(cmd.begin(), cmd.begin() + 8), first_point);
  EXPECT_EQ(cmd[80 + 1], "CRYO RAMP 300.00  120.00   WAIT");
  EXPECT_EQ(cmd[80 + 3], "FILENAME 300K_0001.kcd");
  EXPECT_EQ(cmd[88], position);
  EXPECT_EQ(cmd[89], "CRYO RAMP 293.00  120.00   WAIT");

  const std::string& script = r.files.at("manip.kccd");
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
  expect_records(script, {"rm scale_all.sca",
                          "makescalein nogui 300K_*.x spacegroup=P21/c merge scalerestrain=0.001",
                          "mv scale_all.out scale_out_300K.out",
                          "cifin nogui scale_all.sca import_300K.cif", "nreport nreport_300K.html"});

  const std::vector<std::string> html = records_of(r.files.at("TK_HTML.buf"));
  ASSERT_EQ(html.size(), 2u + 11);
  EXPECT_EQ(html[0], "! TITLE: Omega 100-300 K");
  EXPECT_EQ(html[1], "!");
  EXPECT_EQ(html[2], "nreport_100K.html               100.00");
  EXPECT_EQ(html[12], "nreport_300K.html               300.00");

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
  EXPECT_EQ(names(r), (std::set<std::string>{"nkcd.cmd", "manip.kccd", "TK_HTML.buf",
                                             "TK_dirax_out.buf", "TK_nprocess_out.buf",
                                             "TK_input"}));

  // 5 points of 8 frames of 30 s; 4 ramps of 50 K at 60 K/h.
  expect_shown(r.out, {" >>> Number of frames per scan            :      8",
                       " >>> Total number of frames               :     40", "",
                       " >>> Total acquisition time (sec.)        :  1200.",
                       " >>> Total temperature control time (sec.): 12000.",
                       " >>> Total experiment time                :      3 h    40 mn."});
  EXPECT_EQ(r.out.find("Continue the process"), std::string::npos);

  const std::vector<std::string> cmd = records_of(r.files.at("nkcd.cmd"));
  ASSERT_EQ(cmd.size(), 27u * 5 + 2);
  EXPECT_EQ(cmd[0], position);
  EXPECT_EQ(cmd[1], "CRYO RAMP 300.00   60.00   WAIT");
  EXPECT_EQ(cmd[2], "POS ph=-182.500 dx= 50.00 ka=24.8792 th=0.000 om=171.9320");
  EXPECT_EQ(cmd[3], "FILENAME 300K_1001.kcd");
  EXPECT_EQ(cmd[4], "SCAN 15.00 1 REP=1 PH=5.000");
  EXPECT_EQ(cmd[5], "POS ph=179.6573 dx= 50.00 ka=18.3043 th=0.000 om=174.0893");
  EXPECT_EQ(cmd[7], "SCAN 15.00 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854");
  EXPECT_EQ(cmd[26], " ");
  EXPECT_EQ(cmd[27 + 1], "CRYO RAMP 250.00   60.00   WAIT");
  EXPECT_EQ(cmd[4 * 27 + 1], "CRYO RAMP 100.00   60.00   WAIT");
  EXPECT_EQ(cmd[4 * 27 + 24], "FILENAME 100K_8001.kcd");
  EXPECT_EQ(cmd[135], position);
  EXPECT_EQ(cmd[136], "CRYO RAMP 300.00   60.00   WAIT");

  const std::string& script = r.files.at("manip.kccd");
  expect_records(script, {"echo ' >>>>> EXPERIMENT LABEL:    PhiChi falling 300-100 K'"});
  expect_records(script, {"echo '    > Step temperature (K)                : -50.00'"});
  expect_records(script, {"echo '    > Scan width (deg.)                   :   5.00'"});
  expect_records(script, {"nkcd < nkcd.cmd"});
  EXPECT_EQ(script.find("tk_off"), std::string::npos);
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
  EXPECT_EQ(r.files.at("TK_HTML.buf"), e2e::records({"! TITLE: PhiChi falling 300-100 K", "!"}));

  // The label keeps 16 characters; the space group was never asked, so it
  // still holds its initial code-0 characters.
  EXPECT_EQ(r.files.at("TK_input"),
            e2e::records({
                "PhiChi falling 3! experiment label",
                "300.00          ! initial temperature (90-370 K)",
                "100.00          ! final temperature (90-370 K)",
                "-50.00          ! temperature step",
                " 60.00          ! temperature ramp speed (1-360 K/h)",
                "2               ! scan type (1: omega / 2: phichi)",
                " 50.00          ! crystal-detector distance (25-165 mm)",
                "  0.00          ! frame width (deg.)",
                "  0.00          ! total scan width (deg.)",
                " 30.00          ! time per frame (1-120 sec.)",
                "300.00          ! ending temperature (90-370 K)",
                "n               ! shutdown temperature controler",
                "y               ! execute scans",
                "1               ! unit cell determination (0: no / 1: denzo / 2:rotindex)",
                "n               ! continue data process",
                std::string(16, '\0') + "! space group (ex: P2)x",
            }));
}

// One point at 293 K: 10 frames of 1 degree, 10 s each; execution and
// denzoindex, no shutdown, no processing.
TEST(Examples, QuickSingleTemperatureCheck) {
  const e2e::run_result r = e2e::run_vtcollect(example("quick_check.answers"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(names(r), (std::set<std::string>{"nkcd.cmd", "manip.kccd", "TK_HTML.buf",
                                             "TK_denzo_x.buf", "TK_denzo_out.buf",
                                             "TK_nprocess_out.buf", "TK_input"}));

  expect_shown(r.out, {" >>> Number of frames per scan            :     10",
                       " >>> Total number of frames               :     10", "",
                       " >>> Total acquisition time (sec.)        :   100.",
                       " >>> Total temperature control time (sec.):     0.",
                       " >>> Total experiment time                :      0 h     1 mn."});

  EXPECT_EQ(r.files.at("nkcd.cmd"),
            e2e::records({position, "CRYO RAMP 293.00  360.00   WAIT",
                          "POS PH=0.000 DX= 40.00 KA=60.000 TH=0.000 OM=158.959",
                          "FILENAME 293K_0001.kcd", "SCAN  5.00    10 REP=1 OM=1.00",
                          "FILENAME 293K_drk.kcd", "SCAN  5.00   1 REP=1 SC", " ", position,
                          "CRYO RAMP 293.00  360.00   WAIT"}));

  const std::string& script = r.files.at("manip.kccd");
  expect_records(script, {"echo '    > Number of frames  per scan          :     10'",
                          "echo '    > Total number of frames  an          :     10'"});
  expect_records(script, {"nkcd < nkcd.cmd"});
  expect_records(script, {"denzoindex 293K_*.kcd > 293K_denzo_cell.out"});
  EXPECT_EQ(script.find("tk_off"), std::string::npos);
  EXPECT_EQ(script.find("makescalein"), std::string::npos);

  EXPECT_EQ(r.files.at("TK_denzo_x.buf"),
            e2e::records({"! TITLE: RT-check", "!", "293K_0001.x                     293.00"}));

  EXPECT_EQ(r.files.at("TK_input"),
            e2e::records({
                "RT-check        ! experiment label",
                "293.00          ! initial temperature (90-370 K)",
                "293.00          ! final temperature (90-370 K)",
                "  1.00          ! temperature step",
                "360.00          ! temperature ramp speed (1-360 K/h)",
                "1               ! scan type (1: omega / 2: phichi)",
                " 40.00          ! crystal-detector distance (25-165 mm)",
                "  1.00          ! frame width (deg.)",
                " 10.00          ! total scan width (deg.)",
                " 10.00          ! time per frame (1-120 sec.)",
                "293.00          ! ending temperature (90-370 K)",
                "n               ! shutdown temperature controler",
                "y               ! execute scans",
                "1               ! unit cell determination (0: no / 1: denzo / 2:rotindex)",
                "n               ! continue data process",
                std::string(16, '\0') + "! space group (ex: P2)x",
            }));
}

}  // namespace
