/*
 * Checks that a record's first temperature, step and count yield the expected series of points,
 * and that a temperature is cut to whole kelvins when written as text.
 */
#include "experiment/point_temperatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../example_record.h"

namespace vtcollect::point_temperatures_test {
namespace {

// Gathers the values in the order for_each_point passes them to its callback, so a test can
// compare the whole series at once.
std::vector<float> points(float t_initial, float t_step, std::int32_t n) {
  const kappa_ccd_module m =
      example_record().with_initial(t_initial).with_step(t_step).with_points(n);
  std::vector<float> seen;
  for_each_point(m, [&](float t_current) { seen.push_back(t_current); });
  return seen;
}

TEST(PointTemperatures, EachPointIsTheStepTimesItsIndexAfterTheFirst) {
  EXPECT_EQ(points(100, 10, 3), (std::vector<float>{100, 110, 120}));
  EXPECT_EQ(points(300, -20, 2), (std::vector<float>{300, 280}));
  EXPECT_EQ(points(150, 0, 1), (std::vector<float>{150}));
}

TEST(PointTemperatures, NoPointForACountOfZeroOrLess) {
  // The lowest 32-bit value is written as a difference because 2147483648 does not fit an int:
  // negating it would give the list mixed types, which does not compile.
  for (std::int32_t n : {0, -1, -2147483647 - 1}) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(points(100, 10, n).empty());
  }
}

// 300 + 170 * (-1.1f), formed in double, is 112.9999959468841552734375; the
// nearest single-precision value is 113 - 2^-17, not 113.
TEST(PointTemperatures, PointIsFormedInDoubleAndRoundedOnce) {
  const std::vector<float> falling = points(300, -1.1f, 171);
  // Stops the test here on a short series, since falling[170] would then read past the end.
  ASSERT_EQ(falling.size(), 171u);
  EXPECT_EQ(falling[170], std::nextafter(113.0f, 0.0f));
  EXPECT_EQ(falling[2], static_cast<float>(300.0 + 2 * static_cast<double>(-1.1f)));
}

TEST(PointTemperatures, WrittenForms) {
  struct row {
    float t;
    const char* three_char;
    const char* short_form;
  };
  // 99.996 gives 99, not 100: the fraction is dropped, not rounded. Below 100 only the
  // three-character form has a leading blank, but NaN gives a padded 0 in both.
  for (const row& r : std::initializer_list<row>{{95.99f, " 95", "95"},
                                                 {99.996f, " 99", "99"},
                                                 {100.0f, "100", "100"},
                                                 {370.0f, "370", "370"},
                                                 {std::nanf(""), "  0", "  0"}}) {
    SCOPED_TRACE(r.t);
    EXPECT_EQ(three_char_temperature(r.t), r.three_char);
    EXPECT_EQ(short_temperature(r.t), r.short_form);
  }
}

}  // namespace
}  // namespace vtcollect::point_temperatures_test
