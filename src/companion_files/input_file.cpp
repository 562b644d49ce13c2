#include "companion_files/input_file.h"

#include "text/fields.h"

namespace vtcollect {
namespace {

std::string real_answer(float value, std::string_view comment) {
  return record({fixed(value, 6, 2), blanks(10), comment});
}

std::string character_answer(std::string_view character, std::string_view comment) {
  return record({character, blanks(15), comment});
}

std::string_view yes_no(std::int32_t flag) { return flag != 0 ? "y" : "n"; }

}  // namespace

status create_input_file(const kappa_ccd_module& m, session& s) {
  output_file& f = s.files.tk_input;
  const auto& comment = input_file_comments;
  RETURN_IF_ERROR(f.open("TK_input"));
  f.write_record(record({text(m.experiment_label, 16), comment[0]}));
  f.write_record(real_answer(m.t_initial, comment[1]));
  f.write_record(real_answer(m.t_final, comment[2]));
  f.write_record(real_answer(m.t_step, comment[3]));
  f.write_record(real_answer(m.ramp_speed, comment[4]));
  f.write_record(character_answer(integer(m.omega_scans != 0 ? 1 : 2, 1), comment[5]));
  f.write_record(real_answer(m.detector_distance, comment[6]));
  f.write_record(real_answer(m.frame_width, comment[7]));
  f.write_record(real_answer(m.scan_width, comment[8]));
  f.write_record(real_answer(m.time_per_frame, comment[9]));
  f.write_record(real_answer(m.t_ending, comment[10]));
  f.write_record(character_answer(yes_no(m.shutdown_temperature), comment[11]));
  f.write_record(character_answer(yes_no(m.execute_scans), comment[12]));
  f.write_record(character_answer(integer(m.cell_method, 1), comment[13]));
  f.write_record(character_answer(yes_no(m.continue_process), comment[14]));
  // A space group never asked still holds its 16 code-0 characters.
  f.write_record(record({text(m.space_group), comment[15]}));
  return f.close();
}

}  // namespace vtcollect
