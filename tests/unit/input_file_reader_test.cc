// Reading TK_input back: records as runs write them, and records that no
// run writes, each refused with the number of the record at fault.
#include "companion_files/input_file_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../expected_files.h"
#include "../worked_examples.h"

namespace vtcollect::input_file_reader_test {
namespace {

using tk_input::answer;

// The values of the README's example run, record by record.
std::vector<std::string> omega_values() {
  // The order is that of tk_input::answer: file_of turns each index into an answer, and the tests
  // replace values by the same index. The "1" after the ramp speed selects omega scans, and the
  // "y" just before the space group is what makes a group that is not blank necessary.
  return {"Omega 100-300 K", "100.00", "300.00", " 20.00", "120.00", "1", " 40.00", "  1.00",
          " 30.00", " 20.00", "293.00", "y", "y", "1", "y", "P21/c"};
}

std::vector<std::string> phichi_values() {
  // A falling series, hence the negative step. With scan type "2" the two widths stand as 0.00 and
  // the continue answer as n; the space group is sixteen code-0 characters, not blanks. The set
  // must be accepted as it stands, because the refusal test below changes one value of it at a
  // time.
  return {"PhiChi falling 3", "300.00", "100.00", "-50.00", " 60.00", "2", " 50.00", "  0.00",
          "  0.00", " 30.00", "300.00", "n", "y", "2", "n", std::string(16, '\0')};
}

// The file's bytes from sixteen values, each padded to 16 characters.
std::string file_of(const std::vector<std::string>& values) {
  std::string bytes;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The index picks the comment written from column 17, so a value out of order would land
    // beside the wrong comment. The last record gets its CR LF too, and the reader must not take
    // that for the start of a seventeenth record.
    bytes += tk_input::record(answer(i), values[i]) + "\r\n";
  }
  return bytes;
}

TEST(InputFileReader, ReadsTheRecordOfAnOmegaRun) {
  const input_file_reading r = read_input_file(file_of(omega_values()));
  // Stops the test here on a refusal, so the answers are compared only after a successful reading.
  ASSERT_TRUE(r.ok()) << r.fault_record << " " << r.problem;
  const recorded_answers& a = r.answers;
  EXPECT_EQ(a[question_id::label], fixed_text<16>("Omega 100-300 K"));
  const kappa_ccd_module& v = a.values;
  EXPECT_EQ(v.t_initial, 100.0f);
  EXPECT_EQ(v.t_final, 300.0f);
  // A step can also be recorded as asterisks, which hold no number, so the flag is checked before
  // the value.
  EXPECT_FALSE(a.is_too_wide(question_id::t_step));
  EXPECT_EQ(v.t_step, 20.0f);
  EXPECT_EQ(v.ramp_speed, 120.0f);
  EXPECT_EQ(v.omega_scans, 1);
  EXPECT_EQ(v.detector_distance, 40.0f);
  EXPECT_EQ(v.frame_width, 1.0f);
  EXPECT_EQ(v.scan_width, 30.0f);
  EXPECT_EQ(v.time_per_frame, 20.0f);
  EXPECT_EQ(v.t_ending, 293.0f);
  EXPECT_EQ(v.shutdown_temperature, 1);
  EXPECT_EQ(v.execute_scans, 1);
  EXPECT_EQ(v.cell_method, 1);
  EXPECT_EQ(v.continue_process, 1);
  EXPECT_EQ(a[question_id::space_group], fixed_text<16>("P21/c"));
}

TEST(InputFileReader, ReadsTheRecordOfAPhiChiRun) {
  const input_file_reading r = read_input_file(file_of(phichi_values()));
  ASSERT_TRUE(r.ok()) << r.fault_record << " " << r.problem;
  const kappa_ccd_module& v = r.answers.values;
  // The file's code is not the stored value: scan type "2" comes back as omega_scans 0, while "1"
  // in the omega run gives 1.
  EXPECT_EQ(v.omega_scans, 0);
  EXPECT_EQ(v.t_step, -50.0f);
  EXPECT_EQ(v.cell_method, 2);
  EXPECT_EQ(v.shutdown_temperature, 0);
  EXPECT_EQ(v.execute_scans, 1);
  EXPECT_EQ(v.continue_process, 0);
  // A default fixed_text holds code-0 characters, so this expects the sixteen zeros back
  // unchanged, not turned into blanks.
  EXPECT_EQ(r.answers[question_id::space_group], fixed_text<16>());
}

// What a run may write besides the usual: line ends carried over to Linux,
// a step too wide for its field, a label never given, the bounds.
TEST(InputFileReader, TakesWhatRunsWrite) {
  struct good {
    const char* what;
    std::string bytes;
  };
  std::vector<std::string> wide_step = omega_values();
  // Six asterisks fill the field when the number does not fit: a step of -280.00, for example,
  // needs seven characters.
  wide_step[answer::step] = "******";
  std::vector<std::string> no_label = phichi_values();
  no_label[answer::label] = std::string(16, '\0');
  std::vector<std::string> bounds = omega_values();
  // Values on a limit must pass, so the limits are inclusive: 90 and 370 for the temperatures, 360
  // for the speed, 0.50 for the frame width, 1.00 for the time per frame. A step of 0.00 is
  // accepted as well.
  bounds[answer::initial] = " 90.00";
  bounds[answer::final_t] = "370.00";
  bounds[answer::speed] = "360.00";
  bounds[answer::distance] = " 25.00";
  bounds[answer::frame_width] = "  0.50";
  bounds[answer::scan_width] = " 90.00";
  bounds[answer::time_per_frame] = "  1.00";
  bounds[answer::step] = "  0.00";
  // Exactly 16 characters, so no blank separates the label from the comment in column 17; the
  // apostrophe is plain text here.
  bounds[answer::label] = "It's 16 chars ok";
  std::string lf_only = file_of(omega_values());
  // Erases one character at each CR LF, the CR, and leaves the LF. Each pass removes one pair, so
  // the search ends with npos.
  for (std::size_t at; (at = lf_only.find("\r\n")) != std::string::npos;) lf_only.erase(at, 1);
  std::string no_last_line_end = file_of(omega_values());
  // Drops only the final CR LF; the text of record 16 stays whole.
  no_last_line_end.resize(no_last_line_end.size() - 2);
  const good cases[] = {
      {"LF alone", lf_only},
      {"no line end after the last record", no_last_line_end},
      {"a step shown as asterisks", file_of(wide_step)},
      {"a label never given", file_of(no_label)},
      {"values on their bounds", file_of(bounds)},
      {"the worked example", worked_omega_tk_input_bytes("Si crystal      ", "P21             ")},
  };
  for (const good& c : cases) {
    SCOPED_TRACE(c.what);
    const input_file_reading r = read_input_file(c.bytes);
    EXPECT_TRUE(r.ok()) << r.fault_record << " " << r.problem;
  }
  // Being accepted is not enough: the reading must also report that the step's number is not known
  // from the file.
  EXPECT_TRUE(read_input_file(file_of(wide_step)).answers.is_too_wide(question_id::t_step));
}

// Each bad file names the first record at fault and what is wrong with it.
TEST(InputFileReader, RefusesWhatNoRunWrites) {
  struct bad {
    std::size_t record;  // from 0; 16 for one too many
    std::string value;   // replaces the value of that record
    // Counted from 1, unlike the index above: answer::initial is element 1 of the values and is
    // reported as record 2.
    int fault_record;
    const char* problem;
  };
  // The number must lie in columns 1 to 6 with two decimals. "  20.00" has seven characters, so
  // those columns hold "  20.0" and the value is refused, though it looks right. Asterisks,
  // allowed for the step, are refused for the scan width. Text after the value's own columns gets
  // its own message: "yes" is reported for its "es", not as a wrong answer.
  const bad cases[] = {
      {answer::initial, "400.00", 2,
       "(the initial temperature): 400.00 is out of the range a run accepts, 90 to 370"},
      {answer::final_t, "  abc", 3,
       "(the final temperature): \"  abc \" is not a number with two decimals in columns 1 to 6"},
      {answer::step, "20.000", 4,
       "(the temperature step): \"20.000\" is not a number with two decimals in columns 1 to 6"},
      {answer::step, "  20.00", 4,
       "(the temperature step): \"  20.0\" is not a number with two decimals in columns 1 to 6"},
      {answer::step, " 20", 4,
       "(the temperature step): \" 20   \" is not a number with two decimals in columns 1 to 6"},
      {answer::speed, "  0.50", 5,
       "(the ramp speed): 0.50 is out of the range a run accepts, 1 to 360"},
      {answer::scan_type, "3", 6, "(the scan type): \"3\" is not 1 or 2"},
      {answer::distance, " 40.00  x", 7,
       "holds \"x\" in columns 7 to 16, where a run writes blanks"},
      {answer::frame_width, "  2.10", 8,
       "(the frame width): 2.10 is out of the range a run accepts, 0.5 to 2"},
      {answer::scan_width, "******", 9,
       "(the total scan width): \"******\" is not a number with two decimals in columns 1 to 6"},
      {answer::time_per_frame, "-20.00", 10,
       "(the time per frame): -20.00 is out of the range a run accepts, 1 to 120"},
      {answer::shutdown, "Y", 12, "(the shutdown answer): \"Y\" is not y or n"},
      {answer::execute, "y x", 13, "holds \"x\" in columns 2 to 16, where a run writes blanks"},
      {answer::cell_method, "3", 14, "(the cell determination): \"3\" is not 0, 1 or 2"},
      {answer::continue_process, "yes", 15,
       "holds \"es\" in columns 2 to 16, where a run writes blanks"},
      {answer::space_group, "", 16,
       "(the space group): \"                \" is blank, though record 15 continues the process"},
  };
  for (const bad& c : cases) {
    SCOPED_TRACE(c.problem);
    // A fresh copy for each case, so one record alone differs from a set that is accepted and the
    // fault must come from it.
    std::vector<std::string> values = omega_values();
    values[c.record] = c.value;
    const input_file_reading r = read_input_file(file_of(values));
    EXPECT_EQ(r.fault_record, c.fault_record);
    EXPECT_EQ(r.problem, c.problem);
  }
}

// Phi/chi scans never ask the widths nor whether to continue.
TEST(InputFileReader, RefusesOmegaAnswersInAPhiChiRecord) {
  struct bad {
    std::size_t record;
    const char* value;
    int fault_record;
    const char* problem;
  };
  // These values are fine in an omega run; they are refused here only because record 6 says "2".
  // The reader therefore has to judge records 8, 9 and 15 by the scan type read before them.
  const bad cases[] = {
      {answer::frame_width, "  1.00", 8,
       "(the frame width): 1.00 for phi/chi scans, which never ask it (a run records 0.00)"},
      {answer::scan_width, " 30.00", 9,
       "(the total scan width): 30.00 for phi/chi scans, which never ask it (a run records 0.00)"},
      {answer::continue_process, "y", 15,
       "(the continue answer): \"y\" is not n for phi/chi scans"},
  };
  for (const bad& c : cases) {
    SCOPED_TRACE(c.problem);
    std::vector<std::string> values = phichi_values();
    values[c.record] = c.value;
    const input_file_reading r = read_input_file(file_of(values));
    EXPECT_EQ(r.fault_record, c.fault_record);
    EXPECT_EQ(r.problem, c.problem);
  }
}

// Files of another kind: the layout of the records is not that of TK_input.
TEST(InputFileReader, RefusesFilesOfAnotherLayout) {
  const std::string good = file_of(omega_values());
  // Shown escaped, and cut after 64 bytes.
  std::string zeros_refused = "is \"";
  // Each code-0 byte is shown as the four characters \x00, so 64 bytes give 256 characters before
  // the dots.
  for (int i = 0; i < 64; ++i) zeros_refused += "\\x00";
  zeros_refused += "...\", not a value in columns 1 to 16 followed by \"! experiment label\"";
  struct bad {
    const char* what;
    std::string bytes;
    int fault_record;
    // Only a pointer: zeros_refused, whose c_str() is used in the last case, must stay alive and
    // unchanged while the table is in use.
    const char* problem;
  };
  // The cut before "P21/c" leaves 15 complete records, so number 16 is missing. One more CR LF
  // after the full file makes an empty record 17. In the changed comment's case record 1 is good,
  // so the fault is record 2. The zeros have no line end, so all 4096 count as record 1.
  const bad cases[] = {
      {"an empty file", "", 1, "is missing: the file is empty"},
      {"the first 15 records", good.substr(0, good.rfind("P21/c")), 16,
       "is missing: the file ends after record 15, and an answer record has 16"},
      {"a record more", good + "\r\n", 17, "follows the 16 records of an answer record"},
      {"an answer file", "'Omega 100-300 K'\n100\n300\n", 1,
       "is \"'Omega 100-300 K'\", not a value in columns 1 to 16 followed by \"! experiment "
       "label\""},
      {"a comment changed", tk_input::record(answer::label, "x") + "\r\n" +
                                "100.00          ! initial temperature\r\n",
       2,
       "is \"100.00          ! initial temperature\", not a value in columns 1 to 16 followed by "
       "\"! initial temperature (90-370 K)\""},
      {"zeros without line ends", std::string(4096, '\0'), 1, zeros_refused.c_str()},
  };
  for (const bad& c : cases) {
    SCOPED_TRACE(c.what);
    const input_file_reading r = read_input_file(c.bytes);
    EXPECT_EQ(r.fault_record, c.fault_record);
    EXPECT_EQ(r.problem, c.problem);
  }
}

}  // namespace
}  // namespace vtcollect::input_file_reader_test
