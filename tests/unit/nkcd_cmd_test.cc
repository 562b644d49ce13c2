// The instrument command file nkcd.cmd: the temperature loop, the omega and
// phi/chi scan blocks, and the two console lines that announce the file.
#include "command_file/nkcd_cmd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/kappa_ccd_module.h"
#include "session/session.h"
#include "../expected_bytes.h"
#include "../expected_files.h"
#include "../example_record.h"
#include "../expected_text.h"
#include "../support.h"
#include "scratch_directory.h"
#include "../worked_examples.h"

namespace vtcollect::nkcd_cmd_test {
namespace {

using namespace nkcd_cmd_layout;
using expected_bytes::records;
using test_support::split_records;

// The worked example: 100, 110 and 120 K at 120 K/h, omega scans of 60
// frames of 1 degree, 20 s per frame, ending at 293 K.
record_builder omega_module() {
  return example_record()
      .with_final(120)
      .with_step(10)
      .with_points(3)
      .with_scan_width(60)
      .with_frames_per_scan(60);
}

// The same points scanned in phi and chi.
record_builder phichi_module() { return omega_module().with_phichi_scans(); }

// The eight scans of a point at 100 K, 40 mm and 20 s per frame.
const std::vector<std::string> phichi_block_100k = {
    "POS ph=-182.500 dx= 40.00 ka=24.8792 th=0.000 om=171.9320",
    "FILENAME 100K_1001.kcd",
    "SCAN 10.00 1 REP=1 PH=5.000",
    "POS ph=179.6573 dx= 40.00 ka=18.3043 th=0.000 om=174.0893",
    "FILENAME 100K_2001.kcd",
    "SCAN 10.00 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854",
    "POS ph=-92.5000 dx= 40.00 ka=24.8792 th=0.000 om=171.9320",
    "FILENAME 100K_3001.kcd",
    "SCAN 10.00 1 REP=1 PH=5.000",
    "POS ph=-90.3427 dx= 40.00 ka=18.3043 th=0.000 om=174.0893",
    "FILENAME 100K_4001.kcd",
    "SCAN 10.00 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854",
    "POS ph=-2.5000 dx= 40.00 ka=24.8792 th=0.000 om=171.9320",
    "FILENAME 100K_5001.kcd",
    "SCAN 10.00 1 REP=1 PH=5.000",
    "POS ph=-0.3427 dx= 40.00 ka=18.3043 th=0.000 om=174.0893",
    "FILENAME 100K_6001.kcd",
    "SCAN 10.00 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854",
    "POS ph=87.5000 dx= 40.00 ka=24.8792 th=0.000 om=171.9320",
    "FILENAME 100K_7001.kcd",
    "SCAN 10.00 1 REP=1 PH=5.000",
    "POS ph=89.6573 dx= 40.00 ka=18.3043 th=0.000 om=174.0893",
    "FILENAME 100K_8001.kcd",
    "SCAN 10.00 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854",
    " ",
};

// A console stream that, the first time anything is written to it, takes a
// copy of nkcd.cmd as it then stands on disk.
class snapshot_buf : public std::stringbuf {
 public:
  std::string file_at_first_output;
  bool written = false;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    snapshot();
    return std::stringbuf::xsputn(s, n);
  }
  int_type overflow(int_type ch) override {
    snapshot();
    return std::stringbuf::overflow(ch);
  }

 private:
  void snapshot() {
    if (written) return;
    written = true;
    // The file is still open: its bytes are under its temporary name.
    file_at_first_output = read_file(temporary_of("nkcd.cmd"));
  }
};

// Each test runs in a fresh empty directory, the current one while it runs.
class NkcdCmdTest : public scratch_directory_test {
 protected:
  // Runs create_nkcd_cmd on `m`, closes the file and returns its bytes, each
  // record ended by CR LF and holding no other line end; the console output
  // is left in console_.
  std::string write_command_file(kappa_ccd_module& m) {
    // A session of its own, not string_session: its console is a buffer
    // that keeps the file as it stood when the console was first written.
    std::istringstream in;
    std::ostream out(&console_buf_);
    std::ostringstream err;
    session s(in, out, err);
    EXPECT_TRUE(create_nkcd_cmd(m, s).is_ok());
    EXPECT_TRUE(s.files.nkcd_cmd.close().is_ok());
    EXPECT_EQ(err.str(), "");
    console_ = console_buf_.str();
    const std::string bytes = read_file("nkcd.cmd");
    for (const std::string& record : split_records(bytes)) {
      EXPECT_EQ(record.find_first_of("\r\n"), std::string::npos) << record;
    }
    return bytes;
  }

