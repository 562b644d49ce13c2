// The answer record TK_input: sixteen records, each value in a fixed-width
// column and its comment from column 17.
#include "companion_files/input_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "../worked_examples.h"
#include "../expected_bytes.h"
#include "scratch_directory.h"

namespace vtcollect {
namespace {

using expected_bytes::records;

// The record at 0-based `index` of `bytes`, without its CR LF.
std::string record_at(const std::string& bytes, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = bytes.find("\r\n", start) + 2;
  return bytes.substr(start, bytes.find("\r\n", start) - start);
}

class InputFileTest : public scratch_directory_test {
 protected:
  // The answers of an omega-scan run with automatic processing.
  void omega_run() {
    m_.experiment_label.assign("Si crystal");
    m_.t_initial = 100;
    m_.t_final = 300;
    m_.t_step = 20;
    m_.ramp_speed = 120;
    m_.omega_scans = 1;
    m_.detector_distance = 40;
    m_.frame_width = 1;
    m_.scan_width = 30;
    m_.time_per_frame = 20;
    m_.t_ending = 293;
    m_.shutdown_temperature = 1;
    m_.execute_scans = 1;
    m_.index_cells = 1;
    m_.cell_method = 1;
    m_.continue_process = 1;
    m_.space_group.assign("P21");
  }

  // Writes TK_input with a fresh console and returns its bytes.
  std::string create() {
    string_session io;
    EXPECT_TRUE(create_input_file(m_, io.s).is_ok());
    EXPECT_FALSE(io.s.files.tk_input.is_open());  // closed by its writer
    EXPECT_EQ(io.out.str(), "");                  // nothing shown on the console
    return read_file("TK_input");
  }

  kappa_ccd_module m_;
};

TEST_F(InputFileTest, OmegaRunWithProcessing) {
  omega_run();
  EXPECT_EQ(create(), worked_omega_tk_input_bytes("Si crystal      ", "P21             "));
}

// Phi/chi scans never ask the widths nor the space group, and the falling
// series 370 to 90 K by 280 K stores a step of -280, too wide for its field.
TEST_F(InputFileTest, PhiChiRunWithoutProcessing) {
  m_.experiment_label.assign("Copper sulphate pentahydrate");
  m_.t_initial = 370;
  m_.t_final = 90;
  m_.t_step = -280;
  m_.ramp_speed = 360;
  m_.phichi_scans = 1;
  m_.detector_distance = 165;
  m_.time_per_frame = 7.5f;
  m_.t_ending = 90;
  m_.index_cells = 1;
  m_.cell_method = 2;

  const std::string never_asked(16, '\0');
  EXPECT_EQ(create(), records({
                          "Copper sulphate ! experiment label",
                          "370.00          ! initial temperature (90-370 K)",
                          " 90.00          ! final temperature (90-370 K)",
                          "******          ! temperature step",
                          "360.00          ! temperature ramp speed (1-360 K/h)",
                          "2               ! scan type (1: omega / 2: phichi)",
                          "165.00          ! crystal-detector distance (25-165 mm)",
                          "  0.00          ! frame width (deg.)",
                          "  0.00          ! total scan width (deg.)",
                          "  7.50          ! time per frame (1-120 sec.)",
                          " 90.00          ! ending temperature (90-370 K)",
                          "n               ! shutdown temperature controler",
                          "n               ! execute scans",
                          "2               ! unit cell determination (0: no / 1: denzo / 2:rotindex)",
                          "n               ! continue data process",
                          never_asked + "! space group (ex: P2)x",
                      }));
}

// The label record holds exactly the first 16 characters of the label.
TEST_F(InputFileTest, LabelRecord) {
  struct label_case {
    fixed_text<64> label;
    std::string expected;
  };
  const label_case cases[] = {
      {fixed_text<64>("Si crystal"), "Si crystal      ! experiment label"},
      {fixed_text<64>("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMNOP! experiment label"},
      {fixed_text<64>("ABCDEFGHIJKLMNOPQ"), "ABCDEFGHIJKLMNOP! experiment label"},
      {fixed_text<64>("VELKO - Tolvik"), "VELKO - Tolvik  ! experiment label"},
      {fixed_text<64>("  indented"), "  indented      ! experiment label"},
      // A comma answer leaves the 64 code-0 characters of the start.
      {fixed_text<64>(), std::string(16, '\0') + "! experiment label"},
  };
  for (const label_case& c : cases) {
    SCOPED_TRACE(std::string(c.label.trimmed()));
    omega_run();
    m_.experiment_label = c.label;
    EXPECT_EQ(record_at(create(), 0), c.expected);
  }
}

// The space group is written with all its 16 characters, as they are.
TEST_F(InputFileTest, SpaceGroupRecord) {
  struct space_group_case {
    fixed_text<16> space_group;
    std::string expected;
  };
  const space_group_case cases[] = {
      {fixed_text<16>("P21"), "P21             ! space group (ex: P2)x"},
      {fixed_text<16>("P 21 21 21"), "P 21 21 21      ! space group (ex: P2)x"},
      {fixed_text<16>(" P2'1"), " P2'1           ! space group (ex: P2)x"},
      {fixed_text<16>(), std::string(16, '\0') + "! space group (ex: P2)x"},
  };
  for (const space_group_case& c : cases) {
    SCOPED_TRACE(std::string(c.space_group.trimmed()));
    omega_run();
    m_.space_group = c.space_group;
    EXPECT_EQ(record_at(create(), 15), c.expected);
  }
}

// The one-character answers: the method digit itself, y or n for a flag
// (any value other than 0 is yes).
TEST_F(InputFileTest, OneCharacterAnswers) {
  struct flags_case {
    std::int32_t shutdown, execute, method, continue_process;
    const char* expected[4];  // records 12 to 15
  };
  const flags_case cases[] = {
      {0, 0, 0, 0, {"n", "n", "0", "n"}},
      {1, 1, 1, 1, {"y", "y", "1", "y"}},
      {0, 7, 2, 0, {"n", "y", "2", "n"}},
  };
  const char* comments[] = {
      "! shutdown temperature controler",
      "! execute scans",
      "! unit cell determination (0: no / 1: denzo / 2:rotindex)",
      "! continue data process",
  };
  for (const flags_case& c : cases) {
    SCOPED_TRACE("cell_method " + std::to_string(c.method));
    omega_run();
    m_.shutdown_temperature = c.shutdown;
    m_.execute_scans = c.execute;
    m_.cell_method = c.method;
    m_.continue_process = c.continue_process;
    const std::string bytes = create();
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(record_at(bytes, 11 + i), std::string(c.expected[i]) + "               " + comments[i]);
    }
  }
}

// A TK_input left by an earlier run with more records is replaced whole.
TEST_F(InputFileTest, LongerFileFromAnEarlierRunIsReplaced) {
  {
    std::ofstream old("TK_input", std::ios::binary);
    for (int i = 0; i < 2000; ++i) old << "xxxxxxxxxxxxxxxx! an answer of an earlier run\r\n";
  }
  omega_run();
  const std::string bytes = create();
  EXPECT_EQ(bytes.size(), bytes.rfind("P21             ! space group (ex: P2)x\r\n") + 41);
  EXPECT_EQ(bytes.find("earlier"), std::string::npos);
  EXPECT_EQ(record_at(bytes, 0), "Si crystal      ! experiment label");
}

}  // namespace
}  // namespace vtcollect
