#include "plan_report/plan_report.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "experiment/acquisition_plan.h"
#include "experiment/point_temperatures.h"
#include "text_io/fields.h"
#include "text_io/run_files.h"
#include "text_io/shown_text.h"

namespace vtcollect {
namespace {

double d(float x) { return static_cast<double>(x); }

// A real in as many characters as it needs ("-280.00", "6069600").
std::string number(float x, int decimals) {
  const std::string field = fixed(x, 16, decimals);
  std::string_view v = field;
  v.remove_prefix(v.find_first_not_of(' '));
  if (decimals == 0 && !v.empty() && v.back() == '.') v.remove_suffix(1);
  return std::string(v);
}

std::string count(std::int64_t n) { return std::to_string(n); }

// Whole seconds, rounded: "600 s".
std::string seconds_text(double seconds) {
  return count(static_cast<std::int64_t>(std::floor(seconds + 0.5))) + " s";
}

// `label` padded to the column of the colons, then the value.
std::string labelled(std::string_view label, std::string_view value) {
  std::string line(label);
  if (line.size() < 40) line.resize(40, ' ');
  return line + ": " + std::string(value);
}

bool is_asterisks(std::string_view field) {
  return field.find_first_not_of('*') == std::string::npos;
}

void points_table(const kappa_ccd_module& m, const std::vector<point_times>& points,
                  std::vector<std::string>& out) {
  out.push_back(count(static_cast<std::int64_t>(points.size())) + " temperature points, " +
                number(m.t_initial, 2) + " K to " + number(m.t_final, 2) + " K every " +
                number(m.t_step, 2) + " K, ramps at " + number(m.ramp_speed, 2) + " K/h;");
  out.push_back("each point scans " + count(m.frames_per_scan) + " frames of " +
                number(m.time_per_frame, 2) + " s, " +
                seconds_text(d(m.time_per_frame) * m.frames_per_scan) + " in all.");
  out.push_back("Clock from the start of the experiment (h:mm:ss): the ramps at the chosen");
  out.push_back("speed, from room temperature (293 K) to the first point and between the");
  out.push_back("points, and the scans. The waits for the temperature to settle are left out.");
  out.push_back("");
  out.push_back("  point  temperature  name   scans start   scans end");
  for (const point_times& p : points) {
    std::string name = short_temperature(p.temperature) + "K";
    name.resize(4, ' ');
    const std::string start = clock_text(p.scans_start);
    const std::string end = clock_text(p.scans_end);
    out.push_back(record({integer(p.number, 7), blanks(7), fixed(p.temperature, 6, 2), "  ", name,
                          blanks(14 - static_cast<int>(start.size())), start,
                          blanks(12 - static_cast<int>(end.size())), end}));
  }
  out.push_back("");
  const point_times& last = points.back();
  const std::string final_text = fixed(m.t_final, 6, 2);
  if (fixed(last.temperature, 6, 2) == final_text) {
    out.push_back("The final temperature, " + number(m.t_final, 2) + " K, is the last point.");
  } else {
    out.push_back("The final temperature, " + number(m.t_final, 2) +
                  " K, is not a point: the last is point " + count(last.number) + ", at " +
                  number(last.temperature, 2) + " K.");
  }
}

void times(const kappa_ccd_module& m, const std::vector<point_times>& points,
           std::vector<std::string>& out) {
  auto both = [](double x) { return clock_text(x) + " (" + seconds_text(x) + ")"; };
  out.push_back(labelled("Total acquisition time", both(d(m.acquisition_time))));
  out.push_back(labelled("Total temperature control time", both(d(m.control_time))));
  const double estimate = d(m.acquisition_time) + d(m.control_time);
  const experiment_time printed = split_experiment_time(m);
  out.push_back(labelled("Estimate as printed", count(printed.hours) + " h " +
                                                    count(printed.minutes) + " mn (" +
                                                    clock_text(estimate) + ")"));

  // From the last point, or straight from room temperature without one.
  const double from = points.empty() ? room_temperature : d(points.back().temperature);
  const std::string from_text = points.empty() ? "293" : number(points.back().temperature, 2);
  const double to_ending = ramp_seconds(from, d(m.t_ending), d(m.ramp_speed));
  out.push_back(labelled("Estimate + ramp to the ending " + number(m.t_ending, 2) + " K",
                         clock_text(estimate + to_ending) + " (from " + from_text + " K: " +
                             clock_text(to_ending) + ")"));
  out.push_back(labelled("Ramp from 293 K to the first point",
                         points.empty() ? std::string("no point")
                                        : clock_text(points.front().scans_start) + " (to " +
                                              number(points.front().temperature, 2) + " K)"));
  const double end_of_scans = points.empty() ? 0.0 : points.back().scans_end;
  out.push_back(labelled("From the start to the ending temperature",
                         clock_text(end_of_scans + to_ending)));
}

// Values that the plan summary or the files show as asterisks. The other
// values are held by the dialogue to ranges that fit their fields.
void overflowing_values(const kappa_ccd_module& m, std::vector<std::string>& warnings) {
  const experiment_time t = split_experiment_time(m);
  struct shown {
    std::string_view what;
    std::string field;
    std::string value;
    std::string_view where;
  };
  const shown values[] = {
      {"The total acquisition time", fixed(m.acquisition_time, 6, 0),
       number(m.acquisition_time, 0) + " s", "the summary, manip.kccd"},
      {"The total temperature control time", fixed(m.control_time, 6, 0),
       number(m.control_time, 0) + " s", "the summary, manip.kccd"},
      {"The total number of frames", integer(total_frames(m), 6), count(total_frames(m)),
       "the summary, manip.kccd"},
      {"The hours of the total experiment time", integer(t.hours, 6), count(t.hours),
       "the summary, manip.kccd"},
      {"The temperature step", fixed(m.t_step, 6, 2), number(m.t_step, 2) + " K",
       "manip.kccd, TK_input"},
  };
  for (const shown& v : values) {
    if (!is_asterisks(v.field)) continue;
    warnings.push_back("! " + std::string(v.what) + ", " + v.value + ", shows as " + v.field +
                       " (" + std::string(v.where) + ").");
  }
}

// Points whose whole temperature is that of the point before: their files
// get the same names.
void shared_names(const std::vector<point_times>& points, std::vector<std::string>& warnings) {
  std::size_t shared = 0;
  const point_times* first = nullptr;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (t_whole(points[i].temperature) != t_whole(points[i - 1].temperature)) continue;
    if (shared++ == 0) first = &points[i];
  }
  if (shared == 0) return;
  warnings.push_back("! " + count(static_cast<std::int64_t>(shared)) +
                     (shared == 1 ? " point gets" : " points get") +
                     " the file names of the point before (first: points " +
                     count(first->number - 1) + " and " + count(first->number) + ",");
  warnings.push_back("  both " + short_temperature(first->temperature) +
                     "K): their files would overwrite each other.");
}

void warnings(const kappa_ccd_module& m, const session& s, const std::vector<point_times>& points,
              std::vector<std::string>& out) {
  std::vector<std::string> w;
  if (points.empty()) {
    w.push_back("! No temperature point: the step is 0 (a decimal comma is no decimal point:");
    w.push_back("  0,5 reads as 0). nkcd.cmd would only ramp to the ending temperature.");
  }
  if (m.experiment_label == fixed_text<64>()) {
    w.push_back("! The label was never given (a comma or a slash): the files would carry");
    w.push_back("  its 64 code-0 characters.");
  } else if (s.typed_label_length > m.experiment_label.size()) {
    w.push_back("! The label was cut to 64 characters (typed: " +
                count(static_cast<std::int64_t>(s.typed_label_length)) + ").");
  }
  if (s.typed_space_group_length > m.space_group.size()) {
    w.push_back("! The space group was cut to 16 characters (typed: " +
                count(static_cast<std::int64_t>(s.typed_space_group_length)) + ").");
  }
  overflowing_values(m, w);
  shared_names(points, w);
  if (w.empty()) {
    out.push_back("Warnings: none.");
    return;
  }
  out.push_back("Warnings:");
  for (std::string& line : w) out.push_back("  " + line);
}

void files(const session& s, std::vector<std::string>& out) {
  out.push_back("Files in the current directory:");
  const auto all = s.files.all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string name(output_files::names[i]);
    const existing_file there = look_at(name);
    std::string line = "  " + name + blanks(21 - static_cast<int>(name.size()));
    if (all[i]->opened()) {
      line += "would be written: " + integer(static_cast<std::int64_t>(all[i]->bytes()), 8) +
              " bytes, " + integer(static_cast<std::int64_t>(all[i]->records()), 6) +
              " records, ";
      // Looked at exactly as the run will look at it.
      const target_check check = check_target(name);
      if (check.replaceable()) {
        line += check.kind == target_kind::absent ? "new" : "replacing a file";
      } else if (there.exists && !there.regular) {
        line += "but in the way: something that is not a file";
      } else {
        line += "cannot be replaced: " + refusal_reason(check);
      }
    } else if (!there.exists) {
      continue;
    } else if (!there.regular) {
      line += "stays: something that is not a file";
    } else {
      line += there.first_line.empty()
                  ? "stays as it is; its first line is empty"
                  : "stays as it is; first line: " + shown_text(there.first_line);
    }
    out.push_back(line);
  }
}

}  // namespace