  snapshot_buf console_buf_;
  std::string console_;
};

TEST_F(NkcdCmdTest, WorkedOmegaExample) {
  kappa_ccd_module m = omega_module();
  const std::string file = write_command_file(m);
  EXPECT_EQ(file, worked_omega_nkcd_cmd_bytes());
}

TEST_F(NkcdCmdTest, PhiChiBlockExample) {
  kappa_ccd_module m = phichi_module().with_points(1);
  std::vector<std::string> expected = {park_position, "CRYO RAMP 100.00  120.00   WAIT"};
  expected.insert(expected.end(), phichi_block_100k.begin(), phichi_block_100k.end());
  expected.push_back(park_position);
  expected.push_back("CRYO RAMP 293.00  120.00   WAIT");
  EXPECT_EQ(write_command_file(m), records(expected));
}

TEST_F(NkcdCmdTest, RecordCounts) {
  struct count_case {
    const char* name;
    int omega, phichi;
    std::int32_t n;
    std::size_t records;
  };
  const count_case cases[] = {
      {"omega, 8n + 2", 1, 0, 5, 42},
      {"omega, one point", 1, 0, 1, 10},
      {"phi/chi, 27n + 2", 0, 1, 4, 110},
      {"no scan flag: position and ramp only", 0, 0, 3, 8},
  };
  for (const count_case& c : cases) {
    SCOPED_TRACE(c.name);
    kappa_ccd_module m = omega_module().with_scan_flags(c.omega, c.phichi).with_points(c.n);
    const std::vector<std::string> lines = split_records(write_command_file(m));
    ASSERT_EQ(lines.size(), c.records);
    // The closing records: the park position and the ramp to the ending
    // temperature.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{park_position, "CRYO RAMP 293.00  120.00   WAIT"}));
  }
}

TEST_F(NkcdCmdTest, NoPointGivesTwoRecords) {
  for (std::int32_t n : {0, -3}) {
    SCOPED_TRACE(n);
    kappa_ccd_module m = omega_module().with_points(n);
    EXPECT_EQ(write_command_file(m), records({park_position, "CRYO RAMP 293.00  120.00   WAIT"}));
  }
}

TEST_F(NkcdCmdTest, BelowHundredKelvinHasLeadingBlanks) {
  kappa_ccd_module m = omega_module().with_initial(95.5f).with_points(1).with_ramp_speed(6);
  const std::vector<std::string> lines = split_records(write_command_file(m));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[ramp], "CRYO RAMP  95.50    6.00   WAIT");
  EXPECT_EQ(lines[frames_name], "FILENAME  95K_0001.kcd");
  EXPECT_EQ(lines[dark_name], "FILENAME  95K_drk.kcd");

  kappa_ccd_module p = phichi_module().with_initial(95.5f).with_points(1);
  const std::vector<std::string> phichi = split_records(write_command_file(p));
  ASSERT_EQ(phichi.size(), 29u);
  for (std::size_t scan = 1; scan <= 8; ++scan) {
    EXPECT_EQ(phichi[phichi_name(scan)], "FILENAME  95K_" + std::to_string(scan) + "001.kcd");
  }
}

TEST_F(NkcdCmdTest, WholeTemperatureTruncatesSinglePrecisionPoint) {
  // 300 + 170 * (-1.1f): -1.1f is -1.10000002384185791015625, so the sum in
  // double is 112.9999959468841552734375. Single precision near 113 is spaced
  // 2^-17 (about 7.63e-6); the sum lies 4.05e-6 below 113 but only 3.58e-6
  // above 113 - 2^-17, so the point is 112.99999237060546875. The ramp
  // rounds it to 113.00, the file names truncate it to 112.
  kappa_ccd_module m = omega_module().with_initial(300).with_step(-1.1f).with_points(171);
  const std::vector<std::string> lines = split_records(write_command_file(m));
  ASSERT_EQ(lines.size(), 8u * 171 + 2);
  const std::size_t last_point = 170;
  EXPECT_EQ(lines[omega_record(last_point, ramp)], "CRYO RAMP 113.00  120.00   WAIT");
  EXPECT_EQ(lines[omega_record(last_point, frames_name)], "FILENAME 112K_0001.kcd");
  EXPECT_EQ(lines[omega_record(last_point, dark_name)], "FILENAME 112K_drk.kcd");
  // A falling non-integral series: the third point, 300 + 2 * (-1.1f).
  const std::size_t third_point = 2;
  EXPECT_EQ(lines[omega_record(third_point, ramp)], "CRYO RAMP 297.80  120.00   WAIT");
  EXPECT_EQ(lines[omega_record(third_point, frames_name)], "FILENAME 297K_0001.kcd");
}

