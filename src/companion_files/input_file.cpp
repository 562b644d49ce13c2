#include "companion_files/input_file.h"

#include "questions/questions.h"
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
  auto comment = [](question_id id) { return row_of(id).record_comment; };
  using enum question_id;
  RETURN_IF_ERROR(f.open("TK_input"));
  f.write_record(record({text(m.experiment_label, 16), comment(label)}));
  f.write_record(real_answer(m.t_initial, comment(t_initial)));
  f.write_record(real_answer(m.t_final, comment(t_final)));
  f.write_record(real_answer(m.t_step, comment(t_step)));
  f.write_record(real_answer(m.ramp_speed, comment(ramp_speed)));
  f.write_record(character_answer(integer(m.omega_scans != 0 ? 1 : 2, 1), comment(scan_type)));
  f.write_record(real_answer(m.detector_distance, comment(detector_distance)));
  f.write_record(real_answer(m.frame_width, comment(frame_width)));
  f.write_record(real_answer(m.scan_width, comment(scan_width)));
  f.write_record(real_answer(m.time_per_frame, comment(time_per_frame)));
  f.write_record(real_answer(m.t_ending, comment(t_ending)));
  f.write_record(character_answer(yes_no(m.shutdown_temperature), comment(shutdown)));
  f.write_record(character_answer(yes_no(m.execute_scans), comment(execute)));
  f.write_record(character_answer(integer(m.cell_method, 1), comment(cell_method)));
  f.write_record(character_answer(yes_no(m.continue_process), comment(continue_process)));
  // A space group never asked still holds its 16 code-0 characters.
  f.write_record(record({text(m.space_group), comment(space_group)}));
  return f.close();
}

}  // namespace vtcollect