double ramp_seconds(double from, double to, double speed) {
  return std::fabs(to - from) * 3600.0 / speed;
}

std::string clock_text(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "unknown";
  const auto total = static_cast<std::int64_t>(std::floor(seconds + 0.5));
  auto two_digits = [](std::int64_t v) { return std::string(v < 10 ? "0" : "") + count(v); };
  return count(total / 3600) + ":" + two_digits(total / 60 % 60) + ":" + two_digits(total % 60);
}

std::vector<point_times> point_schedule(const kappa_ccd_module& m) {
  std::vector<point_times> points;
  const double scans = d(m.time_per_frame) * m.frames_per_scan;
  double clock = 0.0;
  double previous = room_temperature;
  for_each_point(m, [&](float t) {
    clock += ramp_seconds(previous, d(t), d(m.ramp_speed));
    points.push_back({static_cast<std::int32_t>(points.size() + 1), t, clock, clock + scans});
    clock += scans;
    previous = d(t);
  });
  return points;
}

existing_file look_at(const std::string& name) {
  namespace fs = std::filesystem;
  existing_file e;
  std::error_code error;
  const fs::file_status st = fs::status(name, error);
  if (!fs::exists(st)) return e;
  e.exists = true;
  e.regular = fs::is_regular_file(st);
  if (!e.regular) return e;
  std::ifstream in(name, std::ios::binary);
  char ch = 0;
  // Enough to show; the message cuts it shorter.
  while (e.first_line.size() < 256 && in.get(ch) && ch != '\r' && ch != '\n') e.first_line += ch;
  return e;
}

std::vector<std::string> plan_report(const kappa_ccd_module& m, const session& s) {
  const std::vector<point_times> points = point_schedule(m);
  std::vector<std::string> out = {"--- PLAN (dry run: no file was written) ---", ""};
  if (points.empty()) {
    out.push_back("No temperature point.");
  } else {
    points_table(m, points, out);
  }
  out.push_back("");
  times(m, points, out);
  out.push_back("");
  warnings(m, s, points, out);
  out.push_back("");
  files(s, out);
  out.push_back("");
  return out;
}

void write_plan_report(const kappa_ccd_module& m, session& s) {
  for (const std::string& line : plan_report(m, s)) s.con.write_line(line);
}

}  // namespace vtcollect
