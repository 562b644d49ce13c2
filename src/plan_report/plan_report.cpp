#include "plan_report/plan_report.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "experiment/acquisition_plan.h"
#include "experiment/plan_notes.h"
#include "experiment/point_temperatures.h"
#include "experiment/schedule.h"
#include "text/fields.h"
#include "files/run_files.h"
#include "plan_report/plan_picture.h"
#include "text/shown_text.h"
#include "text/wrapped.h"

namespace vtcollect {
namespace {

std::string count(std::int64_t n) { return std::to_string(n); }

// Seconds as a value: "600", or "22.5" when they are not whole.
std::string seconds_value(float seconds) {
  if (std::trunc(seconds) == seconds && std::fabs(seconds) < 1e15f) {
    return count(static_cast<std::int64_t>(seconds));
  }
  return value_text(seconds);
}

// `text` added in lines that fit the screen (see fitted()).
void add_fitted(std::vector<std::string>& out, std::string_view text, std::string_view indent,
                std::size_t together = 0) {
  for (std::string& line : fitted(text, indent, together)) out.push_back(std::move(line));
}

// `label` padded to the column of the colons, then the value, which goes
// on under its start when it is too long.
void add_labelled(std::vector<std::string>& out, std::string_view label, std::string_view value) {
  std::string line(label);
  if (line.size() < 40) line.resize(40, ' ');
  line += ": ";
  const std::string indent(line.size(), ' ');
  add_fitted(out, line + std::string(value), indent);
}

// Where the clock starts: "room temperature (293 K)", or the temperature
// given for the start.
std::string start_words(const schedule& plan) {
  const std::string kelvin = kelvin_text(plan.start_temperature);
  return plan.start_temperature == room_temperature ? "room temperature (" + kelvin + ")"
                                                    : "the start (" + kelvin + ")";
}

bool is_asterisks(std::string_view field) {
  return field.find_first_not_of('*') == std::string::npos;
}

void points_table(const kappa_ccd_module& m, const schedule& plan, std::vector<std::string>& out) {
  const std::vector<point_times>& points = plan.points;
  add_fitted(out,
             count(static_cast<std::int64_t>(points.size())) +
                 (points.size() == 1 ? " temperature point, " : " temperature points, ") +
                 value_text(m.t_initial) + " K to " + value_text(m.t_final) + " K every " +
                 value_text(m.t_step) + " K, ramps at " + value_text(m.ramp_speed) + " K/h;",
             "  ");
  out.push_back("each point scans " + count(m.frames_per_scan) + " frames of " +
                value_text(m.time_per_frame) + " s, " +
                seconds_value(m.time_per_frame * static_cast<float>(m.frames_per_scan)) +
                " s in all.");
  out.push_back("Clock from the start of the experiment (h:mm:ss, the seconds begun): the");
  out.push_back("ramps at the chosen speed, from " + start_words(plan) + " to the first point,");
  out.push_back("between the points and to the ending temperature, and the frames. Left out:");
  out.push_back("the waits for the temperature to settle, the dark frames, the detector");
  out.push_back("readouts and the moves of the goniometer and the detector.");
  out.push_back("");
  out.push_back("  point  temperature  name   scans start   scans end");
  for (const point_times& p : points) {
    std::string name = short_temperature(p.temperature) + "K";
    name.resize(4, ' ');
    const std::string start = clock_text(clock_seconds(p.scans_start));
    const std::string end = clock_text(clock_seconds(p.scans_end));
    out.push_back(record({integer(p.number, 7), blanks(7), fixed(p.temperature, 6, 2), "  ", name,
                          blanks(14 - static_cast<int>(start.size())), start,
                          blanks(12 - static_cast<int>(end.size())), end}));
  }
  // When it is none, the notes of the warnings say so.
  if (final_temperature_is_a_point(m)) {
    out.push_back("");
    out.push_back("The final temperature, " + value_text(m.t_final) + " K, is the last point.");
  }
}

}  // namespace

// Every time is cut once from the exact clock and every duration shown is
// the difference of two shown times, so the sums shown add up.
std::vector<labelled_value> plan_times(const kappa_ccd_module& m, const schedule& plan,
                                       std::time_t now) {
  std::vector<labelled_value> out;
  const estimate_clock estimate = shown_estimate(m);
  // The clock, then the exact seconds that the summary rounds.
  auto both = [](std::int64_t clock, float exact) {
    return clock_text(clock) + " (" + seconds_value(exact) + " s)";
  };
  out.push_back({"Total acquisition time", both(estimate.acquisition, m.acquisition_time)});
  out.push_back({"Total temperature control time", both(estimate.control, m.control_time)});
  const experiment_time printed = split_experiment_time(m);
  out.push_back({"Estimate as printed", count(printed.hours) + " h " + count(printed.minutes) +
                                            " mn (" + clock_text(estimate.estimate) + ")"});

  // From the last point, or straight from room temperature without one.
  const std::vector<point_times>& points = plan.points;
  const std::int64_t last_end = points.empty() ? 0 : clock_seconds(points.back().scans_end);
  const std::int64_t ending = clock_seconds(plan.ending_reached);
  const std::int64_t to_ending = ending - last_end;
  const std::string from_text = points.empty() ? kelvin_text(plan.start_temperature)
                                               : value_text(points.back().temperature) + " K";
  out.push_back({"Estimate + ramp to the ending " + value_text(m.t_ending) + " K",
                 clock_text(estimate.estimate + to_ending) + " (from " + from_text + ": " +
                     clock_text(to_ending) + ")"});
  out.push_back({"Ramp from " + kelvin_text(plan.start_temperature) + " to the first point",
                 points.empty() ? std::string("no point")
                                : clock_text(clock_seconds(points.front().scans_start)) + " (to " +
                                      value_text(points.front().temperature) + " K)"});
  out.push_back({"From the start to the ending temperature", clock_text(ending)});
  out.push_back({"Started now, it would end", day_and_time(now, ending)});
  return out;
}

namespace {

void times(const kappa_ccd_module& m, const schedule& plan, std::vector<std::string>& out) {
  for (const labelled_value& row : plan_times(m, plan, std::time(nullptr))) {
    add_labelled(out, row.label, row.value);
  }
}

// The choices of the second half of the dialogue, as the script carries
// them out.
void options(const kappa_ccd_module& m, std::vector<std::string>& out) {
  const bool phichi = m.omega_scans == 0;
  std::string shutdown = "no";
  if (m.shutdown_temperature != 0) {
    shutdown = m.execute_scans != 0 ? "yes, after the scans"
                                    : "no: it would follow the scans, which are not executed";
  }
  add_labelled(out, "Temperature controller shut down", shutdown);
  add_labelled(out, "Scans executed by the script",
               m.execute_scans != 0 ? "yes" : "no: the script leaves them out");
  std::string cells = "none";
  if (m.index_cells != 0) {
    cells = phichi ? "with phichi, at every point (phi/chi scans)"
                   : (m.cell_method == 2 ? "with ROTINDEX, at every point"
                                         : "with DENZOINDEX, at every point");
  }
  add_labelled(out, "Cell determination", cells);
  std::string processing = "no";
  if (phichi) {
    processing = "not asked for phi/chi scans";
  } else if (m.continue_process != 0) {
    processing = "yes, in space group " + shown_text(m.space_group.trimmed());
  }
  add_labelled(out, "Automatic processing", processing);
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
       seconds_value(m.acquisition_time) + " s", "the summary, manip.kccd"},
      {"The total temperature control time", fixed(m.control_time, 6, 0),
       seconds_value(m.control_time) + " s", "the summary, manip.kccd"},
      {"The total number of frames", integer(total_frames(m), 6), count(total_frames(m)),
       "the summary, manip.kccd"},
      {"The hours of the total experiment time", integer(t.hours, 6), count(t.hours),
       "the summary, manip.kccd"},
      {"The temperature step", fixed(m.t_step, 6, 2), value_text(m.t_step) + " K",
       "manip.kccd, TK_input"},
  };
  for (const shown& v : values) {
    if (!is_asterisks(v.field)) continue;
    warnings.push_back("! " + std::string(v.what) + ", " + v.value + ", shows as " + v.field +
                       " (" + std::string(v.where) + ").");
  }
}