TEST_F(NkcdCmdTest, ScanTimeIsHalfTheTimePerFrame) {
  struct time_case {
    float time_per_frame;
    const char* omega_scan;
    const char* omega_dark;
    const char* phichi_scan;
  };
  const time_case cases[] = {
      {25, "SCAN 12.50    60 REP=1 OM=1.00", "SCAN 12.50   1 REP=1 SC",
       "SCAN 12.50 1 REP=1 PH=5.000"},
      {120, "SCAN 60.00    60 REP=1 OM=1.00", "SCAN 60.00   1 REP=1 SC",
       "SCAN 60.00 1 REP=1 PH=5.000"},
      {1, "SCAN  0.50    60 REP=1 OM=1.00", "SCAN  0.50   1 REP=1 SC",
       "SCAN  0.50 1 REP=1 PH=5.000"},
  };
  for (const time_case& c : cases) {
    SCOPED_TRACE(c.time_per_frame);
    kappa_ccd_module m = omega_module().with_points(1).with_time_per_frame(c.time_per_frame);
    const std::vector<std::string> lines = split_records(write_command_file(m));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[frames_scan], c.omega_scan);
    EXPECT_EQ(lines[dark_scan], c.omega_dark);

    kappa_ccd_module p = phichi_module().with_points(1).with_time_per_frame(c.time_per_frame);
    const std::vector<std::string> phichi = split_records(write_command_file(p));
    ASSERT_EQ(phichi.size(), 29u);
    EXPECT_EQ(phichi[phichi_scan(1)], c.phichi_scan);
  }
}

TEST_F(NkcdCmdTest, LargestFrameCountAndDistance) {
  kappa_ccd_module m = omega_module()
                           .with_points(1)
                           .with_frames_per_scan(180)
                           .with_frame_width(0.5f)
                           .with_distance(165);
  const std::vector<std::string> lines = split_records(write_command_file(m));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[omega_position], "POS PH=0.000 DX=165.00 KA=60.000 TH=0.000 OM=158.959");
  EXPECT_EQ(lines[frames_scan], "SCAN 10.00   180 REP=1 OM=0.50");

  // Phi/chi scans ignore the widths and the frame count; the distance has no
  // leading blank from 100 mm up.
  kappa_ccd_module p = phichi_module()
                           .with_points(1)
                           .with_frames_per_scan(180)
                           .with_frame_width(0.5f)
                           .with_scan_width(90)
                           .with_distance(165);
  const std::vector<std::string> phichi = split_records(write_command_file(p));
  ASSERT_EQ(phichi.size(), 29u);
  EXPECT_EQ(phichi[phichi_position(1)],
            "POS ph=-182.500 dx=165.00 ka=24.8792 th=0.000 om=171.9320");
  EXPECT_EQ(phichi[phichi_position(8)],
            "POS ph=89.6573 dx=165.00 ka=18.3043 th=0.000 om=174.0893");
  EXPECT_EQ(phichi[phichi_scan(1)], "SCAN 10.00 1 REP=1 PH=5.000");
}

TEST_F(NkcdCmdTest, AnnouncesTheFileOnceWritten) {
  // Enough points for several 8192-byte write-outs.
  kappa_ccd_module m = phichi_module().with_points(20);
  const std::string file = write_command_file(m);
  // A line of one blank, then the creation message.
  EXPECT_EQ(console_, expected_bytes::screen(expected_text::nkcd_cmd_created));
  ASSERT_TRUE(console_buf_.written);
  EXPECT_EQ(console_buf_.file_at_first_output, file);
  EXPECT_EQ(split_records(file).size(), 27u * 20 + 2);
}

}  // namespace
}  // namespace vtcollect::nkcd_cmd_test
