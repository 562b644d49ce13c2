// The clock of an experiment: ramps, the schedule of every point, the
// second a clock shows, and the plan's totals cut once so that they add up.
#include "experiment/schedule.h"

#include <gtest/gtest.h>

#include <limits>

#include "experiment/acquisition_plan.h"
#include "../example_record.h"

namespace vtcollect::schedule_test {
namespace {

TEST(Schedule, RampSeconds) {
  EXPECT_DOUBLE_EQ(ramp_seconds(293, 100, 120), 5790);  // 193 K at 120 K/h
  EXPECT_DOUBLE_EQ(ramp_seconds(100, 293, 120), 5790);  // up or down alike
  EXPECT_DOUBLE_EQ(ramp_seconds(300, 293, 120), 210);
  EXPECT_DOUBLE_EQ(ramp_seconds(293, 293, 1), 0);
  EXPECT_DOUBLE_EQ(ramp_seconds(90, 370, 1), 1008000);
}

// A clock shows the second that has begun: 59.9 s is still 0:00:59, so that
// the clock agrees with the summary, which cuts its minutes.
TEST(Schedule, ClockSecondsAreTheSecondsBegun) {
  struct {
    double exact;
    std::int64_t shown;
  } const cases[] = {
      {0, 0},
      {59.4, 59},
      {59.5, 59},
      {59.99, 59},
      {3599.5, 3599},
      {5790, 5790},
      {5789.9999999, 5790},  // arithmetic noise, not a second begun
      {6069600, 6069600},
      {-1, -1},
      {std::numeric_limits<double>::infinity(), -1},
      {std::numeric_limits<double>::quiet_NaN(), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exact);
    EXPECT_EQ(clock_seconds(c.exact), c.shown);
  }
}

// The counts and times of the plan, worked out again from the answers.
kappa_ccd_module planned(kappa_ccd_module m) {
  compute_plan(m);
  return m;
}

// 11 points of 30 frames, 6600 s of frames and 6000 s of ramps between the
// points: the plan summary of the README's example run, which the example
// record holds.
TEST(Schedule, PlanOfTheExampleRun) {
  const kappa_ccd_module m = planned(example_record()
                                         .with_points(0)
                                         .with_frames_per_scan(0)
                                         .with_acquisition_time(0)
                                         .with_control_time(0));
  EXPECT_EQ(m.n_temperatures, 11);
  EXPECT_EQ(m.frames_per_scan, 30);
  EXPECT_EQ(m.acquisition_time, 6600);
  EXPECT_EQ(m.control_time, 6000);
  const kappa_ccd_module example = example_record();
  EXPECT_EQ(example.n_temperatures, 11);
  EXPECT_EQ(example.frames_per_scan, 30);
  EXPECT_EQ(example.acquisition_time, 6600);
  EXPECT_EQ(example.control_time, 6000);
}

// 193 K from room temperature to the first point; 600 s of scans and 600 s
// of ramp per point after it; 7 K from the last point down to 293 K.
TEST(Schedule, OfTheExampleRun) {
  const schedule s = experiment_schedule(planned(example_record()));
  ASSERT_EQ(s.points.size(), 11u);
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.points[i].number, static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(s.points[i].temperature, 100.0f + 20.0f * static_cast<float>(i));
    EXPECT_DOUBLE_EQ(s.points[i].scans_start, 5790.0 + 1200.0 * static_cast<double>(i));
    EXPECT_DOUBLE_EQ(s.points[i].scans_end, s.points[i].scans_start + 600);
  }
  EXPECT_DOUBLE_EQ(s.ending_reached, 5790 + 10 * 1200 + 600 + 210);
}

// Falling from 300 K, phi/chi scans (8 frames of 30 s), 60 K/h: 7 K up
// from room temperature first, 50 K (3000 s) between the points, then 200 K
// (12000 s) back up to 300 K.
TEST(Schedule, OfAFallingPhiChiRun) {
  const schedule s = experiment_schedule(planned(example_record()
                                                     .with_phichi_scans()
                                                     .with_initial(300)
                                                     .with_final(100)
                                                     .with_step(-50)
                                                     .with_ramp_speed(60)
                                                     .with_time_per_frame(30)
                                                     .with_ending(300)));
  ASSERT_EQ(s.points.size(), 5u);
  EXPECT_DOUBLE_EQ(s.points[0].scans_start, 420);
  EXPECT_DOUBLE_EQ(s.points[0].scans_end, 660);
  EXPECT_DOUBLE_EQ(s.points[1].scans_start, 3660);
  EXPECT_EQ(s.points[4].temperature, 100.0f);
  EXPECT_DOUBLE_EQ(s.points[4].scans_end, 420 + 5 * 240 + 4 * 3000);
  EXPECT_DOUBLE_EQ(s.ending_reached, 420 + 5 * 240 + 4 * 3000 + 12000);
}

// 200 points every 0.1 K at 1 K/h, phi/chi scans of 8 frames of 20 s: 193 K
// (694800 s) from room temperature, then 360 s of ramp and 160 s of scans
// per point. Summed point by point, the ramps of 0.1 K in single precision
// drifted a second behind by point 197; each start is the whole second of
// its own product.
TEST(Schedule, ManyPointsDoNotDrift) {
  const schedule s = experiment_schedule(planned(example_record()
                                                     .with_phichi_scans()
                                                     .with_initial(100)
                                                     .with_final(119.9f)
                                                     .with_step(0.1f)
                                                     .with_ramp_speed(1)
                                                     .with_time_per_frame(20)));
  ASSERT_EQ(s.points.size(), 200u);
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(clock_seconds(s.points[i].scans_start), 694800 + 520 * static_cast<std::int64_t>(i));
    EXPECT_EQ(clock_seconds(s.points[i].scans_end), 694960 + 520 * static_cast<std::int64_t>(i));
  }
}

// Without a point the clock is the ramp from room temperature to the end.
TEST(Schedule, NoPointGoesStraightToTheEnding) {
  const schedule s = experiment_schedule(
      planned(example_record().with_step(0).with_ramp_speed(60).with_ending(233)));
  EXPECT_TRUE(s.points.empty());
  EXPECT_DOUBLE_EQ(s.ending_reached, 3600);
}

// The totals are cut once from their exact sum: with halves of a second in
// both, each cut alone would give 22 + 10 = 32, one short of the 33 s begun.
TEST(Schedule, ShownEstimateAddsUp) {
  struct {
    float acquisition;
    float control;
    estimate_clock shown;
  } const cases[] = {
      {6600, 6000, {6600, 6000, 12600}},
      {22.5f, 10.5f, {22, 11, 33}},
      {3599.5f, 0, {3599, 0, 3599}},  // printed as 0 h 59 mn
      {0, 0, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.acquisition);
    const estimate_clock e = shown_estimate(
        example_record().with_acquisition_time(c.acquisition).with_control_time(c.control));
    EXPECT_EQ(e.acquisition, c.shown.acquisition);
    EXPECT_EQ(e.control, c.shown.control);
    EXPECT_EQ(e.estimate, c.shown.estimate);
  }
}

}  // namespace
}  // namespace vtcollect::schedule_test
