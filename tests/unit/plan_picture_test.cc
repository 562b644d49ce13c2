// The picture of the plan in the dry run's report.
#include "plan_report/plan_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "experiment/acquisition_plan.h"
#include "../worked_examples.h"

namespace vtcollect::plan_picture_test {
namespace {

kappa_ccd_module small_plan() {
  kappa_ccd_module m;
  m.t_initial = 100;
  m.t_final = 120;
  m.t_step = 10;
  m.ramp_speed = 60;
  m.omega_scans = 1;
  m.frame_width = 1;
  m.scan_width = 10;
  m.time_per_frame = 60;
  m.t_ending = 90;
  compute_plan(m);
  return m;
}

TEST(PlanPicture, OfASmallPlanWorkedOutByHand) {
  const kappa_ccd_module m = small_plan();
  EXPECT_EQ(plan_picture(experiment_schedule(m, 100), m.t_ending), worked_plan_picture());
}

// Whatever the plan, the picture stays within its width, ends no line with a
// blank and labels its rows from the highest temperature down.
TEST(PlanPicture, StaysWithinItsWidth) {
  struct {
    const char* what;
    float initial, final, step, speed;
    double start;
  } const cases[] = {
      {"90 to 370 K every 0.1 K", 90, 370, 0.1f, 120, 293},
      {"falling from 370 K", 370, 90, -40, 360, 80},
      {"one point at the start temperature", 150, 150, 1, 1, 150},
      {"a tenth of a kelvin in all", 100, 100.1f, 0.1f, 1, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kappa_ccd_module m = small_plan();
    m.t_initial = c.initial;
    m.t_final = c.final;
    m.t_step = c.step;
    m.ramp_speed = c.speed;
    m.t_ending = c.final;
    compute_plan(m);
    const std::vector<std::string> picture =
        plan_picture(experiment_schedule(m, c.start), m.t_ending);
    ASSERT_GE(picture.size(), 4u);
    for (const std::string& line : picture) {
      EXPECT_LE(line.size(), 72u) << line;
      EXPECT_NE(line.back(), ' ') << line;
      for (const char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << line;  // plain ASCII
    }
    EXPECT_NE(picture[1].find('|'), std::string::npos);
    // Some scans are marked.
    bool scans = false;
    for (const std::string& line : picture) scans = scans || line.find('#') != std::string::npos;
    EXPECT_TRUE(scans);
  }
}

// The rows go every 1, 2 or 5 K times a power of ten, the finest step that
// keeps them to 12, from a multiple of it at or above the highest
// temperature down to one at or below the lowest.
TEST(PlanPicture, RowsAreTheFinestStepThatKeepsThemToTwelve) {
  struct {
    double low, high;
    std::vector<int> labels;
  } const cases[] = {
      {100, 111, {111, 110, 109, 108, 107, 106, 105, 104, 103, 102, 101, 100}},
      {100, 112, {112, 110, 108, 106, 104, 102, 100}},
      {100, 210, {210, 200, 190, 180, 170, 160, 150, 140, 130, 120, 110, 100}},
      {100, 211, {220, 200, 180, 160, 140, 120, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.high);
    // A ramp up from the start to one point, its scans, and back down.
    schedule plan;
    plan.start_temperature = c.low;
    plan.points = {{1, static_cast<float>(c.high), 3600, 7200}};
    plan.ending_reached = 10800;
    const std::vector<std::string> picture = plan_picture(plan, c.low);
    ASSERT_GE(picture.size(), 3u);
    std::vector<int> labels;
    // Between the title and the axis with its labels.
    for (std::size_t i = 1; i + 2 < picture.size(); ++i) {
      labels.push_back(std::stoi(picture[i].substr(0, 5)));
      EXPECT_EQ(picture[i].substr(5, 2), " |") << picture[i];
    }
    EXPECT_EQ(labels, c.labels);
  }
}

// Where a ramp shares a column with the scans beside it, before them or
// after, the cell shows the scans. 100 s a column: a ramp from 100 K to one
// point at 101 K ends mid-column 1, its scans end mid-column 3, and the ramp
// down to 100 K passes 100.5 K in column 33.
TEST(PlanPicture, ScansShowWhereARampSharesTheirColumn) {
  schedule plan;
  plan.start_temperature = 100;
  plan.points = {{1, 101.0f, 150, 350}};
  plan.ending_reached = 6400;
  const std::vector<std::string> picture = plan_picture(plan, 100);
  ASSERT_GE(picture.size(), 3u);
  EXPECT_EQ(picture[1], "  101 |/###" + std::string(30, '\\'));
  EXPECT_EQ(picture[2], "  100 |/" + std::string(32, ' ') + std::string(31, '\\'));
}

// No point, no picture: the report says there is none.
TEST(PlanPicture, NoneWithoutAPoint) {
  kappa_ccd_module m = small_plan();
  m.t_step = 0;
  compute_plan(m);
  EXPECT_TRUE(plan_picture(experiment_schedule(m, 100), m.t_ending).empty());
}

}  // namespace
}  // namespace vtcollect::plan_picture_test
