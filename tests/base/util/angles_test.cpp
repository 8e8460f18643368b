/*
 * Pins the angle helpers at the places where such formulas tend to break: the axes, the zero
 * vector, the quadrant borders and differences that cross a full turn. Each test runs a table of
 * inputs, with the failing row named by its trace.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/util/angles.h"

TEST(angles, direction_of_a_vector) {
  struct direction_case {
    float x, y, deg;
  };
  // The results do not share one range: straight down is -90, yet (-1, -2) gives 180 + 63.435 =
  // 243.435 and (2, -1) gives 360 - 26.565 = 333.435.
  const direction_case cases[] = {
      {1, 0, 0},       {0, 1, 90},        {-1, 0, 180},      {0, -1, -90},
      {1, -2, -63.435f},  // x >= 0, y < 0, |y| >= |x|: the -90..-45 form
      {-1, -2, 243.435f}, {2, -1, 333.435f}, {1, 1, 45},     {-2, 1, 153.435f},
      {0, 0, 0},  // no direction: 0, not NaN
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const float a = vz::direction_angle_deg(c.x, c.y);
    EXPECT_FALSE(std::isnan(a));
    EXPECT_NEAR(a, c.deg, 1e-3);
  }
}

TEST(angles, single_precision_arctangent) {
  const float pi = float(std::numbers::pi);
  struct atan_case {
    float y, x, rad;
  };
  // Unlike std::atan2, a zero x with a zero y gives pi/2 and not 0.
  const atan_case cases[] = {
      {0, 0, pi / 2}, {1, 0, pi / 2}, {-1, 0, -pi / 2}, {1, 1, pi / 4},
      {0, -1, pi},    {-1, -1, -3 * pi / 4},            {1, -1, 3 * pi / 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "," << c.x);
    EXPECT_NEAR(vz::arctan2_single(c.y, c.x), c.rad, 1e-6);
  }
}

TEST(angles, wrapped_differences) {
  struct wrap_case {
    float a, b, diff, sub360, sub180;
  };
  // Only sub180 takes the shorter way round: 350 - 10 is 340 for the other two but -20 here. Whole
  // turns drop out first, so 10 - 730 = -720 gives 0.
  const wrap_case cases[] = {
      {0, 180, 180, -180, 180}, {180, 0, 180, 180, 180},  // 180 and -180 both give 180
      {10, 730, 0, -0, 0},      {350, 10, 340, 340, -20},
      {10, 350, 340, -340, 20}, {725, 0, 5, 5, 5},
      {-725, 0, 5, -5, -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
    EXPECT_FLOAT_EQ(vz::angle_diff_deg(c.a, c.b), c.diff);
    EXPECT_FLOAT_EQ(vz::angle_sub_wrap360(c.a, c.b), c.sub360);
    EXPECT_FLOAT_EQ(vz::angle_sub_wrap180(c.a, c.b), c.sub180);
  }
  // The wrapped range includes 180 but not -180, so a half turn has a single value.
  EXPECT_FLOAT_EQ(vz::angle_wrap180(-180), 180);
  EXPECT_FLOAT_EQ(vz::angle_wrap180(540), 180);
  const auto sc = vz::sincos_deg(30);
  EXPECT_NEAR(sc.sin, 0.5, 1e-12);
  EXPECT_NEAR(sc.cos, std::sqrt(3.0) / 2, 1e-12);
}
