// The parameter record of the README's example run, for a test to change
// only the fields it is about:
//
//   kappa_ccd_module m = example_record().with_points(1).with_time_per_frame(25);
//
// The run is examples/omega_100_300K.answers: "Omega 100-300 K", omega scans
// from 100 to 300 K by 20 K at 120 K/h, 40 mm, 1 degree per frame over 30
// degrees, 20 s per frame, ending at 293 K, the controller shut down, the
// scans executed, the cells indexed with DENZOINDEX and the data processed in
// space group P21/c. The record is as the dialogue and the plan leave it: 11
// points of 30 frames, 6600 s of frames and 6000 s of ramps between them.
//
// No setter works the plan out again: the points, the frames and the times
// stay as they were unless the test sets them too (or calls compute_plan).
#pragma once

#include <cstdint>
#include <string_view>

#include "experiment/kappa_ccd_module.h"
#include "text/fixed_text.h"

namespace vtcollect {

class record_builder {
 public:
  record_builder() {
    m_.experiment_label.assign("Omega 100-300 K");
    m_.t_initial = 100;
    m_.t_final = 300;
    m_.t_step = 20;
    m_.ramp_speed = 120;
    m_.omega_scans = 1;
    m_.phichi_scans = 0;
    m_.detector_distance = 40;
    m_.frame_width = 1;
    m_.scan_width = 30;
    m_.time_per_frame = 20;
    m_.t_ending = 293;
    m_.shutdown_temperature = 1;
    m_.execute_scans = 1;
    m_.index_cells = 1;
    m_.cell_method = 1;
    m_.continue_process = 1;
    m_.space_group.assign("P21/c");
    m_.n_temperatures = 11;
    m_.frames_per_scan = 30;
    m_.acquisition_time = 6600;
    m_.control_time = 6000;
  }

  operator kappa_ccd_module() const { return m_; }

  // The label as typed, filled with blanks; or a field as it stands (the
  // code-0 characters of a label never assigned).
  record_builder with_label(std::string_view typed) const {
    return with([&](kappa_ccd_module& m) { m.experiment_label.assign(typed); });
  }
  record_builder with_label(const fixed_text<64>& field) const {
    return with([&](kappa_ccd_module& m) { m.experiment_label = field; });
  }
  // The temperatures, in K; the step is negative for a falling series.
  record_builder with_initial(float t) const {
    return with([&](kappa_ccd_module& m) { m.t_initial = t; });
  }
  record_builder with_final(float t) const {
    return with([&](kappa_ccd_module& m) { m.t_final = t; });
  }
  record_builder with_step(float t) const {
    return with([&](kappa_ccd_module& m) { m.t_step = t; });
  }
  record_builder with_ending(float t) const {
    return with([&](kappa_ccd_module& m) { m.t_ending = t; });
  }
  record_builder with_ramp_speed(float k_per_hour) const {
    return with([&](kappa_ccd_module& m) { m.ramp_speed = k_per_hour; });
  }
  // Phi/chi scans in place of the omega scans, as the dialogue and the plan
  // leave them: the omega widths never asked (0), 8 frames a scan.
  record_builder with_phichi_scans() const {
    return with([&](kappa_ccd_module& m) {
      m.omega_scans = 0;
      m.phichi_scans = 1;
      m.frame_width = 0;
      m.scan_width = 0;
      m.frames_per_scan = 8;
    });
  }
  // The two flags of the kind of scans as they stand, whatever they say.
  record_builder with_scan_flags(std::int32_t omega, std::int32_t phichi) const {
    return with([&](kappa_ccd_module& m) {
      m.omega_scans = omega;
      m.phichi_scans = phichi;
    });
  }
  // The distance in mm, the omega widths in degrees, the time per frame in s.
  record_builder with_distance(float mm) const {
    return with([&](kappa_ccd_module& m) { m.detector_distance = mm; });
  }
  record_builder with_frame_width(float degrees) const {
    return with([&](kappa_ccd_module& m) { m.frame_width = degrees; });
  }
  record_builder with_scan_width(float degrees) const {
    return with([&](kappa_ccd_module& m) { m.scan_width = degrees; });
  }
  record_builder with_time_per_frame(float seconds) const {
    return with([&](kappa_ccd_module& m) { m.time_per_frame = seconds; });
  }
  // The options: any flag other than 0 is yes. A cell method of 0 is no
  // indexation, as the dialogue records it.
  record_builder with_shutdown(std::int32_t flag) const {
    return with([&](kappa_ccd_module& m) { m.shutdown_temperature = flag; });
  }
  record_builder with_execute_scans(std::int32_t flag) const {
    return with([&](kappa_ccd_module& m) { m.execute_scans = flag; });
  }
  record_builder with_cell_method(std::int32_t method) const {
    return with([&](kappa_ccd_module& m) {
      m.index_cells = method != 0 ? 1 : 0;
      m.cell_method = method;
    });
  }
  record_builder with_continue_process(std::int32_t flag) const {
    return with([&](kappa_ccd_module& m) { m.continue_process = flag; });
  }
  record_builder with_space_group(std::string_view typed) const {
    return with([&](kappa_ccd_module& m) { m.space_group.assign(typed); });
  }
  record_builder with_space_group(const fixed_text<16>& field) const {
    return with([&](kappa_ccd_module& m) { m.space_group = field; });
  }
  // What the plan derives.
  record_builder with_points(std::int32_t n) const {
    return with([&](kappa_ccd_module& m) { m.n_temperatures = n; });
  }
  record_builder with_frames_per_scan(std::int32_t n) const {
    return with([&](kappa_ccd_module& m) { m.frames_per_scan = n; });
  }
  record_builder with_acquisition_time(float seconds) const {
    return with([&](kappa_ccd_module& m) { m.acquisition_time = seconds; });
  }
  record_builder with_control_time(float seconds) const {
    return with([&](kappa_ccd_module& m) { m.control_time = seconds; });
  }

 private:
  template <class Change>
  record_builder with(Change change) const {
    record_builder changed = *this;
    change(changed.m_);
    return changed;
  }

  kappa_ccd_module m_;
};

inline record_builder example_record() { return {}; }

}  // namespace vtcollect
