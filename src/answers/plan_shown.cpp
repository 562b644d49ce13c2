#include "answers/plan_shown.h"

#include <array>
#include <utility>

#include "driver_script/manip_kccd.h"
#include "experiment/acquisition_plan.h"
#include "experiment/point_temperatures.h"
#include "text/fields.h"

namespace vtcollect {
namespace {

// The records of a file one after the other, without their CR LF. A file
// whose last record lacks it is not as a run writes it, and gives none.
class records {
 public:
  explicit records(std::string_view bytes) : rest_(bytes.ends_with("\r\n") ? bytes : "") {}
  std::optional<std::string_view> next() {
    if (rest_.empty()) return std::nullopt;
    const std::size_t end = rest_.find("\r\n");
    const std::string_view r = rest_.substr(0, end);
    rest_.remove_prefix(end + 2);
    return r;
  }

 private:
  std::string_view rest_;
};

// The whole kelvins that begin a file name in `text` ("nreport_95K.html",
// "FILENAME 100K_0001.kcd"): the digits before the first K that follows one.
std::optional<std::int32_t> whole_in(std::string_view text) {
  for (std::size_t k = 1; k < text.size(); ++k) {
    if (text[k] != 'K' || text[k - 1] < '0' || text[k - 1] > '9') continue;
    std::size_t start = k - 1;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    if (k - start > 4) return std::nullopt;
    std::int32_t whole = 0;
    for (std::size_t i = start; i < k; ++i) whole = whole * 10 + (text[i] - '0');
    return whole;
  }
  return std::nullopt;
}

using points = std::vector<shown_point>;

// ---- the lists: two header records, then for each point a name to column
// 32 and the temperature in columns 33 to 38.

constexpr std::array<std::string_view, 5> lists = {"TK_HTML.buf", "TK_denzo_x.buf",
                                                   "TK_denzo_out.buf", "TK_dirax_out.buf",
                                                   "TK_nprocess_out.buf"};
constexpr std::size_t list_name_width = 32;
constexpr std::size_t temperature_width = 6;

std::optional<points> points_of_list(std::string_view bytes) {
  records in(bytes);
  const std::optional<std::string_view> title = in.next();
  const std::optional<std::string_view> second = in.next();
  if (!title || !title->starts_with("! TITLE: ") || second != "!") return std::nullopt;
  points found;
  while (const std::optional<std::string_view> r = in.next()) {
    if (r->size() != list_name_width + temperature_width) return std::nullopt;
    found.push_back(
        {std::string(r->substr(list_name_width)), whole_in(r->substr(0, list_name_width))});
  }
  // Phi/chi scans leave the lists of omega scans with their headers alone.
  if (found.empty()) return std::nullopt;
  return found;
}

// ---- nkcd.cmd: a ramp record for each point, each followed by the
// point's file names; then the ramp to the ending temperature.

constexpr std::string_view ramp = "CRYO RAMP ";
constexpr std::string_view file_name = "FILENAME ";
constexpr std::string_view scan = "SCAN ";
constexpr std::size_t scan_time_width = 5;
// "SCAN tt.tt  ffff REP=1 OM=w.ww": the frames of an omega scan.
constexpr std::size_t frames_at = 12;
constexpr std::size_t frames_width = 4;
constexpr std::string_view omega_scan_after_frames = " REP=1 OM=";

struct command_file_shows {
  std::optional<points> found;
  std::optional<std::string> scan_time;
  std::optional<std::string> frames;
};

command_file_shows read_command_file(std::string_view bytes) {
  command_file_shows shows;
  points found;
  bool named = true;  // the last ramp's point has its file names
  bool ordered = true;
  records in(bytes);
  while (const std::optional<std::string_view> r = in.next()) {
    if (r->starts_with(ramp)) {
      if (!named || r->size() < ramp.size() + temperature_width) ordered = false;
      found.push_back({std::string(r->substr(ramp.size(), temperature_width)), std::nullopt});
      named = false;
    } else if (r->starts_with(file_name) && !named) {
      found.back().whole = whole_in(r->substr(file_name.size()));
      named = true;
    } else if (!shows.scan_time && r->starts_with(scan) &&
               r->size() >= scan.size() + scan_time_width) {
      shows.scan_time = std::string(r->substr(scan.size(), scan_time_width));
      if (r->size() > frames_at + frames_width &&
          r->substr(frames_at + frames_width).starts_with(omega_scan_after_frames)) {
        shows.frames = std::string(r->substr(frames_at, frames_width));
      }
    }
  }
  // The last ramp, to the ending temperature, names no file.
  if (ordered && !found.empty() && !named) {
    found.pop_back();
    shows.found = std::move(found);
  }
  return shows;
}

// ---- manip.kccd: a record for each point in the cell determination, and
// another in the processing, the point's names in the records after it.

constexpr std::string_view script_point = "echo ' >>> TK: ";
constexpr std::string_view cell_point_end = " K ...................................'";
constexpr std::string_view processing_point_end = " K:  process the data .....................  '";
// The names of the point follow its record within so many records.
constexpr int names_within = 3;

std::optional<points> points_of_script(std::string_view bytes, std::string_view end) {
  points found;
  records in(bytes);
  while (const std::optional<std::string_view> r = in.next()) {
    if (!r->starts_with(script_point) || !r->ends_with(end)) continue;
    if (r->size() != script_point.size() + temperature_width + end.size()) return std::nullopt;
    std::optional<std::int32_t> whole;
    records after = in;
    for (int j = 0; j < names_within && !whole; ++j) {
      const std::optional<std::string_view> names = after.next();
      if (!names || names->starts_with(script_point)) break;
      whole = whole_in(*names);
    }
    found.push_back({std::string(r->substr(script_point.size(), temperature_width)), whole});
  }
  if (found.empty()) return std::nullopt;
  return found;
}

// The value of the summary's record that starts with `label`, up to the
// quote that ends it.
std::optional<std::string> summary_value_of(std::string_view bytes, std::string_view label) {
  records in(bytes);
  while (const std::optional<std::string_view> r = in.next()) {
    if (r->starts_with(label) && r->ends_with('\'')) {
      return std::string(r->substr(label.size(), r->size() - label.size() - 1));
    }
    if (*r == script_separator) break;  // the summary is over
  }
  return std::nullopt;
}

std::string experiment_time_text(const kappa_ccd_module& m) {
  const experiment_time t = split_experiment_time(m);
  return integer(t.hours, 6) + " h" + integer(t.minutes, 6) + " mn.";
}

bool same(const std::optional<std::string>& shown, const std::string& written) {
  return !shown || *shown == written;
}

}  // namespace

plan_shown::plan_shown(const std::vector<run_file_view>& files) {
  auto bytes = [&files](std::string_view name) -> std::optional<std::string_view> {
    for (const run_file_view& f : files) {
      if (f.name == name) return f.bytes;
    }
    return std::nullopt;
  };
  // The lists hold every point, also beside a command file that a resume
  // wrote from a later one.
  for (const std::string_view list : lists) {
    if (points_) break;
    if (const auto b = bytes(list)) points_ = points_of_list(*b);
  }
  const std::optional<std::string_view> script = bytes("manip.kccd");
  if (script) {
    if (!points_) points_ = points_of_script(*script, cell_point_end);
    if (!points_) points_ = points_of_script(*script, processing_point_end);
  }
  if (const auto b = bytes("nkcd.cmd")) {
    command_file_shows shows = read_command_file(*b);
    // Last: a resumed experiment's command file holds its last points alone.
    if (!points_ && shows.found) {
      points_ = std::move(shows.found);
      points_end_the_plan_ = true;
    }
    scan_time_ = std::move(shows.scan_time);
    frames_in_scan_ = std::move(shows.frames);
  }
  if (const auto b = script) {
    for (const shown_value& v : shown_in_summary(*b)) {
      if (v.field == &kappa_ccd_module::t_step) step_ = v.text;
    }
    frames_per_scan_ = summary_value_of(*b, frames_per_scan_label);
    total_frames_ = summary_value_of(*b, total_frames_label);
    acquisition_time_ = summary_value_of(*b, acquisition_time_label);
    control_time_ = summary_value_of(*b, control_time_label);
    experiment_time_ = summary_value_of(*b, experiment_time_label);
  }
}

bool plan_shown::shows_points_of(const kappa_ccd_module& m) const {
  if (step_) {
    std::string step = fixed(m.t_step, 6, 2);
    step.erase(0, step.find_first_not_of(' '));
    if (step != *step_) return false;
  }
  if (!points_) return true;
  const std::int32_t n = m.n_temperatures < 0 ? 0 : m.n_temperatures;
  const auto shown = static_cast<std::int32_t>(points_->size());
  if (points_end_the_plan_ ? shown > n : shown != n) return false;
  for (std::int32_t k = n - shown + 1; k <= n; ++k) {
    const shown_point& p = (*points_)[static_cast<std::size_t>(k - (n - shown + 1))];
    const float t = point_temperature(m, k);
    if (fixed(t, static_cast<int>(temperature_width), 2) != p.temperature) return false;
    if (p.whole && *p.whole != t_whole(t)) return false;
  }
  return true;
}

bool plan_shown::shows_frames_of(const kappa_ccd_module& m) const {
  return same(frames_in_scan_, integer(m.frames_per_scan, static_cast<int>(frames_width))) &&
         same(frames_per_scan_, integer(m.frames_per_scan, 6));
}

bool plan_shown::shows_scan_time_of(const kappa_ccd_module& m) const {
  // As nkcd.cmd halves it for its scan records.
  return same(scan_time_, fixed(m.time_per_frame * 0.5f, static_cast<int>(scan_time_width), 2));
}

bool plan_shown::shows_acquisition_of(const kappa_ccd_module& m) const {
  return same(total_frames_, integer(total_frames(m), 6)) &&
         same(acquisition_time_, fixed(m.acquisition_time, 6, 0));
}

bool plan_shown::shows_control_of(const kappa_ccd_module& m) const {
  return same(control_time_, fixed(m.control_time, 6, 0)) &&
         same(experiment_time_, experiment_time_text(m));
}

}  // namespace vtcollect
