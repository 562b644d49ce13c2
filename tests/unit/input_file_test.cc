// The answer record TK_input: sixteen records, each value in a fixed-width
// column and its comment from column 17.
#include "companion_files/input_file.h"

#include <gtest/gtest.h>

#include <string>

#include "../example_record.h"
#include "../expected_files.h"
#include "../support.h"
#include "../worked_examples.h"
#include "../fake_console.h"
#include "scratch_directory.h"

namespace vtcollect::input_file_test {
namespace {

using test_support::record_at;

// The answers of an omega-scan run with automatic processing: the example
// run, labelled and processed as in the README's session.
record_builder omega_run() {
  return example_record().with_label("Si crystal").with_space_group("P21");
}

class InputFileTest : public scratch_directory_test {
 protected:
  // Writes the TK_input of `m` with a fresh console and returns its bytes.
  std::string create(const kappa_ccd_module& m) {
    string_session io;
    EXPECT_TRUE(create_input_file(m, io.s).is_ok());
    EXPECT_FALSE(io.s.files.tk_input.is_open());  // closed by its writer
    EXPECT_EQ(io.out.str(), "");                  // nothing shown on the console
    return read_file("TK_input");
  }
};

TEST_F(InputFileTest, OmegaRunWithProcessing) {
  EXPECT_EQ(create(omega_run()),
            worked_omega_tk_input_bytes("Si crystal      ", "P21             "));
}

// The record the tests start from holds the answers of the example run.
TEST_F(InputFileTest, ExampleRecordHoldsTheExampleAnswers) {
  EXPECT_EQ(create(example_record()),
            worked_omega_tk_input_bytes("Omega 100-300 K ", "P21/c           "));
}

// Phi/chi scans never ask the widths nor the space group, and the falling
// series 370 to 90 K by 280 K stores a step of -280, too wide for its field.
TEST_F(InputFileTest, PhiChiRunWithoutProcessing) {
  const kappa_ccd_module m = example_record()
                                 .with_phichi_scans()
                                 .with_label("Copper sulphate pentahydrate")
                                 .with_initial(370)
                                 .with_final(90)
                                 .with_step(-280)
                                 .with_ramp_speed(360)
                                 .with_distance(165)
                                 .with_time_per_frame(7.5f)
                                 .with_ending(90)
                                 .with_shutdown(0)
                                 .with_execute_scans(0)
                                 .with_cell_method(2)
                                 .with_continue_process(0)
                                 .with_space_group(fixed_text<16>());

  const std::string never_asked(16, '\0');
  EXPECT_EQ(create(m), tk_input::bytes({"Copper sulphate ", "370.00", " 90.00", "******", "360.00",
                                        "2", "165.00", "  0.00", "  0.00", "  7.50", " 90.00", "n",
                                        "n", "2", "n", never_asked}));
}

// The label record holds exactly the first 16 characters of the label.
TEST_F(InputFileTest, LabelRecord) {
  struct label_case {
    fixed_text<64> label;
    std::string first_16;
  };
  const label_case cases[] = {
      {fixed_text<64>("Si crystal"), "Si crystal      "},
      {fixed_text<64>("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMNOP"},
      {fixed_text<64>("ABCDEFGHIJKLMNOPQ"), "ABCDEFGHIJKLMNOP"},
      {fixed_text<64>("VELKO - Tolvik"), "VELKO - Tolvik  "},
      {fixed_text<64>("  indented"), "  indented      "},
      // A comma answer leaves the 64 code-0 characters of the start.
      {fixed_text<64>(), std::string(16, '\0')},
  };
  for (const label_case& c : cases) {
    SCOPED_TRACE(std::string(c.label.trimmed()));
    EXPECT_EQ(record_at(create(omega_run().with_label(c.label)), tk_input::label),
              tk_input::record(tk_input::label, c.first_16));
  }
}

// The space group is written with all its 16 characters, as they are.
TEST_F(InputFileTest, SpaceGroupRecord) {
  struct space_group_case {
    fixed_text<16> space_group;
    std::string field;
  };
  const space_group_case cases[] = {
      {fixed_text<16>("P21"), "P21             "},
      {fixed_text<16>("P 21 21 21"), "P 21 21 21      "},
      {fixed_text<16>(" P2'1"), " P2'1           "},
      {fixed_text<16>(), std::string(16, '\0')},
  };
  for (const space_group_case& c : cases) {
    SCOPED_TRACE(std::string(c.space_group.trimmed()));
    EXPECT_EQ(record_at(create(omega_run().with_space_group(c.space_group)), tk_input::space_group),
              tk_input::record(tk_input::space_group, c.field));
  }
}

// The one-character answers: the method digit itself, y or n for a flag
// (any value other than 0 is yes).
TEST_F(InputFileTest, OneCharacterAnswers) {
  struct flags_case {
    std::int32_t shutdown, execute, method, continue_process;
    // The records of the shutdown, execute, cell-method and continue answers.
    const char* expected[4];
  };
  const flags_case cases[] = {
      {0, 0, 0, 0, {"n", "n", "0", "n"}},
      {1, 1, 1, 1, {"y", "y", "1", "y"}},
      {0, 7, 2, 0, {"n", "y", "2", "n"}},
  };
  const tk_input::answer records[] = {tk_input::shutdown, tk_input::execute,
                                      tk_input::cell_method, tk_input::continue_process};
  for (const flags_case& c : cases) {
    SCOPED_TRACE("cell_method " + std::to_string(c.method));
    const std::string bytes = create(omega_run()
                                         .with_shutdown(c.shutdown)
                                         .with_execute_scans(c.execute)
                                         .with_cell_method(c.method)
                                         .with_continue_process(c.continue_process));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(record_at(bytes, records[i]), tk_input::record(records[i], c.expected[i]));
    }
  }
}

}  // namespace
}  // namespace vtcollect::input_file_test