// Points that share their file names with the point before: the first
// group named, and how many points there are in all.
void shared_names_warning(const kappa_ccd_module& m, std::vector<std::string>& warnings) {
  const std::vector<shared_names> groups = points_sharing_names(m);
  if (groups.empty()) return;
  std::size_t shared = 0;
  for (const shared_names& g : groups) shared += g.points.size() - 1;
  const shared_names& first = groups.front();
  warnings.push_back("! " + count(static_cast<std::int64_t>(shared)) +
                     (shared == 1 ? " point gets" : " points get") +
                     " the file names of the point before (first: points " +
                     count(first.points[0].number) + " and " + count(first.points[1].number) +
                     ", both " + first.name + "): their files would overwrite each other.");
}

// A note in lines of at most 76 characters (78 in the section), the first
// after "Note:", the others indented; a unit stays with its number.
void note_lines(const std::string& note, std::vector<std::string>& lines) {
  std::string text = note + ".";
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    const std::string unit = word.substr(0, word.find_first_of(",."));
    if (!words.empty() && (unit == "K" || unit == "h" || unit == "mn")) {
      words.back() += " " + word;
    } else {
      words.push_back(word);
    }
    at = end + 1;
  }
  std::string line = "Note:";
  for (const std::string& word : words) {
    if (line.size() + 1 + word.size() > 76 && line != "Note:") {
      lines.push_back(line);
      line = " ";
    }
    line += " " + word;
  }
  lines.push_back(line);
}

