#include "experiment/plan_notes.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "experiment/point_temperatures.h"
#include "text/fields.h"

namespace vtcollect {
namespace {

// The last point's temperature as nkcd.cmd writes it: "299.80".
std::string as_written(float t) {
  std::string shown = fixed(t, 6, 2);
  shown.erase(0, shown.find_first_not_of(' '));
  return shown;
}

}  // namespace

std::vector<shared_names> points_sharing_names(const kappa_ccd_module& m) {
  std::vector<shared_names> groups;
  bool have_previous = false;
  numbered_point previous{0, 0.0f};
  for_each_point(m, [&](float t) {
    const numbered_point p{previous.number + 1, t};
    if (have_previous && t_whole(t) == t_whole(previous.temperature)) {
      // A new group starts with the point before, unless that one already
      // closed the last group.
      if (groups.empty() || groups.back().points.back().number != previous.number) {
        groups.push_back({short_temperature(t) + "K", {previous}});
      }
      groups.back().points.push_back(p);
    }
    previous = p;
    have_previous = true;
  });
  return groups;
}

namespace {

// The last point's temperature; none without a point.
std::optional<float> last_point(const kappa_ccd_module& m) {
  std::optional<float> last;
  for_each_point(m, [&](float t) { last = t; });
  return last;
}

// Whether nkcd.cmd writes `t` as it is: at most two decimals.
bool written_whole(float t) { return std::strtof(as_written(t).c_str(), nullptr) == t; }

}  // namespace

bool final_temperature_is_a_point(const kappa_ccd_module& m) {
  const std::optional<float> last = last_point(m);
  if (!last) return false;
  if (written_whole(m.t_final)) return as_written(*last) == as_written(m.t_final);
  // A few units in the last place of the final: what a sum of steps in
  // single precision may miss it by.
  const float unit = std::nextafter(std::fabs(m.t_final), INFINITY) - std::fabs(m.t_final);
  return std::fabs(*last - m.t_final) <= 4 * unit;
}

std::vector<std::string> plan_notes(const kappa_ccd_module& m, double start) {
  return plan_notes(m, experiment_schedule(m, start));
}

std::vector<std::string> plan_notes(const kappa_ccd_module& m, const schedule& plan) {
  const double start = plan.start_temperature;
  std::vector<std::string> notes;
  if (plan.points.empty()) return notes;
  const point_times& last = plan.points.back();
  if (!final_temperature_is_a_point(m)) {
    notes.push_back("the final temperature, " + value_text(m.t_final) +
                    " K, is not a point: the last is point " + std::to_string(last.number) +
                    ", at " + as_written(last.temperature) + " K");
  } else if (!written_whole(m.t_final)) {
    // A point all the same: only the file rounds it.
    notes.push_back("the final temperature, " + value_text(m.t_final) + " K, is point " +
                    std::to_string(last.number) + ", which nkcd.cmd writes with two decimals, " +
                    "as " + as_written(last.temperature) + " K");
  }
  const std::int64_t scans_end = clock_seconds(last.scans_end);
  if (scans_end > long_plan_seconds) {
    notes.push_back("the plan runs longer than 7 days: the scans of its last point end " +
                    duration_text(scans_end) + " after a start at " + kelvin_text(start) +
                    ", the ramps included");
  }
  return notes;
}

}  // namespace vtcollect
