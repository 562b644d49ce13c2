#include "resume/resume.h"

#include <algorithm>
#include <charconv>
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
#include "command_file/nkcd_cmd.h"
#include "companion_files/input_file_reader.h"
#include "console/console.h"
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
};

experiment run_answers(const std::vector<std::string>& lines) {
  memory_run r(lines);
  experiment e;
  e.ended_normally = r.run(e.m).is_ok();
  return e;
}

// Whether `bytes` are the records of the full plan's nkcd.cmd from the
// first record of point `first` to its end.
bool is_command_file_from(const kappa_ccd_module& m, std::int32_t first, std::string_view bytes) {
  memory_run r;
  r.s().first_point = first;
  output_file& f = r.s().files.nkcd_cmd;
  f.compare_with(bytes);
  if (!create_nkcd_cmd(m, r.s()).is_ok()) return false;
  return !f.parted_at() && f.bytes() == bytes.size();
}

// The temperature of each point, from 1.
std::vector<float> point_temperatures(const kappa_ccd_module& m) {
  std::vector<float> t;
  for_each_point(m, [&t](float x) { t.push_back(x); });
  return t;
}

// The point that nkcd.cmd beside the answers starts from: 1 for the full
// plan's, a later one for a resumed folder's; none when it is neither.
std::optional<std::int32_t> command_file_start(const kappa_ccd_module& m,
                                               const std::vector<float>& t,
                                               std::string_view bytes) {
  // Its second record is the ramp to its first point: only the points at
  // that temperature, as written, can start it.
  constexpr std::string_view ramp = "CRYO RAMP ";
  const std::size_t at = bytes.find(std::string("\r\n") + std::string(ramp));
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view target = bytes.substr(at + 2 + ramp.size(), 6);
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (fixed(t[k], 6, 2) != target) continue;
    const auto first = static_cast<std::int32_t>(k + 1);
    if (is_command_file_from(m, first, bytes)) return first;
  }
  return std::nullopt;
}

// K as the operator gives it: a point number, or a whole temperature with
// its unit as the frames carry it (the first point named so).
std::optional<std::int32_t> point_of(const std::string& given, const std::vector<float>& t) {
  std::string_view text = given;
  const bool kelvin = text.ends_with('K');
  if (kelvin) text.remove_suffix(1);
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!kelvin) {
    if (value < 1 || value > static_cast<long>(t.size())) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t_whole(t[k]) == value) return static_cast<std::int32_t>(k + 1);
  }
  return std::nullopt;
}

std::string points_text(const std::vector<float>& t) {
  return "1 to " + std::to_string(t.size()) + ", or a whole temperature of a point with its K (" +
         std::to_string(t_whole(t.front())) + "K to " + std::to_string(t_whole(t.back())) + "K)";
}

// The plan of the points that remain, for the operator.
std::vector<std::string> remaining_plan(const kappa_ccd_module& m, const std::vector<float>& t,
                                        std::int32_t first, double start,
                                        const std::string& start_source) {
  const auto n = static_cast<std::int32_t>(t.size());
  std::vector<std::string> out;
  out.push_back("--- RESUMING AT POINT " + std::to_string(first) + " OF " + std::to_string(n) +
                " ---");
  out.push_back("Experiment label: " + shown_text(m.experiment_label.trimmed()));
  out.push_back("");
  out.push_back("  point  temperature  frames");
  for (std::int32_t k = first; k <= n; ++k) {
    const float x = t[static_cast<std::size_t>(k - 1)];
    out.push_back(integer(k, 7) + "  " + fixed(x, 8, 2) + " K   " +
                  std::to_string(t_whole(x)) + "K_*.kcd");
  }
  out.push_back("");
  const std::int32_t points = n - first + 1;
  const std::int64_t frames = static_cast<std::int64_t>(points) * m.frames_per_scan;
  // From the plan's own clock: the ramp from the cryostat's temperature to
  // point K, then the points from K on as the full plan times them.
  const schedule plan = experiment_schedule(m, start);
  const point_times& from = plan.points[static_cast<std::size_t>(first - 1)];
  double acquisition = 0;
  for (std::size_t k = static_cast<std::size_t>(first - 1); k < plan.points.size(); ++k) {
    acquisition += plan.points[k].scans_end - plan.points[k].scans_start;
  }
  out.push_back("Points remaining: " + std::to_string(points) + "; frames: " +
                std::to_string(frames) + "; acquisition time: " +
                duration_text(clock_seconds(acquisition)) + ".");
  const double to_first = ramp_seconds(start, from.temperature, m.ramp_speed);
  const double scans_end = to_first + (plan.points.back().scans_end - from.scans_start);
  const double ended = to_first + (plan.ending_reached - from.scans_start);
  for (const std::string& line :
       wrapped("The cryostat is taken to be at " + kelvin_text(start) + " (" + start_source +
               "): the scans of the last point end " + duration_text(clock_seconds(scans_end)) +
               " after the start (" + day_and_time(std::time(nullptr), clock_seconds(scans_end)) +
               "), the ending temperature is reached after " +
               duration_text(clock_seconds(ended)) + ".")) {
    out.push_back(line);
  }
  out.push_back("nkcd.cmd is written from the first record of point " + std::to_string(first) +
                ";");
  out.push_back("manip.kccd, the lists and TK_input stay as they are.");
  return out;
}

