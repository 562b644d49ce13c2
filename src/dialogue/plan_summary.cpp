#include "dialogue/plan_summary.h"

#include "experiment/acquisition_plan.h"
#include "text/fields.h"

namespace vtcollect {

void show_acquisition_plan(const kappa_ccd_module& m, session& s) {
  s.con.write_record(" ");
  s.con.write_record(record({"  >>> Number of frames per scan            : ",
                             integer(m.frames_per_scan, 6)}));
  s.con.write_record(record({"  >>> Total number of frames               : ",
                             integer(total_frames(m), 6)}));
  s.con.write_record(" ");
  s.con.write_record(record({"  >>> Total acquisition time (sec.)        : ",
                             fixed(m.acquisition_time, 6, 0)}));
  s.con.write_record(record({"  >>> Total temperature control time (sec.): ",
                             fixed(m.control_time, 6, 0)}));
  const experiment_time t = split_experiment_time(m);
  s.con.write_record(record({"  >>> Total experiment time                : ",
                             integer(t.hours, 6), " h", integer(t.minutes, 6), " mn."}));
  s.con.write_record(" ");
}

}  // namespace vtcollect
