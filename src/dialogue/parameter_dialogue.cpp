#include "dialogue/parameter_dialogue.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>

#include "dialogue/ask.h"
#include "experiment/acquisition_plan.h"
#include "experiment/plan_notes.h"
#include "text/shown_text.h"

namespace vtcollect {
namespace {

constexpr std::string_view banner[] = {
    " !-------------------------------------------------!",
    " !                                                 !",
    " !         Create command file for NKCD:           !",
    " !                scans = f(temperature)           !",
    " !                                                 !",
    " !-------------------------------------------------!",
    " ",
};

void write_records(session& s, std::initializer_list<std::string_view> records) {
  for (std::string_view r : records) s.con.write_record(r);
}

// Its length without trailing blanks, which no field misses.
std::size_t typed_length(const std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? 0 : last + 1;
}

std::string quoted(std::string_view text) { return "\"" + shown_text(text) + "\""; }

// A text that its field would cut, or a blank label, which the default
// replaces, is not taken as typed.
std::optional<found> label_taken(const std::optional<std::string>& label) {
  if (!label) return std::nullopt;
  const std::size_t length = typed_length(*label);
  if (length > fixed_text<64>::size()) {
    return found{slip::label_too_long, quoted(label->substr(0, fixed_text<64>::size()))};
  }
  if (length == 0) return found{slip::blank_label, quoted(default_label)};
  return std::nullopt;
}

// A number as the operator would type it: 100, 100.5.
std::string number_text(float x) {
  char chars[32];
  const auto end = std::to_chars(std::begin(chars), std::end(chars), x).ptr;
  return std::string(chars, end);
}

// Points of this step that would write their frames under the same names.
std::optional<found> frames_overwritten(kappa_ccd_module plan, float step) {
  plan.t_step = step;
  compute_plan(plan);
  const std::vector<shared_names> groups = points_sharing_names(plan);
  if (groups.empty()) return std::nullopt;
  // The first two points of the first group say it.
  const numbered_point& first = groups.front().points[0];
  const numbered_point& second = groups.front().points[1];
  // The question's own words, a number that gives at most so many points,
  // are met by this step: what keeps the names apart is said instead. A
  // step of 1 K or more always does; a smaller one only for some series.
  return found{.kind = slip::shared_names,
               .detail = "points " + std::to_string(first.number) + " and " +
                         std::to_string(second.number) + ", " + number_text(first.temperature) +
                         " and " + number_text(second.temperature) +
                         " K, both name their frames " + groups.front().name + "_*.kcd",
               .accepted = "a step that gives each point a whole kelvin of its own, as any "
                           "step of 1 K or more does"};
}

status ask_label(kappa_ccd_module& m, session& s) {
  std::optional<std::string> label;
  RETURN_IF_ERROR(ask(s, row_of(question_id::label), label, label_taken));
  if (label) {
    m.experiment_label.assign(*label);
    // A longer label is cut (the dry run says so); trailing blanks are no loss.
    s.typed_label_length = typed_length(*label);
  }
  // Code-0 characters, left by a comma answer, are not blanks.
  if (m.experiment_label.is_blank()) m.experiment_label.assign(default_label);
  return status::ok();
}

// A step is asked again when it is not a number or would give more points
// than the plan takes. Its sign is made to walk from the initial temperature
// towards the final one.
status ask_step(kappa_ccd_module& m, session& s) {
  // --batch: a series whose ends were refused, and not read, is not judged.
  const bool series_known =
      s.is_known(question_id::t_initial) && s.is_known(question_id::t_final);
  const auto check = [&m, series_known](float& step) -> std::optional<found> {
    if (!std::isfinite(step)) return found{slip::not_finite};
    if ((m.t_final < m.t_initial && step > 0) || (m.t_final > m.t_initial && step < 0)) {
      step = -step;
    }
    // Taken by a plain reading: no temperature point. In a file it is most
    // often a decimal comma, 0,5 read as 0.
    if (step == 0) return found{slip::no_point, "0"};
    if (!series_known) return std::nullopt;
    // The plan truncates q + 1 to the count; comparing before the truncation
    // also catches steps so small that the count would wrap around 32 bits.
    const double points = (static_cast<double>(m.t_final) - static_cast<double>(m.t_initial)) /
                          static_cast<double>(step);
    if (!(points + 1 < max_temperature_points + 1)) return found{slip::too_many_points};
    return frames_overwritten(m, step);
  };
  RETURN_IF_ERROR(ask(s, row_of(question_id::t_step), m.t_step, check));
  // Not judged, but no plan beyond what the plan takes is made of it.
  if (!series_known && !(std::fabs(static_cast<double>(m.t_final) - m.t_initial) /
                                 std::fabs(static_cast<double>(m.t_step)) +
                             1 <
                         max_temperature_points + 1)) {
    m.t_step = 0;
    s.unknown.push_back(question_id::t_step);
  }
  return status::ok();
}

status ask_scan_type(kappa_ccd_module& m, session& s) {
  // The number typed at the menu; a comma answer leaves the previous one.
  std::int32_t scan_type = 0;
  RETURN_IF_ERROR(ask(s, row_of(question_id::scan_type), scan_type,
                      [](std::int32_t type) -> std::optional<found> {
                        if (type == 1 || type == 2) return std::nullopt;
                        return found{slip::not_a_choice};
                      }));
  m.omega_scans = scan_type == 1 ? 1 : 0;
  m.phichi_scans = scan_type == 2 ? 1 : 0;
  return status::ok();
}

}  // namespace

status ask_bounded(session& s, question_id id, float& field) {
  const question_row& row = row_of(id);
  // NaN lies in no range.
  return ask(s, row, field, [&row](float value) -> std::optional<found> {
    if (value >= row.low && value <= row.high) return std::nullopt;
    return found{slip::out_of_range};
  });
}

status parameter_dialogue(kappa_ccd_module& m, session& s) {
  for (std::string_view r : banner) s.con.write_record(r);
  RETURN_IF_ERROR(ask_label(m, s));

  write_records(s, {" ", " --- TEMPERATURE PARAMETERS ---:", " "});
  RETURN_IF_ERROR(ask_bounded(s, question_id::t_initial, m.t_initial));
  RETURN_IF_ERROR(ask_bounded(s, question_id::t_final, m.t_final));
  RETURN_IF_ERROR(ask_step(m, s));
  RETURN_IF_ERROR(ask_bounded(s, question_id::ramp_speed, m.ramp_speed));

  write_records(s, {" ", " --- SCANS PARAMETERS ---:", " "});
  RETURN_IF_ERROR(ask_scan_type(m, s));
  RETURN_IF_ERROR(ask_bounded(s, question_id::detector_distance, m.detector_distance));
  if (m.omega_scans == 1) {  // phi/chi scans have fixed widths: not asked
    RETURN_IF_ERROR(ask_bounded(s, question_id::frame_width, m.frame_width));
    RETURN_IF_ERROR(ask_bounded(s, question_id::scan_width, m.scan_width));
  }
  return ask_bounded(s, question_id::time_per_frame, m.time_per_frame);
}

}  // namespace vtcollect
