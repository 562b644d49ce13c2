// Reading TK_input back: the answers of the run that wrote it, as far as
// its records keep them. Errors are values: the first record at fault and
// what is wrong with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/fixed_text.h"

namespace vtcollect {

// The answers as TK_input records them: the reals with two decimals, the
// label in its first 16 characters.
struct recorded_answers {
  fixed_text<16> label;  // 16 code-0 characters when the label was never given
  float t_initial = 0;
  float t_final = 0;
  std::optional<float> t_step;  // none when shown as asterisks, too wide
  float ramp_speed = 0;
  bool omega_scans = true;
  float detector_distance = 0;
  float frame_width = 0;  // omega scans only
  float scan_width = 0;   // omega scans only
  float time_per_frame = 0;
  float t_ending = 0;
  bool shutdown = false;
  bool execute = false;
  std::int32_t cell_method = 0;
  bool continue_process = false;  // omega scans only
  fixed_text<16> space_group;     // when the process continues
};

struct input_file_reading {
  bool ok() const { return fault_record == 0; }
  // The record at fault, from 1 (17 for one too many), and why.
  int fault_record = 0;
  std::string problem;
  recorded_answers answers;
};

// Reads the 16 records of an answer record, each ended by CR LF or LF
// alone (the last may lack it). A record that a run would not write (its
// layout, its comment, a value out of the dialogue's range) is a fault.
input_file_reading read_input_file(std::string_view bytes);

}  // namespace vtcollect
