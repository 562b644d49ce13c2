// The automatic data-processing section of manip.kccd: scaling, CIF and
// report for every temperature point.
#include "driver_script/manip_kccd.h"
#include "experiment/point_temperatures.h"
#include "text/fields.h"

namespace vtcollect {
namespace {

void write_point_processing(float t_current, std::string_view space_group, output_file& f) {
  const std::string temperature = short_temperature(t_current);
  f.write_record(" ");
  f.write_record({"echo ' >>> TK: ", fixed(t_current, 6, 2),
                  " K:  process the data .....................  '"});
  f.write_record("rm scale_all.sca");
  f.write_record({"makescalein nogui ", three_char_temperature(t_current), "K_*.x spacegroup=",
                  space_group, " merge scalerestrain=0.001"});
  f.write_record({"mv scale_all.out scale_out_", temperature, "K.out"});
  f.write_record({"cifin nogui scale_all.sca ", "import_", temperature, "K.cif"});
  f.write_record({"nreport ", "nreport_", temperature, "K.html"});
  f.write_record("echo ' '");
}

}  // namespace

// Needs manip.kccd still open from create_manip_kccd. The space group is turned into a shell word
// once, before the loop, because the same word goes into the makescalein command of each point.
status continue_manip_kccd(const kappa_ccd_module& m, session& s) {
  const std::string space_group = space_group_word(m.space_group.trimmed());
  output_file& f = s.files.manip_kccd;
  f.write_records({"echo ' '", "echo ' ... Automatic data processing ...'", "echo ' '"});
  for_each_point(m, [&](float t_current) { write_point_processing(t_current, space_group, f); });
  // The record after the last point is empty: no characters at all.
  f.write_records({"", "echo ' '", "echo ' >>>>> End of automatic procedure '", "echo ' '",
                   "echo ' '", script_separator, "echo ' '", "echo ' '"});
  // Flushed but not closed; the closing is left to close_all at the end of the run.
  return f.flush();
}

}  // namespace vtcollect
