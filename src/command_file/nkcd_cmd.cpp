#include "command_file/nkcd_cmd.h"

#include <algorithm>
#include <vector>

#include "command_file/command_file_points.h"
#include "experiment/point_temperatures.h"
#include "text/fields.h"

namespace vtcollect {
namespace {

constexpr int whole_temperature_width = 3;  // three_char_temperature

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

// After the target of a ramp: the speed, which every ramp of a run shares.
std::string ramp_tail(const kappa_ccd_module& m) {
  return record({blanks(2), fixed(m.ramp_speed, 6, 2), "   WAIT"});
}

// The records of one temperature point, built once for the run: the fixed
// position, the ramp to the point and its scans. Only the temperature of the
// point changes from one point to the next, in fields of fixed width, so
// each point fills those slots and writes the block whole.
class point_records {
 public:
  explicit point_records(const kappa_ccd_module& m) {
    block_.add({fixed_position});
    ramp_target_ = block_.add(ramp_start, ramp_target_width, ramp_tail(m));
    const std::string distance = fixed(m.detector_distance, 6, 2);
    const std::string scan_time = fixed(m.time_per_frame * 0.5f, 5, 2);  // an exact halving
    if (m.omega_scans != 0) {
      block_.add({"POS PH=0.000 DX=", distance, " KA=60.000 TH=0.000 OM=158.959"});
      add_file_name("FILENAME ", "K_0001.kcd");
      block_.add({"SCAN ", scan_time, blanks(2), integer(m.frames_per_scan, 4), " REP=1 OM=",
                  fixed(m.frame_width, 4, 2)});
      add_file_name("FILENAME ", "K_drk.kcd");
      block_.add({"SCAN ", scan_time, "   1 REP=1 SC"});
      block_.add({" "});
    } else if (m.phichi_scans != 0) {
      for (const phichi_scan& scan : phichi_scans) {
        block_.add({scan.position_prefix, distance,
                    scan.coupled ? " ka=18.3043 th=0.000 om=174.0893"
                                 : " ka=24.8792 th=0.000 om=171.9320"});
        add_file_name("FILENAME ", scan.file_suffix);
        block_.add({"SCAN ", scan_time,
                    scan.coupled ? " 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854"
                                 : " 1 REP=1 PH=5.000"});
      }
      block_.add({" "});
    }
  }

  void write(float t_current, output_file& f) {
    block_.fill(ramp_target_, fixed(t_current, ramp_target_width, 2));
    const std::string temperature = three_char_temperature(t_current);
    for (record_block::slot s : file_names_) block_.fill(s, temperature);
    f.write_records(block_);
  }

 private:
  // A file name that begins with the whole temperature of the point.
  void add_file_name(std::string_view before, std::string_view suffix) {
    file_names_.push_back(block_.add(before, whole_temperature_width, suffix));
  }

  record_block block_;
  record_block::slot ramp_target_;
  std::vector<record_block::slot> file_names_;
};

}  // namespace

status create_nkcd_cmd(const kappa_ccd_module& m, session& s) {
  output_file& f = s.files.nkcd_cmd;
  RETURN_IF_ERROR(f.open("nkcd.cmd"));
  point_records point(m);
  // A resumed experiment's file, compared, holds only the plan's last points.
  const std::int32_t first =
      s.command_file_points > 0 ? std::max(1, m.n_temperatures - s.command_file_points + 1) : 1;
  for_each_point(m, [&](float t_current) { point.write(t_current, f); }, first);
  f.write_record(fixed_position);
  f.write_record({ramp_start, fixed(m.t_ending, ramp_target_width, 2), ramp_tail(m)});
  // The file stays open, but is written out now: its announcement must not
  // come before a failure to write it.
  RETURN_IF_ERROR(f.flush());
  announce_nkcd_cmd(s);
  return status::ok();
}

void announce_nkcd_cmd(session& s) {
  s.con.write_line(" ");
  s.con.write_line(
      record({"   The  \"nkcd.cmd\" commands file for nkcd program ", has_been(s), " created"}));
}

}  // namespace vtcollect
