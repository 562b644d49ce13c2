#include "resume/resume.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <ctime>
#include <new>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "answers/answers_check.h"
#include "answers/answers_from.h"
#include "answers/repeated_answers.h"
#include "command_file/command_file_points.h"
#include "command_file/nkcd_cmd.h"
#include "companion_files/input_file_reader.h"
#include "console/console.h"
#include "platform/file_system.h"
#include "session/session.h"
#include "experiment/acquisition_plan.h"
#include "experiment/plan_notes.h"
#include "plan_sheet/plan_sheet.h"
#include "experiment/point_temperatures.h"
#include "experiment/schedule.h"
#include "run/run_sequence.h"
#include "text/fields.h"
#include "text/shown_text.h"
#include "text/wrapped.h"

namespace vtcollect {
namespace {

constexpr std::string_view said = "vtcollect: --resume-at: ";
const std::string record_name = "TK_input";

status refused(const std::string& why) {
  return status::error(exit_status::resume_refused,
                       {std::string(said) + why + " Nothing was written."});
}

// The experiment as the answers describe it: the dialogue and every writer
// on them in memory, as a plain run reads them, showing and writing nothing.
struct experiment {
  bool ended_normally = false;
  kappa_ccd_module m;
  std::vector<given_answer> given;
};

experiment run_answers(const std::vector<std::string>& lines) {
  memory_run r(lines);
  experiment e;
  e.ended_normally = r.run(e.m).is_ok();
  e.given = r.s().given;
  return e;
}

// The temperature of each point, from 1.
std::vector<float> point_temperatures(const kappa_ccd_module& m) {
  std::vector<float> t;
  for_each_point(m, [&t](float x) { t.push_back(x); });
  return t;
}

// A field without its blanks.
std::string trimmed(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(field.substr(first, field.find_last_not_of(' ') - first + 1));
}

// A file read under the lock, and what it was when read: a file that is no
// longer the same when the commit comes stops the resume.
struct read_file {
  std::string bytes;
  file_facts facts;
};

bool same_file(const file_facts& a, const file_facts& b) {
  return a.present == b.present && a.kind == b.kind && a.identity == b.identity;
}

// The folder as the resume reads it, under the lock.
struct folder {
  read_file record;
  input_file_reading reading;
  read_file command;  // nkcd.cmd, its lines ended by CR LF
  std::vector<file_beside> others;  // the script and the lists
  std::vector<std::string> not_read;  // why a file beside was not read
};

// Why a file beside the record is not compared, in the resume's voice; of
// the absent ones, only the script, which cross-checks every answer.
std::vector<std::string> not_compared(const std::vector<file_not_read>& files) {
  std::vector<std::string> lines;
  for (const file_not_read& f : files) {
    if (f.what != file_reading::outcome::absent) {
      lines.push_back(std::string(said) + f.shown + " is not compared: " + f.reason + ".");
    } else if (f.name == "manip.kccd") {
      lines.push_back(std::string(said) +
                      "no manip.kccd beside TK_input: the script of the experiment cannot "
                      "cross-check its answers.");
    }
  }
  return lines;
}

status read_folder(folder& f) {
  std::string reason;
  f.record.facts = facts_of(record_name);
  if (!read_record_bytes(record_name, f.record.bytes, reason)) {
    return refused("cannot read TK_input here: " + reason +
                   ". Run it in the folder of the experiment, which holds its TK_input.");
  }
  f.reading = read_input_file(f.record.bytes);
  if (!f.reading.ok()) {
    return refused("TK_input is not an answer record as a run writes it: record " +
                   std::to_string(f.reading.fault_record) + " " + f.reading.problem + ".");
  }
  f.command.facts = facts_of("nkcd.cmd");
  files_found found = read_files_beside(record_name);
  std::vector<file_beside>& files = found.read;
  f.not_read = not_compared(found.not_read);
  const auto command = std::find_if(files.begin(), files.end(),
                                    [](const file_beside& b) { return b.name == "nkcd.cmd"; });
  if (command == files.end()) {
    return refused("no nkcd.cmd that can be read beside TK_input: this folder holds no command "
                   "file of the experiment.");
  }
  if (!same_file(facts_of(record_name), f.record.facts) ||
      !same_file(facts_of("nkcd.cmd"), f.command.facts)) {
    return refused("TK_input or nkcd.cmd was replaced while the resume read them.");
  }
  // Lines ended by LF alone (carried in ASCII mode) are read as CR LF.
  f.command.bytes = command->bytes;
  if (f.command.bytes.find('\r') == std::string::npos) {
    std::string with_cr;
    for (const char ch : f.command.bytes) {
      if (ch == '\n') with_cr += '\r';
      with_cr += ch;
    }
    f.command.bytes = std::move(with_cr);
  }
  for (file_beside& b : files) {
    if (b.name != "nkcd.cmd") f.others.push_back(std::move(b));
  }
  return status::ok();
}

// The answers of TK_input with what the files beside it prove, and what the
// cross-check names: the command file decides the plan; the script and the
// lists cross-check it, and each that disagrees is named.
struct proven_answers {
  repeated_answers answers;
  std::vector<std::string> named;
};

proven_answers prove_answers(const folder& f, const file_beside& command) {
  constexpr check_voice voice{.prefix = said, .answers = "the answers of TK_input",
                              .printed = false};
  const recorded_answers& recorded = f.reading.answers;
  const repeated_answers repeated = repeat_answers(recorded);
  std::vector<file_beside> all = f.others;
  all.push_back(command);
  checked_answers every = check_files_beside(recorded, repeated, all, "'TK_input'", voice);
  if (every.agree) return {std::move(every.answers), {}};
  // The answers of one part of the files, and the rest checked against them.
  auto part_against_rest = [&](const std::vector<file_beside>& part,
                               const std::vector<file_beside>& rest)
      -> std::optional<proven_answers> {
    const checked_answers found = check_files_beside(recorded, repeated, part, "'TK_input'", voice);
    if (!found.agree) return std::nullopt;
    checked_answers cross = check_files_beside(recorded, found.answers, rest, "'TK_input'", voice);
    if (cross.agree) return proven_answers{std::move(cross.answers), {}};
    return proven_answers{found.answers, std::move(cross.said)};
  };
  // The command file first; else the script and the lists, and the command
  // file named.
  if (auto p = part_against_rest({command}, f.others)) return std::move(*p);
  if (auto p = part_against_rest(f.others, {command})) return std::move(*p);
  return {std::move(every.answers), std::move(every.said)};
}

// Where the command file's points stand in the plan of the answers: the
// numbers of its first and last points, and whether the answers give its
// temperatures exactly or only within what TK_input rounds.
struct numbering {
  std::int32_t first = 0;  // 0: the two describe different experiments
  std::int32_t last = 0;
  bool exact = true;
  std::string why;  // when they differ
};

std::string point_text(const command_point& c) {
  return "the point of nkcd.cmd at its record " + std::to_string(c.record) + " ramps to " +
         trimmed(c.target) + " K with frames " + trimmed(c.frames.front()) + "K_*.kcd";
}

// The file's points as the plan's last ones, every temperature and frame
// name as the answers write them.
numbering exactly(const command_file_points& found, const std::vector<float>& t) {
  const auto n = static_cast<std::int32_t>(t.size());
  const auto p = static_cast<std::int32_t>(found.points.size());
  if (p > n) {
    return {.why = "nkcd.cmd holds " + std::to_string(p) + " points, the plan of TK_input " +
                   std::to_string(n) + "."};
  }
  const std::int32_t first = n - p + 1;
  for (std::int32_t i = 0; i < p; ++i) {
    const command_point& c = found.points[static_cast<std::size_t>(i)];
    const float x = t[static_cast<std::size_t>(first - 1 + i)];
    const std::string frames = three_char_temperature(x);
    const bool frames_agree = std::all_of(c.frames.begin(), c.frames.end(),
                                          [&frames](const std::string& a) { return a == frames; });
    if (c.target == fixed(x, ramp_target_width, 2) && frames_agree) continue;
    return {.why = point_text(c) + "; point " + std::to_string(first + i) +
                   " of the plan of TK_input is at " + trimmed(fixed(x, ramp_target_width, 2)) +
                   " K with frames " + std::to_string(t_whole(x)) + "K_*.kcd."};
  }
  numbering found_at;
  found_at.first = first;
  found_at.last = n;
  return found_at;
}

// When the answers that TK_input keeps do not give the file's temperatures
// exactly (values with a third decimal that it rounded and the files beside
// it do not prove): the file's points numbered from the record's series,
// each a temperature and frames that the series can have within that
// rounding, before its final temperature.
numbering nearly(const command_file_points& found, const kappa_ccd_module& m) {
  // Half a hundredth, each way, on every value the record rounds, and on
  // the file's own field; a little more for single precision.
  constexpr double d = 0.0051;
  const double initial = m.t_initial;
  const double step = m.t_step;
  const double final = m.t_final;
  auto target_of = [](const command_point& c) { return std::strtod(c.target.c_str(), nullptr); };
  const double first_target = target_of(found.points.front());
  const double index = step == 0 ? 0 : std::round((first_target - initial) / step);
  if (!(index >= 0 && index < max_temperature_points)) {
    numbering none;
    none.why = point_text(found.points.front()) + ", which is no point of the series of TK_input.";
    return none;
  }
  const auto first = static_cast<std::int32_t>(index) + 1;
  const bool rising = step >= 0;
  for (std::size_t i = 0; i < found.points.size(); ++i) {
    const command_point& c = found.points[i];
    const double k = index + static_cast<double>(i);
    // The point's temperature over every value within the rounding.
    const double low = std::min(initial - d + k * (step - d), initial - d + k * (step + d));
    const double high = std::max(initial + d + k * (step - d), initial + d + k * (step + d));
    const double t = target_of(c);
    const double whole = std::strtod(c.frames.front().c_str(), nullptr);
    const bool in_series = rising ? low <= final + d : high >= final - d;
    if (t >= low - d && t <= high + d && whole >= std::floor(low) && whole <= std::floor(high) &&
        in_series) {
      continue;
    }
    numbering none;
    none.why = point_text(c) + "; point " + std::to_string(first + static_cast<std::int32_t>(i)) +
               " of the series of TK_input is at " + kelvin_text(initial + k * step) +
               (in_series ? "." : ", beyond its final temperature.");
    return none;
  }
  numbering found_at;
  found_at.first = first;
  found_at.last = first + static_cast<std::int32_t>(found.points.size()) - 1;
  found_at.exact = false;
  return found_at;
}

// The whole temperature that a point's frames carry.
long frames_temperature(const command_point& c) {
  return std::strtol(c.frames.front().c_str(), nullptr, 10);
}

// K as the operator gives it: a point number, or a whole temperature with
// its unit (K or k) as the frames carry it, the first of the command file's
// points named so.
std::optional<std::int32_t> point_of(std::string_view text, const command_file_points& found,
                                     const numbering& at, bool& kelvin) {
  kelvin = text.ends_with('K') || text.ends_with('k');
  if (kelvin) text.remove_suffix(1);
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!kelvin) {
    if (value < at.first || value > at.last) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  for (std::size_t i = 0; i < found.points.size(); ++i) {
    if (frames_temperature(found.points[i]) == value) {
      return at.first + static_cast<std::int32_t>(i);
    }
  }
  return std::nullopt;
}

// What K may be, said when it is not one: the command file's points, and for
// a temperature those nearest to it.
std::string accepted_points(const command_file_points& found, const numbering& at, bool kelvin,
                            std::string_view given) {
  std::string text = "accepted: a point of nkcd.cmd, " + std::to_string(at.first) +
                     (at.first == at.last ? "" : " to " + std::to_string(at.last)) +
                     ", or the whole temperature of one with its K";
  if (!kelvin) return text + ".";
  long value = 0;
  given.remove_suffix(1);
  std::from_chars(given.data(), given.data() + given.size(), value);
  // The points just below and just above, by their frames' temperatures.
  std::optional<std::size_t> below, above;
  for (std::size_t i = 0; i < found.points.size(); ++i) {
    const long w = frames_temperature(found.points[i]);
    if (w < value && (!below || w > frames_temperature(found.points[*below]))) below = i;
    if (w > value && (!above || w < frames_temperature(found.points[*above]))) above = i;
  }
  auto named = [&](std::size_t i) {
    return std::to_string(frames_temperature(found.points[i])) + "K (point " +
           std::to_string(at.first + static_cast<std::int32_t>(i)) + ")";
  };
  if (below && above) return text + "; the nearest are " + named(*below) + " and " + named(*above) + ".";
  return text + "; the nearest is " + named(below ? *below : *above) + ".";
}

// What remains from point K, from the plan's own clock: the ramp from the
// cryostat's temperature to point K, then the points from K on as the full
// plan times them. Exact seconds.
struct remaining_times {
  double acquisition = 0;
  double scans_end = 0;  // of the last point
  double ended = 0;      // the ending temperature reached
};
remaining_times times_from(const kappa_ccd_module& m, std::int32_t first, double start) {
  const schedule plan = experiment_schedule(m, start);
  const point_times& from = plan.points[static_cast<std::size_t>(first - 1)];
  remaining_times r;
  for (std::size_t k = static_cast<std::size_t>(first - 1); k < plan.points.size(); ++k) {
    r.acquisition += plan.points[k].scans_end - plan.points[k].scans_start;
  }
  const double to_first = ramp_seconds(start, from.temperature, m.ramp_speed);
  r.scans_end = to_first + (plan.points.back().scans_end - from.scans_start);
  r.ended = to_first + (plan.ending_reached - from.scans_start);
  return r;
}

// The sheet of what remains, with the figures of the plan shown before it.
sheet_content resume_sheet(const experiment& e, std::int32_t first, std::int32_t last, double start,
                           const std::vector<std::string>& named, std::int64_t tail_bytes,
                           bool dry_run, std::time_t made) {
  const kappa_ccd_module& m = e.m;
  sheet_content c;
  c.heading = "Resumed at point " + std::to_string(first) +
              (dry_run ? " (dry run: no file was written)" : "");
  c.label = std::string(m.experiment_label.trimmed());
  c.ending = m.t_ending;
  c.frames_per_scan = m.frames_per_scan;
  c.plan = remaining_schedule(m, start, first);
  c.points_in_plan = last;
  const remaining_times r = times_from(m, first, start);
  const std::int32_t points = last - first + 1;
  c.totals = {
      {"Points remaining", std::to_string(points) + " (points " + std::to_string(first) + " to " +
                               std::to_string(last) + ")"},
      {"Frames", std::to_string(static_cast<std::int64_t>(points) * m.frames_per_scan)},
      {"Acquisition time", clock_text(clock_seconds(r.acquisition)) + " (" +
                               duration_text(clock_seconds(r.acquisition)) + ")"},
      {"Start temperature", kelvin_text(start)},
      {"The scans of the last point end", clock_text(clock_seconds(r.scans_end))},
      {"From the start to the ending " + value_text(m.t_ending) + " K",
       clock_text(clock_seconds(r.ended))},
      {"Started now, it would end", day_and_time(made, clock_seconds(r.ended))}};
  c.warnings = named;
  for (const std::string& note : plan_notes(m, start)) c.warnings.push_back("Note: " + note + ".");
  c.answers = answer_lines(e.given);
  c.files.push_back({"nkcd.cmd", tail_bytes,
                     std::string(dry_run ? "would be written" : "written") + " from point " +
                         std::to_string(first)});
  for (const std::string_view name : run_file_names) {
    if (name != "nkcd.cmd") c.files.push_back({std::string(name), -1, "stays as it is"});
  }
  c.made = made;
  return c;
}

// The plan of the points that remain, for the operator.
std::vector<std::string> remaining_plan(const kappa_ccd_module& m, const command_file_points& found,
                                        const numbering& at, std::int32_t first, double start,
                                        const std::string& start_source, bool dry_run) {
  const std::int32_t n = at.last;
  std::vector<std::string> out;
  out.push_back("--- RESUMING AT POINT " + std::to_string(first) + " OF " + std::to_string(n) +
                " ---");
  // A long label goes under its heading, so the line keeps to 79 columns.
  const std::string label = shown_text(m.experiment_label.trimmed());
  if (label.size() + 18 <= 79) {
    out.push_back("Experiment label: " + label);
  } else {
    out.push_back("Experiment label:");
    out.push_back("  " + label);
  }
  out.push_back("");
  out.push_back("  point  temperature  frames");
  // As the command file holds them.
  for (std::int32_t k = first; k <= n; ++k) {
    const command_point& c = found.points[static_cast<std::size_t>(k - at.first)];
    out.push_back(integer(k, 7) + "    " + c.target + " K   " +
                  std::to_string(frames_temperature(c)) + "K_*.kcd");
  }
  out.push_back("");
  const std::int32_t points = n - first + 1;
  const std::int64_t frames = static_cast<std::int64_t>(points) * m.frames_per_scan;
  // From the plan's own clock: the ramp from the cryostat's temperature to
  // point K, then the points from K on as the full plan times them.
  const remaining_times r = times_from(m, first, start);
  const double acquisition = r.acquisition;
  out.push_back("Points remaining: " + std::to_string(points) + "; frames: " +
                std::to_string(frames) + "; acquisition time: " +
                duration_text(clock_seconds(acquisition)) + ".");
  const double scans_end = r.scans_end;
  const double ended = r.ended;
  for (const std::string& line :
       wrapped("The cryostat is taken to be at " + kelvin_text(start) + " (" + start_source +
               "): the scans of the last point end " + duration_text(clock_seconds(scans_end)) +
               " after the start (" + day_and_time(std::time(nullptr), clock_seconds(scans_end)) +
               "), the ending temperature is reached after " +
               duration_text(clock_seconds(ended)) + ".")) {
    out.push_back(line);
  }
  out.push_back(std::string("nkcd.cmd ") + (dry_run ? "would be" : "will be") +
                " written from the first record of point " + std::to_string(first) + ";");
  out.push_back("manip.kccd, the lists and TK_input stay as they are.");
  return out;
}

// At a terminal: whether the operator writes nkcd.cmd from point K. Only y,
// Y, n and N are answers; another is said and asked again.
bool confirmed(std::istream& in, std::ostream& out, std::int32_t first) {
  for (;;) {
    out << "Write nkcd.cmd from point " << first << "? (y/n) " << std::flush;
    std::string answer;
    if (!std::getline(in, answer)) {
      out << "\r\n";  // at the end of the input (Ctrl-D) nothing ended the line
      return false;
    }
    if (answer.ends_with('\r')) answer.pop_back();
    if (answer == "y" || answer == "Y") return true;
    if (answer == "n" || answer == "N") return false;
    out << " ! \"" << shown_text(answer) << "\" is not one of the answers; accepted: y, Y, n or N."
        << "\r\n";
  }
}

// The records of the command file from point K's first record on, written
// as nkcd.cmd, in the run's transaction: the file read must still be there,
// unchanged, when it is replaced.
status write_tail(session& s, const folder& f, std::string_view tail) {
  if (!same_file(facts_of("nkcd.cmd"), f.command.facts) ||
      !same_file(facts_of(record_name), f.record.facts)) {
    return refused("nkcd.cmd or TK_input was replaced while the resume waited for its answer.");
  }
  output_file& out = s.files.nkcd_cmd;
  RETURN_IF_ERROR(out.open("nkcd.cmd"));
  while (!tail.empty()) {
    const std::size_t end = tail.find("\r\n");
    if (end == std::string_view::npos) {
      out.write_record(tail);  // a last record without its line end gets one
      break;
    }
    out.write_record(tail.substr(0, end));
    tail.remove_prefix(end + 2);
  }
  // Written out now: its announcement must not come before a failure.
  RETURN_IF_ERROR(out.flush());
  announce_nkcd_cmd(s);
  return status::ok();
}

// Every mode that changes the folder: the lock, then a cut-off commit
// settled, before anything is read, judged or asked.
status claim_and_settle(session& s, bool dry_run) {
  if (!dry_run) RETURN_IF_ERROR(s.files.run.claim_directory());
  std::vector<std::string> told;
  const status settled = s.files.run.settle_cut_off_commit(!dry_run, told);
  s.con.tell(told);
  RETURN_IF_ERROR(settled);
  s.con.tell(s.files.run.tell_leftovers(!dry_run));
  return status::ok();
}

// What the folder gives a resume at point K: the command file's points, the
// answers the files prove, the plan they number and time, and K.
struct judged {
  command_file_points found;
  proven_answers proven;
  experiment e;
  numbering at;
  std::int32_t first = 0;
};

status judge(const folder& f, const std::string& given, judged& j) {
  j.found = find_points(f.command.bytes);
  if (j.found.points.empty() || !j.found.ended) {
    return refused(std::string("the points of nkcd.cmd cannot be found: ") +
                   (j.found.points.empty()
                        ? "it holds no fixed position and cryostat ramp followed by frames"
                        : "it does not end with the fixed position and the ramp to the ending "
                          "temperature") +
                   ".");
  }
  const file_beside command{"nkcd.cmd", "'nkcd.cmd'", f.command.bytes};
  j.proven = prove_answers(f, command);
  j.e = run_answers(j.proven.answers.lines);
  j.at = exactly(j.found, point_temperatures(j.e.m));
  if (j.at.first == 0 && j.e.ended_normally) {
    j.at = nearly(j.found, j.e.m);
    // The clock of the points the command file holds.
    if (j.at.first != 0) j.e.m.n_temperatures = j.at.last;
  }
  if (j.at.first == 0) {
    return refused("nkcd.cmd and TK_input describe different experiments: " + j.at.why);
  }
  bool kelvin = false;
  const std::optional<std::int32_t> first = point_of(given, j.found, j.at, kelvin);
  if (!first) {
    return refused("\"" + shown_text(given) + "\" is no point of the command file nkcd.cmd; " +
                   accepted_points(j.found, j.at, kelvin, given));
  }
  j.first = *first;
  return status::ok();
}

// nkcd.cmd from point K written, closed and committed, or nothing.
status commit_tail(session& s, const folder& f, std::string_view tail) {
  status result = write_tail(s, f, tail);
  std::vector<status> later;
  const status closing = s.files.close_all(later);
  if (result.is_ok()) result = closing;
  if (!result.is_ok()) {
    s.files.run.abandon();
    return result;
  }
  const commit_outcome commit = s.files.run.commit();
  s.con.end_line();
  s.con.tell(s.files.run.notes());
  if (!commit.failures.empty()) return commit.failures.front();
  return status::ok();
}

status resume(const std::string& given, bool start_told, std::istream& in, std::ostream& out,
              session& s, run_mode mode) {
  RETURN_IF_ERROR(claim_and_settle(s, mode.dry_run));
  folder f;
  RETURN_IF_ERROR(read_folder(f));
  s.con.tell(f.not_read);
  judged j;
  RETURN_IF_ERROR(judge(f, given, j));
  const std::int32_t first = j.first;
  // What disagrees is the operator's to know; it stops nothing.
  s.con.tell(j.proven.named);
  // Where the cryostat is: as told, or at the point before K.
  const double start = start_told || first == 1
                           ? mode.start_temperature
                           : point_temperatures(j.e.m)[static_cast<std::size_t>(first - 2)];
  const std::string source = start_told  ? "--start-temperature"
                             : first == 1 ? "room temperature, with no point before point 1; "
                                            "--start-temperature tells otherwise"
                                          : "point " + std::to_string(first - 1) +
                                                "'s; --start-temperature tells otherwise";
  for (const std::string& line :
       remaining_plan(j.e.m, j.found, j.at, first, start, source, mode.dry_run)) {
    out << line << "\r\n";
  }
  const command_point& k = j.found.points[static_cast<std::size_t>(first - j.at.first)];
  const std::string_view tail = std::string_view(f.command.bytes).substr(k.offset);
  // The sheet of what remains, once nkcd.cmd is in place (a dry run: after
  // its plan); it undoes nothing.
  const auto sheet = [&] {
    if (mode.sheet.empty()) return status::ok();
    status written = write_sheet(
        mode.sheet,
        sheet_html(resume_sheet(j.e, first, j.at.last, start, j.proven.named,
                                static_cast<std::int64_t>(tail.size()), mode.dry_run,
                                std::time(nullptr))));
    if (!written.is_ok() && !mode.dry_run) {
      std::vector<std::string> lines = written.lines();
      lines.push_back("  nkcd.cmd is written from point " + std::to_string(first));
      written = status::error(written.code(), std::move(lines));
    }
    return written;
  };
  if (mode.dry_run) {
    out << "--- dry run: nothing was written ---\r\n";
    return sheet();
  }
  if (is_terminal_input(in) && !confirmed(in, out, first)) {
    return status::error(exit_status::left_at_review,
                         {std::string(said) + "not confirmed. Nothing was written."});
  }
  RETURN_IF_ERROR(commit_tail(s, f, tail));
  return sheet();
}

}  // namespace

exit_status resume_experiment(const std::string& point, bool start_told, std::istream& in,
                              std::ostream& out, std::ostream& err, run_mode mode) {
  session s(in, out, err, mode);
  // nkcd.cmd alone is written; the other files are only counted.
  for (output_file* f : s.files.all()) {
    if (f != &s.files.nkcd_cmd) f->count_only();
  }
  status result = status::ok();
  try {
    result = resume(point, start_told, in, out, s, mode);
  } catch (const std::bad_alloc&) {
    result = status::error(exit_status::file_error,
                           {std::string(said) + "out of memory. Nothing was written."});
  }
  if (!result.is_ok()) s.con.report(result);
  const status closed = s.con.close_out();
  if (result.is_ok() && !closed.is_ok()) {
    s.con.report(closed);
    return closed.code();
  }
  return result.code();
}

}  // namespace vtcollect