status resume(const std::string& given, bool start_told, std::istream& in, std::ostream& out,
              std::ostream& err, run_mode mode) {
  std::string bytes;
  std::string reason;
  if (!read_record_bytes(record_name, bytes, reason)) {
    return refused("cannot read TK_input here: " + reason +
                   ". Run it in the folder of the experiment, which holds its TK_input.");
  }
  const input_file_reading reading = read_input_file(bytes);
  if (!reading.ok()) {
    return refused("TK_input is not an answer record as a run writes it: record " +
                   std::to_string(reading.fault_record) + " " + reading.problem + ".");
  }
  std::ostringstream not_compared;
  std::vector<file_beside> files = files_beside(record_name, not_compared);
  const auto command = std::find_if(files.begin(), files.end(),
                                    [](const file_beside& f) { return f.name == "nkcd.cmd"; });
  if (command == files.end()) {
    return refused("no nkcd.cmd beside TK_input: this folder holds no command file of the "
                   "experiment.");
  }
  // Lines ended by LF alone (carried in ASCII mode) are read as CR LF.
  std::string command_bytes = command->bytes;
  if (command_bytes.find('\r') == std::string::npos) {
    std::string with_cr;
    for (const char ch : command_bytes) {
      if (ch == '\n') with_cr += '\r';
      with_cr += ch;
    }
    command_bytes = std::move(with_cr);
  }
  files.erase(command);
  // The answers, proven by the files that a resume leaves as they are.
  const checked_answers checked = check_files_beside(
      reading.answers, repeat_answers(reading.answers), files, "'TK_input'",
      check_voice{.prefix = said, .answers = "the answers of TK_input", .printed = false});
  if (!checked.agree) {
    std::vector<std::string> lines;
    std::istringstream notes(not_compared.str());
    for (std::string line; std::getline(notes, line);) {
      if (line.ends_with('\r')) line.pop_back();
      lines.push_back(line);
    }
    lines.insert(lines.end(), checked.said.begin(), checked.said.end());
    lines.push_back(std::string(said) +
                    (checked.compared
                         ? "the files in this folder are not those that the answers of TK_input "
                           "write: they were edited or come from another run."
                         : "neither manip.kccd nor a list of the experiment lies beside "
                           "TK_input to prove its answers.") +
                    " Nothing was written.");
    return status::error(exit_status::resume_refused, std::move(lines));
  }
  const experiment e = run_answers(checked.answers.lines);
  const std::vector<float> t = point_temperatures(e.m);
  if (!e.ended_normally || t.empty()) {
    return refused("the answers of TK_input give no temperature point to resume at.");
  }
  const std::optional<std::int32_t> first = point_of(given, t);
  if (!first) {
    return refused("\"" + shown_text(given) + "\" is no point of the experiment; accepted: " +
                   points_text(t) + ".");
  }
  if (!command_file_start(e.m, t, command_bytes)) {
    return refused("'nkcd.cmd' is neither the command file that the answers of TK_input write "
                   "nor one resumed from it: it was edited or comes from another run.");
  }
  // Where the cryostat is: as told, or at the point before K.
  const double start = start_told || *first == 1
                           ? mode.start_temperature
                           : static_cast<double>(t[static_cast<std::size_t>(*first - 2)]);
  const std::string source = start_told  ? "--start-temperature"
                             : *first == 1 ? "room temperature, with no point before point 1; "
                                             "--start-temperature tells otherwise"
                                           : "point " + std::to_string(*first - 1) +
                                                 "'s; --start-temperature tells otherwise";
  for (const std::string& line : remaining_plan(e.m, t, *first, start, source)) {
    out << line << "\r\n";
  }
  if (mode.dry_run) {
    out << "--- dry run: nothing was written ---\r\n";
    return status::ok();
  }
  if (is_terminal_input(in)) {
    out << "Write nkcd.cmd from point " << *first << "? (y/n) " << std::flush;
    std::string answer;
    // At the end of the input (Ctrl-D) nothing ended the prompt's line.
    if (!std::getline(in, answer)) out << "\r\n";
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    if (answer != "y" && answer != "Y") {
      return status::error(exit_status::left_at_review,
                           {std::string(said) + "not confirmed. Nothing was written."});
    }
  }
  // One transaction, as every run: the lock, a cut-off commit settled,
  // nkcd.cmd alone written, flushed and put in place, or nothing.
  session s(in, out, err, mode);
  for (output_file* f : s.files.all()) {
    if (f != &s.files.nkcd_cmd) f->count_only();
  }
  RETURN_IF_ERROR(s.files.run.claim_directory());
  std::vector<std::string> told_lines;
  RETURN_IF_ERROR(s.files.run.settle_cut_off_commit(true, told_lines));
  s.con.tell(told_lines);
  s.con.tell(s.files.run.tell_leftovers(true));
  s.first_point = *first;
  status result = create_nkcd_cmd(e.m, s);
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

}  // namespace

exit_status resume_experiment(const std::string& point, bool start_told, std::istream& in,
                              std::ostream& out, std::ostream& err, run_mode mode) {
  console con(in, out, err);
  status result = status::ok();
  try {
    result = resume(point, start_told, in, out, err, mode);
  } catch (const std::bad_alloc&) {
    result = status::error(exit_status::file_error,
                           {std::string(said) + "out of memory. Nothing was written."});
  }
  if (!result.is_ok()) con.report(result);
  const status closed = con.close_out();
  if (result.is_ok() && !closed.is_ok()) {
    con.report(closed);
    return closed.code();
  }
  return result.code();
}

}  // namespace vtcollect
