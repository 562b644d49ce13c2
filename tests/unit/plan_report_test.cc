// The arithmetic of the plan report: ramps, clock texts and the clock of
// every point; and what the directory holds under a file's name.
#include "plan_report/plan_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "experiment/acquisition_plan.h"
#include "scratch_directory.h"

namespace vtcollect {
namespace {

TEST(PlanReport, ClockText) {
  struct {
    double seconds;
    const char* text;
  } const cases[] = {
      {0, "0:00:00"},
      {59.4, "0:00:59"},
      {59.5, "0:01:00"},  // rounded to the nearest second, halves up
      {5790, "1:36:30"},
      {3599.5, "1:00:00"},
      {36000, "10:00:00"},
      {6069600, "1686:00:00"},  // hours take the digits they need
      {-1, "unknown"},
      {std::numeric_limits<double>::infinity(), "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(clock_text(c.seconds), c.text);
  }
}

TEST(PlanReport, RampSeconds) {
  EXPECT_DOUBLE_EQ(ramp_seconds(293, 100, 120), 5790);  // 193 K at 120 K/h
  EXPECT_DOUBLE_EQ(ramp_seconds(100, 293, 120), 5790);  // up or down alike
  EXPECT_DOUBLE_EQ(ramp_seconds(300, 293, 120), 210);
  EXPECT_DOUBLE_EQ(ramp_seconds(293, 293, 1), 0);
  EXPECT_DOUBLE_EQ(ramp_seconds(90, 370, 1), 1008000);
}

kappa_ccd_module omega_100_300_by_20() {
  kappa_ccd_module m;
  m.t_initial = 100;
  m.t_final = 300;
  m.t_step = 20;
  m.ramp_speed = 120;
  m.omega_scans = 1;
  m.frame_width = 1;
  m.scan_width = 30;
  m.time_per_frame = 20;
  compute_plan(m);
  return m;
}

// 193 K from room temperature to the first point; 600 s of scans and 600 s
// of ramp per point after it.
TEST(PlanReport, ScheduleOfTheExampleRun) {
  const std::vector<point_times> points = point_schedule(omega_100_300_by_20());
  ASSERT_EQ(points.size(), 11u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(points[i].number, static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(points[i].temperature, 100.0f + 20.0f * static_cast<float>(i));
    EXPECT_DOUBLE_EQ(points[i].scans_start, 5790.0 + 1200.0 * static_cast<double>(i));
    EXPECT_DOUBLE_EQ(points[i].scans_end, points[i].scans_start + 600);
  }
}

// Falling from 300 K, phi/chi scans (8 frames of 30 s), 60 K/h: 7 K up
// from room temperature first, 50 K (3000 s) between the points.
TEST(PlanReport, ScheduleOfAFallingPhiChiRun) {
  kappa_ccd_module m;
  m.t_initial = 300;
  m.t_final = 100;
  m.t_step = -50;
  m.ramp_speed = 60;
  m.phichi_scans = 1;
  m.time_per_frame = 30;
  compute_plan(m);
  const std::vector<point_times> points = point_schedule(m);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_DOUBLE_EQ(points[0].scans_start, 420);
  EXPECT_DOUBLE_EQ(points[0].scans_end, 660);
  EXPECT_DOUBLE_EQ(points[1].scans_start, 3660);
  EXPECT_EQ(points[4].temperature, 100.0f);
  EXPECT_DOUBLE_EQ(points[4].scans_end, 420 + 5 * 240 + 4 * 3000);
}

TEST(PlanReport, NoPointNoSchedule) {
  kappa_ccd_module m = omega_100_300_by_20();
  m.t_step = 0;
  compute_plan(m);
  EXPECT_TRUE(point_schedule(m).empty());
}

class LookAtTest : public scratch_directory_test {};

TEST_F(LookAtTest, WhatTheDirectoryHolds) {
  { std::ofstream("TK_HTML.buf", std::ios::binary) << "! TITLE: Si\r\n!\r\n"; }
  { std::ofstream("TK_input", std::ios::binary) << "no line end"; }
  { std::ofstream("TK_denzo_x.buf", std::ios::binary) << std::string(1000, 'x') << "\n"; }
  std::filesystem::create_directory("nkcd.cmd");

  const existing_file missing = look_at("manip.kccd");
  EXPECT_FALSE(missing.exists);

  const existing_file list = look_at("TK_HTML.buf");
  EXPECT_TRUE(list.exists);
  EXPECT_TRUE(list.regular);
  EXPECT_EQ(list.first_line, "! TITLE: Si");

  EXPECT_EQ(look_at("TK_input").first_line, "no line end");
  EXPECT_EQ(look_at("TK_denzo_x.buf").first_line, std::string(256, 'x'));  // enough to show

  const existing_file directory = look_at("nkcd.cmd");
  EXPECT_TRUE(directory.exists);
  EXPECT_FALSE(directory.regular);
}

}  // namespace
}  // namespace vtcollect
