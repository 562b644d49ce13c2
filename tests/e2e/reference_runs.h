// Answer sets that several end-to-end tests run, and the normal run of each,
// run once per test program and kept: what a run under a fault is held to.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "harness.h"

namespace e2e {

// Omega scans, denzoindex, processing: every file but TK_dirax_out.buf.
inline const answer_set omega_run = {
    .label = "Si-cubic",
    .t_initial = "100",
    .t_final = "300",
    .t_step = "20",
    .ramp_speed = "120",
    .scan_type = "1",
    .distance = "40",
    .frame_width = "1",
    .scan_width = "30",
    .time_per_frame = "20",
    .t_ending = "300",
    .shutdown = "y",
    .execute = "y",
    .cell_method = "1",
    .continue_process = "y",
    .space_group = "P 21/c",
};
inline const std::string omega_answers = omega_run.text();
// Phi/chi scans: TK_dirax_out.buf, and no continue question.
inline const answer_set phichi_run = {
    .label = "Phase II",
    .t_initial = "150",
    .t_final = "170",
    .t_step = "10",
    .ramp_speed = "60",
    .scan_type = "2",
    .distance = "50",
    .time_per_frame = "10",
    .t_ending = "100",
    .shutdown = "y",
    .execute = "n",
    .cell_method = "1",
};
inline const std::string phichi_answers = phichi_run.text();
// The largest plan: phi/chi scans over 2801 points, about 3 MB of nkcd.cmd.
inline const answer_set largest_plan_run = {
    .label = "largest",
    .t_initial = "90",
    .t_final = "370",
    .t_step = "0.09999",
    .ramp_speed = "360",
    .scan_type = "2",
    .distance = "40",
    .time_per_frame = "120",
    .t_ending = "293",
    .shutdown = "y",
    .execute = "y",
    .cell_method = "1",
};
inline const std::string largest_plan = largest_plan_run.text();

// Its points come ten to a whole kelvin, so they share their frame names: a
// plain run takes the plan and says so.
inline const std::string largest_plan_warning =
    "vtcollect: warning: input line " + std::to_string(largest_plan_run.line_of(q::t_step)) +
    ", the temperature step: \"0.09999\" gives points that share "
    "their frame names (points 1 and 2, 90 and 90.09999 K, both name their frames 90K_*.kcd): "
    "taken: the frames of a point overwrite those of the point before\r\n";
// What the largest plan notes on standard error, worked out by hand. 0.09999
// in single precision (0.099990003) walks 2800 steps to 369.972 K, shown
// 369.97, short of 370 K. From 293 K down to 90 K at 360 K/h, 2030 s; 2801
// points of 8 frames of 120 s, 2688960 s; the ramps between them, 279.972 K,
// 2799.72 s: the last scans end at 2693789.72 s, 748 h 16 mn.
inline const std::string largest_plan_notes =
    "vtcollect: note: the final temperature, 370.00 K, is not a point: the last is point 2801, "
    "at 369.97 K\r\n"
    "vtcollect: note: the plan runs longer than 7 days: the scans of its last point end 748 h "
    "16 mn after a start at 293 K, the ramps included\r\n";

// The run of `answers` in an empty directory, without any fault.
inline const run_result& reference(const std::string& answers) {
  static std::map<std::string, run_result> runs;
  auto it = runs.find(answers);
  if (it == runs.end()) it = runs.emplace(answers, run_vtcollect(answers)).first;
  return it->second;
}

// The line that ends every run that changed nothing in the directory.
inline const std::string no_file_was_changed = "vtcollect: no file was changed\r\n";

// An earlier run's complete files in the directory (a phi/chi run, so that an
// omega run would replace some and add others), its script made executable.
inline void place_earlier_run(const std::filesystem::path& work) {
  for (const auto& [name, bytes] : reference(phichi_answers).files) {
    std::ofstream(work / name, std::ios::binary) << bytes;
  }
  std::filesystem::permissions(work / "manip.kccd", std::filesystem::perms(0755));
}

// Options for a run over the earlier run's files; `then` prepares more.
inline run_options over_earlier_run(run_options options = {}) {
  auto then = options.prepare;
  options.prepare = [then](const std::filesystem::path& work) {
    place_earlier_run(work);
    if (then) then(work);
  };
  return options;
}

// Whether a run left the directory exactly as the earlier run had: the same
// names, bytes and permission bits, no temporary.
inline void expect_earlier_run_intact(const run_result& r) {
  static const std::map<std::string, unsigned> modes = [] {
    scratch_directory dir;
    place_earlier_run(dir.work());
    return dir.modes();
  }();
  EXPECT_TRUE(r.files == reference(phichi_answers).files) << "the files changed";
  EXPECT_EQ(r.modes, modes);
}

}  // namespace e2e
