#include "command_file/nkcd_cmd.h"

#include "experiment/point_temperatures.h"
#include "text/fields.h"

namespace vtcollect {
namespace {

constexpr std::string_view fixed_position = "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959";

std::string ramp(float target, float speed) {
  return record({"CRYO RAMP ", fixed(target, 6, 2), blanks(2), fixed(speed, 6, 2), "   WAIT"});
}

struct phichi_scan {
  std::string_view position_prefix;
  bool coupled;  // kind B: phi, omega and kappa move together
  std::string_view file_suffix;
};

constexpr phichi_scan phichi_scans[] = {
    {"POS ph=-182.500 dx=", false, "K_1001.kcd"}, {"POS ph=179.6573 dx=", true, "K_2001.kcd"},
    {"POS ph=-92.5000 dx=", false, "K_3001.kcd"}, {"POS ph=-90.3427 dx=", true, "K_4001.kcd"},
    {"POS ph=-2.5000 dx=", false, "K_5001.kcd"},  {"POS ph=-0.3427 dx=", true, "K_6001.kcd"},
    {"POS ph=87.5000 dx=", false, "K_7001.kcd"},  {"POS ph=89.6573 dx=", true, "K_8001.kcd"},
};

}  // namespace

void nkcd_omega_scan(const kappa_ccd_module& m, float t_current, output_file& f) {
  const std::string distance = fixed(m.detector_distance, 6, 2);
  const std::string temperature = three_char_temperature(t_current);
  const std::string scan_time = fixed(m.time_per_frame * 0.5f, 5, 2);  // an exact halving
  f.write_record(record({"POS PH=0.000 DX=", distance, " KA=60.000 TH=0.000 OM=158.959"}));
  f.write_record(record({"FILENAME ", temperature, "K_0001.kcd"}));
  f.write_record(record({"SCAN ", scan_time, blanks(2), integer(m.frames_per_scan, 4),
                         " REP=1 OM=", fixed(m.frame_width, 4, 2)}));
  f.write_record(record({"FILENAME ", temperature, "K_drk.kcd"}));
  f.write_record(record({"SCAN ", scan_time, "   1 REP=1 SC"}));
  f.write_record(" ");
}

void nkcd_phichi_scan(const kappa_ccd_module& m, float t_current, output_file& f) {
  // The tails are held blank-padded in 256-character fields and written
  // trimmed, so the records end with the last character of each tail.
  const fixed_text<256> phi_position_tail(" ka=24.8792 th=0.000 om=171.9320");
  const fixed_text<256> phi_scan_tail(" 1 REP=1 PH=5.000");
  const fixed_text<256> coupled_position_tail(" ka=18.3043 th=0.000 om=174.0893");
  const fixed_text<256> coupled_scan_tail(" 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854");

  const std::string distance = fixed(m.detector_distance, 6, 2);
  const std::string temperature = three_char_temperature(t_current);
  const std::string scan_time = fixed(m.time_per_frame * 0.5f, 5, 2);
  for (const phichi_scan& scan : phichi_scans) {
    const auto& position_tail = scan.coupled ? coupled_position_tail : phi_position_tail;
    const auto& scan_tail = scan.coupled ? coupled_scan_tail : phi_scan_tail;
    f.write_record(record({scan.position_prefix, distance, trimmed(position_tail)}));
    f.write_record(record({"FILENAME ", temperature, scan.file_suffix}));
    f.write_record(record({"SCAN ", scan_time, trimmed(scan_tail)}));
  }
  f.write_record(" ");
}

status create_nkcd_cmd(const kappa_ccd_module& m, session& s) {
  output_file& f = s.files.nkcd_cmd;
  RETURN_IF_ERROR(f.open("nkcd.cmd"));
  for_each_point(m, [&](float t_current) {
    f.write_record(fixed_position);
    f.write_record(ramp(t_current, m.ramp_speed));
    if (m.omega_scans != 0) {
      nkcd_omega_scan(m, t_current, f);
    } else if (m.phichi_scans != 0) {
      nkcd_phichi_scan(m, t_current, f);
    }
  });
  f.write_record(fixed_position);
  f.write_record(ramp(m.t_ending, m.ramp_speed));
  // The file stays open, but is written out now: its announcement must not
  // come before a failure to write it.
  RETURN_IF_ERROR(f.flush());
  s.con.write_line(" ");
  s.con.write_line(
      record({"   The  \"nkcd.cmd\" commands file for nkcd program ", has_been(s), " created"}));
  return status::ok();
}

}  // namespace vtcollect
