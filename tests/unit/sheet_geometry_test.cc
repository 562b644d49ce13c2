// The sheet's profile: its axes' round ticks and where a moment of the
// plan's clock at a temperature falls on the drawing.
#include "plan_sheet/sheet_geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vtcollect::sheet_geometry_test {
namespace {

TEST(SheetGeometry, AxesTakeRoundStepsAndEndOnTicks) {
  struct {
    double from, to;
    int most;
    double low, high, step;
  } const cases[] = {
      {100, 300, 8, 100, 300, 50},      // 200 K in 4 steps of 50 (steps of 20 would be 10)
      {0, 5.1667, 12, 0, 5.5, 0.5},     // the README's plan: 5:10:00 in steps of half an hour
      {0, 748.5, 12, 0, 800, 100},      // the largest plan: 748 h
      {90, 370, 8, 50, 400, 50},        // ends widened to ticks
      {289.8, 370, 8, 280, 380, 20},
      {0, 0.25, 12, 0, 0.25, 0.05},     // a quarter of an hour in steps of 3 minutes
      {150, 150, 8, 135, 165, 5},       // no span: a tenth of the value either side
      {300, 100, 8, 100, 300, 50},      // given the wrong way round
      {-20, 20, 4, -20, 20, 10},
      {0, std::numeric_limits<double>::infinity(), 8, -1, 1, 0.5},    // no number: an axis around 0, not a loop without end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
    const axis a = round_axis(c.from, c.to, c.most);
    EXPECT_DOUBLE_EQ(a.step, c.step);
    EXPECT_NEAR(a.low, c.low, 1e-9);
    EXPECT_NEAR(a.high, c.high, 1e-9);
    ASSERT_GE(a.ticks.size(), 2u);
    EXPECT_LE(static_cast<int>(a.ticks.size()) - 1, c.most);
    EXPECT_NEAR(a.ticks.front(), a.low, 1e-9);
    EXPECT_NEAR(a.ticks.back(), a.high, 1e-9);
    for (std::size_t k = 1; k < a.ticks.size(); ++k) {
      EXPECT_NEAR(a.ticks[k] - a.ticks[k - 1], a.step, 1e-9);
    }
  }
}

TEST(SheetGeometry, TickLabelsTakeTheStepsDecimals) {
  struct {
    double value, step;
    const char* label;
  } const cases[] = {
      {0, 0.5, "0.0"},   {1.5, 0.5, "1.5"}, {300, 50, "300"}, {0.15, 0.05, "0.15"},
      {-0.0, 10, "0"},   {-20, 10, "-20"},  {700, 100, "700"}, {2, 0.2, "2.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(tick_label(c.value, c.step), c.label);
  }
}

// The README's plan on the frame: 0 to 5.5 h across 1000 - 64 - 24 = 912
// units from x = 64, 100 to 300 K over 520 - 24 - 76 = 420 units from y = 24
// downwards.
TEST(SheetGeometry, APointFallsWhereItsClockAndTemperatureSay) {
  const frame f = profile_frame(5 * 3600 + 10 * 60, 100, 300);
  ASSERT_DOUBLE_EQ(f.hours.high, 5.5);
  ASSERT_DOUBLE_EQ(f.kelvin.low, 100);
  ASSERT_DOUBLE_EQ(f.kelvin.high, 300);
  struct {
    double seconds, kelvin, x, y;
  } const cases[] = {
      {0, 300, 64, 24},                         // the start at the top left
      {0, 100, 64, 444},                        // the bottom left corner
      {5.5 * 3600, 100, 976, 444},              // the right end of the time axis
      {5790, 100, 64 + 912 * (5790 / 19800.0), 444},  // point 1's scans start, 1:36:30
      {18390, 300, 64 + 912 * (18390 / 19800.0), 24},  // point 11's scans end, 5:06:30
      {18600, 293, 64 + 912 * (18600 / 19800.0), 24 + 420 * (7 / 200.0)},  // the end, 293 K
      {9900, 200, 520, 234},                    // half way both ways
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(c.kelvin) + " K");
    const place p = place_of(f, c.seconds, c.kelvin);
    EXPECT_NEAR(p.x, c.x, 1e-9);
    EXPECT_NEAR(p.y, c.y, 1e-9);
  }
}

TEST(SheetGeometry, CoordinatesHaveOneDecimalAtMost) {
  struct {
    double v;
    const char* text;
  } const cases[] = {{64, "64"}, {64.04, "64"}, {64.06, "64.1"}, {-0.01, "0"}, {999.96, "1000"},
                     {-3.26, "-3.3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(coordinate(c.v), c.text);
  }
}

}  // namespace
}  // namespace vtcollect::sheet_geometry_test