// Lists that this plan does not write but an earlier run left: the
// result-extraction programs would read them beside this run's files.
void lists_left(const session& s, std::vector<std::string>& warnings) {
  const auto all = s.files.all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i]->opened()) continue;
    const std::string name(output_files::names[i]);
    const existing_file there = look_at(name);
    if (!there.exists || !there.regular) continue;
    warnings.push_back("! " + name + " is left from an earlier run: this plan does not write it,");
    warnings.push_back("  so it would not list the files of this run.");
  }
}

}  // namespace

std::vector<std::string> plan_warnings(const kappa_ccd_module& m, const session& s,
                                       const schedule& plan) {
  std::vector<std::string> w;
  if (plan.points.empty()) {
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
  shared_names_warning(m, w);
  lists_left(s, w);
  for (const std::string& note : plan_notes(m, plan.start_temperature)) note_lines(note, w);
  return w;
}

namespace {

void warnings(const kappa_ccd_module& m, const session& s, const schedule& plan,
              std::vector<std::string>& out) {
  const std::vector<std::string> w = plan_warnings(m, s, plan);
  if (w.empty()) {
    // "none" only when the report names no warning at all.
    out.push_back(s.con.slips().empty()
                      ? "Warnings: none."
                      : "Warnings: only the answers taken otherwise than typed, below.");
    return;
  }
  out.push_back("Warnings:");
  // A warning too long goes on under its text, after the "! ".
  for (const std::string& line : w) add_fitted(out, "  " + line, "    ");
}

// The answers a plain reading took otherwise than typed ("yes" taken as no,
// a label cut at its first blank, a menu answer taken as 1), as standard
// error names them; nothing when there is none.
void slips(const session& s, std::vector<std::string>& out) {
  if (s.con.slips().empty()) return;
  out.push_back("Answers taken otherwise than typed:");
  const std::vector<std::string>& all = s.con.slips();
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::string line = "  ! " + all[i] + ".";
    line[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[4])));
    // The answer stays on the line of the question it answers.
    const std::size_t answer_end = s.con.slip_answer_ends()[i];
    add_fitted(out, line, "    ", answer_end == 0 ? 0 : 4 + answer_end);
  }
  out.push_back("");
}

void files(const session& s, std::vector<std::string>& out) {
  out.push_back("Files in the current directory:");
  const auto all = s.files.all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string name(output_files::names[i]);
    const existing_file there = look_at(name);
    const std::string column = "  " + name + blanks(21 - static_cast<int>(name.size()));
    // What the run would write, then what becomes of the file.
    std::string written;
    std::string state;
    if (all[i]->opened()) {
      written = "would be written: " + integer(static_cast<std::int64_t>(all[i]->bytes()), 8) +
                " bytes, " + integer(static_cast<std::int64_t>(all[i]->records()), 6) +
                " records,";
      // Looked at exactly as the run will look at it.
      const target_check check = check_target(name);
      if (check.replaceable()) {
        state = check.kind == target_kind::absent ? "new" : "replacing a file";
      } else if (there.exists && !there.regular) {
        state = "but in the way: something that is not a file";
      } else {
        state = "cannot be replaced: " + refusal_reason(check);
      }
    } else if (!there.exists) {
      continue;
    } else if (!there.regular) {
      state = "stays: something that is not a file";
    } else {
      state = there.first_line.empty()
                  ? "stays as it is; its first line is empty"
                  : "stays as it is; first line: " + shown_text(there.first_line);
    }
    // Too wide for one line, what becomes of the file goes on under the
    // column of the names' right, whole where it fits.
    const std::string under(column.size(), ' ');
    if (written.empty()) {
      add_fitted(out, column + state, under);
    } else if (column.size() + written.size() + 1 + state.size() <= screen_width) {
      out.push_back(column + written + " " + state);
    } else {
      out.push_back(column + written);
      add_fitted(out, under + state, under);
    }
  }
}

}  // namespace

std::string clock_text(std::int64_t seconds) {
  if (seconds < 0) return "unknown";
  auto two_digits = [](std::int64_t v) { return std::string(v < 10 ? "0" : "") + count(v); };
  return count(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" +
         two_digits(seconds % 60);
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
  const schedule plan = experiment_schedule(m, s.start_temperature);
  std::vector<std::string> out = {"--- PLAN (dry run: no file was written) ---", ""};
  if (plan.points.empty()) {
    out.push_back("No temperature point.");
  } else {
    points_table(m, plan, out);
  }
  out.push_back("");
  times(m, plan, out);
  out.push_back("");
  if (const std::vector<std::string> picture = plan_picture(plan, m.t_ending); !picture.empty()) {
    out.insert(out.end(), picture.begin(), picture.end());
    out.push_back("");
  }
  options(m, out);
  out.push_back("");
  warnings(m, s, plan, out);
  out.push_back("");
  slips(s, out);
  files(s, out);
  out.push_back("");
  return out;
}

void write_plan_report(const kappa_ccd_module& m, session& s) {
  for (const std::string& line : plan_report(m, s)) s.con.write_line(line);
}

}  // namespace vtcollect
