#include "companion_files/input_file.h"

#include "text_io/fields.h"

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
  RETURN_IF_ERROR(f.open("TK_input"));
  f.write_record(record({text(m.experiment_label, 16), "! experiment label"}));
  f.write_record(real_answer(m.t_initial, "! initial temperature (90-370 K)"));
  f.write_record(real_answer(m.t_final, "! final temperature (90-370 K)"));
  f.write_record(real_answer(m.t_step, "! temperature step"));
  f.write_record(real_answer(m.ramp_speed, "! temperature ramp speed (1-360 K/h)"));
  f.write_record(character_answer(integer(m.omega_scans != 0 ? 1 : 2, 1),
                                  "! scan type (1: omega / 2: phichi)"));
  f.write_record(real_answer(m.detector_distance, "! crystal-detector distance (25-165 mm)"));
  f.write_record(real_answer(m.frame_width, "! frame width (deg.)"));
  f.write_record(real_answer(m.scan_width, "! total scan width (deg.)"));
  f.write_record(real_answer(m.time_per_frame, "! time per frame (1-120 sec.)"));
  f.write_record(real_answer(m.t_ending, "! ending temperature (90-370 K)"));
  f.write_record(character_answer(yes_no(m.shutdown_temperature), "! shutdown temperature controler"));
  f.write_record(character_answer(yes_no(m.execute_scans), "! execute scans"));
  f.write_record(character_answer(integer(m.cell_method, 1),
                                  "! unit cell determination (0: no / 1: denzo / 2:rotindex)"));
  f.write_record(character_answer(yes_no(m.continue_process), "! continue data process"));
  // A space group never asked still holds its 16 code-0 characters.
  f.write_record(record({text(m.space_group), "! space group (ex: P2)x"}));
  return f.close();
}

}  // namespace vtcollect
