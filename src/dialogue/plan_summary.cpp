#include "dialogue/plan_summary.h"

#include <ctime>
#include <string>

#include "console/answer_rules.h"
#include "experiment/acquisition_plan.h"
#include "experiment/plan_notes.h"
#include "experiment/schedule.h"
#include "text/fields.h"
#include "text/wrapped.h"

namespace vtcollect {
namespace {

// A line of the summary's kind for a guided run: the label in the column of
// the others, then "now + 5 h 6 mn = Wed 16 Dec 19:32".
// Too wide for the screen, the day and time go on a line of their own,
// under the "now".
void end_by_clock(session& s, const std::string& label, double exact_seconds) {
  std::string padded = label;
  if (padded.size() < 37) padded.resize(37, ' ');
  const std::int64_t seconds = clock_seconds(exact_seconds);
  const std::string start = record({"  >>> ", padded, ": "});
  const std::string from_now = "now + " + duration_text(seconds);
  const std::string at = "= " + day_and_time(std::time(nullptr), seconds);
  // A record's first character is its line-start control, not shown.
  if (start.size() - 1 + from_now.size() + 1 + at.size() <= screen_width) {
    s.con.write_record(start + from_now + " " + at);
  } else {
    s.con.write_record(start + from_now);
    s.con.write_record(std::string(start.size(), ' ') + at);
  }
}

}  // namespace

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
  const double start = s.start_temperature;
  const bool guided = policy_of(s.con.how_read()).guide_lines;
  // The estimate leaves out the ramps to the first point and to the ending
  // temperature, which is not asked yet: the clock goes to the last scans.
  const schedule plan = experiment_schedule(m, start);
  if (guided && !plan.points.empty()) {
    end_by_clock(s, "Last scans end, ramps from " + kelvin_text(start),
                 plan.points.back().scans_end);
  }
  s.con.write_record(" ");
  for (const std::string& note : plan_notes(m, plan)) {
    if (guided) {
      // The lines after the first go on under the note's text.
      for (const std::string& line : fitted(" >>> Note: " + note + ".", std::string(11, ' '))) {
        s.con.write_line(line);
      }
    } else {
      s.con.note(note);
    }
  }
}

void show_end_by_clock(const kappa_ccd_module& m, session& s) {
  if (!policy_of(s.con.how_read()).guide_lines) return;
  end_by_clock(s, "Ending temperature reached",
               experiment_schedule(m, s.start_temperature).ending_reached);
}

}  // namespace vtcollect
