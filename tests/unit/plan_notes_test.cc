// What a plan holds that the operator should hear of: the points whose files
// take the same names, and the notes on a plan as asked that may surprise;
// with the texts of the end by the clock they are shown with.
#include "experiment/plan_notes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "experiment/acquisition_plan.h"

namespace vtcollect::plan_notes_test {
namespace {

// Omega scans of `frames` frames of 1 degree, `seconds` each.
kappa_ccd_module series(float initial, float final, float step, float speed = 120,
                        int frames = 30, float seconds = 20) {
  kappa_ccd_module m;
  m.t_initial = initial;
  m.t_final = final;
  m.t_step = step;
  m.ramp_speed = speed;
  m.omega_scans = 1;
  m.frame_width = 1;
  m.scan_width = static_cast<float>(frames);
  m.time_per_frame = seconds;
  m.t_ending = 293;
  compute_plan(m);
  return m;
}

struct group {
  std::string name;
  std::vector<std::int32_t> numbers;
  bool operator==(const group&) const = default;
};

std::vector<group> groups_of(const kappa_ccd_module& m) {
  std::vector<group> out;
  for (const shared_names& g : points_sharing_names(m)) {
    group plain{g.name, {}};
    for (const numbered_point& p : g.points) plain.numbers.push_back(p.number);
    out.push_back(plain);
  }
  return out;
}

// The points and their whole temperatures, worked out by hand: a point
// shares the names of the point before when both truncate to one whole K.
TEST(PointsSharingNames, GroupsOfTheSeries) {
  struct {
    const char* what;
    kappa_ccd_module m;
    std::vector<group> groups;
  } const cases[] = {
      // 100, 100.5 | 101, 101.5 | 102
      {"every 0.5 K up", series(100, 102, 0.5f), {{"100K", {1, 2}}, {"101K", {3, 4}}}},
      // 102 | 101.5, 101 | 100.5, 100: truncated, never rounded
      {"every 0.5 K down", series(102, 100, -0.5f), {{"101K", {2, 3}}, {"100K", {4, 5}}}},
      // 99, 99.5 | 100, 100.5 | 101: two digits below 100 K
      {"across 100 K", series(99, 101, 0.5f), {{"99K", {1, 2}}, {"100K", {3, 4}}}},
      // 4 points (1 / 0.3 + 1), 100 to 100.9: all one name
      {"every 0.3 K", series(100, 101, 0.3f), {{"100K", {1, 2, 3, 4}}}},
      // 99.9 | 100.9 | 101.9: apart by a whole K, none shares
      {"every 1 K from 99.9", series(99.9f, 101.9f, 1), {}},
      {"every 20 K", series(100, 300, 20), {}},
      {"one point", series(150, 150, 1), {}},
      {"no point (step 0)", series(100, 300, 0), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(groups_of(c.m), c.groups);
  }
}

// 90 to 370 K every 0.1 K: 2800 points, about ten to each whole K (the
// float step drifts, so where each name begins is not worked out here), so
// every point shares its names, each once, in order.
TEST(PointsSharingNames, TheWholeRangeEveryTenthOfAKelvin) {
  const kappa_ccd_module m = series(90, 370, 0.1f);
  ASSERT_EQ(m.n_temperatures, 2800);
  const std::vector<shared_names> groups = points_sharing_names(m);
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.front().name, "90K");
  std::size_t points = 0;
  std::int32_t next = 1;
  for (const shared_names& g : groups) {
    ASSERT_GE(g.points.size(), 2u);
    EXPECT_GE(g.points.front().number, next);  // in order, never twice
    next = g.points.back().number + 1;
    points += g.points.size();
  }
  EXPECT_EQ(points, 2800u);  // no point has a whole K of its own
}

TEST(PlanNotes, FinalTemperatureNotAPoint) {
  struct {
    const char* what;
    kappa_ccd_module m;
    bool is_a_point;
    std::vector<std::string> notes;
  } const cases[] = {
      {"every 20 K", series(100, 300, 20), true, {}},
      {"falling every 50 K", series(300, 100, -50), true, {}},
      {"one point", series(150, 150, 1), true, {}},
      // 0.2f is a hair above 0.2: 1000 points, the last at 299.80 K (one
      // frame of 1 s each, so that the plan stays within a week)
      {"every 0.2 K",
       series(100, 300, 0.2f, 120, 1, 1),
       false,
       {"the final temperature, 300.00 K, is not a point: the last is point 1000, at 299.80 K"}},
      // 1 / 0.3 + 1: 4 points, the last at 100.90 K
      {"every 0.3 K",
       series(100, 101, 0.3f),
       false,
       {"the final temperature, 101.00 K, is not a point: the last is point 4, at 100.90 K"}},
      // The cryostat goes to 100.00 K, which is not 100.001 K
      {"a final temperature with three decimals",
       series(100, 100.001f, 1),
       false,
       {"the final temperature, 100.001 K, is not a point: the last is point 1, at 100.00 K"}},
      {"no point", series(100, 300, 0), false, {}},
      // 247 steps of 0.03f (a hair below 0.03) end a hair below 97.41,
      // which nkcd.cmd writes as 97.41 all the same
      {"a sum of steps a hair below the final", series(90, 97.41f, 0.03f), true, {}},
      // A final of three decimals that is the one point: only the file
      // rounds it
      {"the one point, with three decimals",
       series(100.627f, 100.627f, 1),
       true,
       {"the final temperature, 100.627 K, is point 1, which nkcd.cmd writes with two decimals, "
        "as 100.63 K"}},
      // 200.128 - 2 * 50 in single precision is one unit in the last place
      // above 100.128
      {"falling to a final of three decimals",
       series(200.128f, 100.128f, -50),
       true,
       {"the final temperature, 100.128 K, is point 3, which nkcd.cmd writes with two decimals, "
        "as 100.13 K"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(final_temperature_is_a_point(c.m), c.is_a_point);
    EXPECT_EQ(plan_notes(c.m), c.notes);
  }
}

// 27 points from 100 to 360 K every 10 K at 60 K/h, 180 frames of 120 s:
// 6 h of scans per point, 583200 s in all, and 26 ramps of 10 min, 15600 s.
// From 200 K the first ramp takes 100 min, 6000 s: 604800 s, 7 days
// exactly, no note. One kelvin further up is one minute more.
TEST(PlanNotes, LongerThanAWeek) {
  const kappa_ccd_module m = series(100, 360, 10, 60, 180, 120);
  ASSERT_EQ(m.n_temperatures, 27);
  struct {
    double start;
    std::vector<std::string> notes;
  } const cases[] = {
      {200, {}},
      {201,
       {"the plan runs longer than 7 days: the scans of its last point end 168 h 1 mn after a "
        "start at 201 K, the ramps included"}},
      // From room temperature: 193 K, 11580 s; 610380 s is 169 h 33 mn.
      {293,
       {"the plan runs longer than 7 days: the scans of its last point end 169 h 33 mn after a "
        "start at 293 K, the ramps included"}},
      {100, {}},  // 598800 s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(plan_notes(m, c.start), c.notes);
  }
}

// Both notes at once, in the order they are named: the final temperature
// first.
TEST(PlanNotes, BothInOrder) {
  const kappa_ccd_module m = series(100, 369, 10, 60, 180, 120);  // 27 points, 100 to 360
  const std::vector<std::string> notes = plan_notes(m, 201);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0],
            "the final temperature, 369.00 K, is not a point: the last is point 27, at 360.00 K");
  EXPECT_EQ(notes[1].substr(0, 34), "the plan runs longer than 7 days: ");
}

TEST(EndByTheClock, Texts) {
  EXPECT_EQ(duration_text(0), "0 h 0 mn");
  EXPECT_EQ(duration_text(18600), "5 h 10 mn");
  EXPECT_EQ(duration_text(18599), "5 h 9 mn");  // the minutes begun
  EXPECT_EQ(duration_text(60480000 + 3600 * 16), "16816 h 0 mn");
  EXPECT_EQ(duration_text(-1), "unknown");

  EXPECT_EQ(kelvin_text(293), "293 K");
  EXPECT_EQ(kelvin_text(100.5), "100.50 K");
  EXPECT_EQ(kelvin_text(77.125), "77.125 K");

  // In UTC: the epoch was a Thursday; 59 days later, 1 March, a Sunday.
  ASSERT_EQ(setenv("TZ", "UTC", 1), 0);
  tzset();
  EXPECT_EQ(day_and_time(0, 0), "Thu 01 Jan 00:00");
  EXPECT_EQ(day_and_time(0, 18600), "Thu 01 Jan 05:10");
  EXPECT_EQ(day_and_time(0, 86399), "Thu 01 Jan 23:59");  // the minute begun
  EXPECT_EQ(day_and_time(0, 59 * 86400), "Sun 01 Mar 00:00");
  EXPECT_EQ(day_and_time(3600, 7 * 86400 + 60), "Thu 08 Jan 01:01");
  EXPECT_EQ(day_and_time(0, -1), "unknown");
}

}  // namespace
}  // namespace vtcollect::plan_notes_test
