#include "dialogue/parameter_dialogue.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

#include "console/console_reader.h"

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

constexpr std::string_view scan_type_menu[] = {
    "  >>> Enter scan type: 1. Omega scans",
    "                       2. PhiChi scans",
    "  ",
};

void write_records(session& s, std::initializer_list<std::string_view> records) {
  for (std::string_view r : records) s.con.write_record(r);
}

status ask_label(kappa_ccd_module& m, session& s) {
  std::string label;
  bool assigned = false;
  for (;;) {  // asked again only after a slip at a terminal
    s.con.write_record("  >>> Experiment label                            : ");
    const status read = read_text(s.con, label, assigned, "the experiment label");
    if (read.asks_again()) continue;
    RETURN_IF_ERROR(read);
    break;
  }
  if (assigned) {
    m.experiment_label.assign(label);
    // A longer label is cut (the dry run says so); trailing blanks are no loss.
    const std::size_t last = label.find_last_not_of(' ');
    s.typed_label_length = last == std::string::npos ? 0 : last + 1;
  }
  // Code-0 characters, left by a comma answer, are not blanks.
  if (m.experiment_label.is_blank()) m.experiment_label.assign("VELKO - Tolvik");
  return status::ok();
}

// A step is asked again when it is not a number or would give more points
// than a 0.1 K step over the whole range. Its sign is made to walk from the
// initial temperature towards the final one.
status ask_step(kappa_ccd_module& m, session& s) {
  static constexpr question q{"the temperature step",
                              "a number other than 0 that gives at most 2801 temperature points"};
  for (;;) {
    s.con.write_record("  >>> Enter temperature step (K)                 : ");
    const status read = read_real(s.con, m.t_step, q.what, q.accepted);
    if (read.asks_again()) continue;
    RETURN_IF_ERROR(read);
    if (!std::isfinite(m.t_step)) {
      RETURN_IF_ENDS(judge(s.con, q, slip::not_finite));
      continue;
    }
    if ((m.t_final < m.t_initial && m.t_step > 0) || (m.t_final > m.t_initial && m.t_step < 0)) {
      m.t_step = -m.t_step;
    }
    if (m.t_step == 0) {
      // Taken by a plain reading: no temperature point. In a file it is
      // most often a decimal comma, 0,5 read as 0.
      const status judged = judge(s.con, q, slip::no_point, "0");
      if (judged.asks_again()) continue;
      return judged;
    }
    // The plan truncates q + 1 to the count; comparing before the truncation
    // also catches steps so small that the count would wrap around 32 bits.
    const double points = (static_cast<double>(m.t_final) - static_cast<double>(m.t_initial)) /
                          static_cast<double>(m.t_step);
    if (points + 1 < max_temperature_points + 1) return status::ok();
    RETURN_IF_ENDS(judge(s.con, q, slip::too_many_points));
  }
}

status ask_scan_type(kappa_ccd_module& m, session& s) {
  static constexpr question q{"the scan type", "1 (omega scans) or 2 (phi/chi scans)"};
  // The number typed at the menu; a comma answer leaves the previous one.
  std::int32_t scan_type = 0;
  for (;;) {
    for (std::string_view r : scan_type_menu) s.con.write_record(r);
    const status read = read_integer(s.con, scan_type, q.what, q.accepted);
    if (read.asks_again()) continue;
    RETURN_IF_ERROR(read);
    if (scan_type == 1 || scan_type == 2) break;
    RETURN_IF_ENDS(judge(s.con, q, slip::not_a_choice));
  }
  m.omega_scans = scan_type == 1 ? 1 : 0;
  m.phichi_scans = scan_type == 2 ? 1 : 0;
  return status::ok();
}

// A bound as the operator would type it: 90, 0.5.
std::string bound_text(float bound) {
  char chars[32];
  const auto end = std::to_chars(std::begin(chars), std::end(chars), bound).ptr;
  return std::string(chars, end);
}

}  // namespace

status ask_bounded(session& s, std::string_view prompt, float& field, float low, float high,
                   std::string_view what) {
  const std::string accepted = "a number from " + bound_text(low) + " to " + bound_text(high);
  for (;;) {
    s.con.write_record(prompt);
    const status read = read_real(s.con, field, what, accepted);
    if (read.asks_again()) continue;
    RETURN_IF_ERROR(read);
    if (field >= low && field <= high) return status::ok();
    RETURN_IF_ENDS(judge(s.con, question{what, accepted}, slip::out_of_range));
  }
}

status parameter_dialogue(kappa_ccd_module& m, session& s) {
  for (std::string_view r : banner) s.con.write_record(r);
  RETURN_IF_ERROR(ask_label(m, s));

  write_records(s, {" ", " --- TEMPERATURE PARAMETERS ---:", " "});
  RETURN_IF_ERROR(ask_bounded(s, "  >>> Enter initial temperature (90-370 K)       : ",
                              m.t_initial, 90, 370, "the initial temperature"));
  RETURN_IF_ERROR(ask_bounded(s, "  >>> Enter final temperature (90-370 K)         : ",
                              m.t_final, 90, 370, "the final temperature"));
  RETURN_IF_ERROR(ask_step(m, s));
  RETURN_IF_ERROR(ask_bounded(s, "  >>> Enter speed (1 - 360 K/h)                  : ",
                              m.ramp_speed, 1, 360, "the ramp speed"));

  write_records(s, {" ", " --- SCANS PARAMETERS ---:", " "});
  RETURN_IF_ERROR(ask_scan_type(m, s));
  RETURN_IF_ERROR(ask_bounded(s, "  >>> Crystal - detector distance (25. - 165. mm): ",
                              m.detector_distance, 25, 165, "the crystal-detector distance"));
  if (m.omega_scans == 1) {  // phi/chi scans have fixed widths: not asked
    RETURN_IF_ERROR(ask_bounded(s, "  >>> Omega width per frame (0.5-2.0 deg.)       : ",
                                m.frame_width, 0.5f, 2.0f, "the omega width per frame"));
    RETURN_IF_ERROR(ask_bounded(s, "  >>> Total Omega width (5-90 deg.)              : ",
                                m.scan_width, 5, 90, "the total omega width"));
  }
  return ask_bounded(s, "  >>> Enter time per frame (1 - 120 sec.)        : ", m.time_per_frame,
                     1, 120, "the time per frame");
}

}  // namespace vtcollect
