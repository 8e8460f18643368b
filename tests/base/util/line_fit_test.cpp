#include "base/util/line_fit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vz;

namespace {

std::vector<line_point> straight(size_t n, double slope, double intercept) {
  std::vector<line_point> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = {double(i), intercept + slope * double(i)};
  return p;
}

// The plain least-squares line of the points whose index keep() accepts.
template <class Keep>
std::pair<double, double> plain_fit(const std::vector<line_point>& p, Keep keep) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < p.size(); ++i)
    if (keep(i)) n += 1, sx += p[i].x, sy += p[i].y, sxx += p[i].x * p[i].x, sxy += p[i].x * p[i].y;
  const double b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  return {(sy - b * sx) / n, b};
}

TEST(RobustLineFit, NeedsSixtyFourPoints) {
  double a = 7, b = 7;
  robust_line_fit(straight(63, 2, 5), a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  robust_line_fit(straight(64, 2, 5), a, b);
  EXPECT_NEAR(a, 5, 1e-9);
  EXPECT_NEAR(b, 2, 1e-9);
}

TEST(RobustLineFit, AStraightLineIsFittedWhole) {
  double a = 0, b = 0;
  robust_line_fit(straight(80, -0.25, 12), a, b);
  EXPECT_NEAR(a, 12, 1e-9);
  EXPECT_NEAR(b, -0.25, 1e-9);
}

TEST(RobustLineFit, TheStretchWithAStepIsLeftOut) {
  // 80 points, m = 10. Points 50..59 dropped by 100: bin 5's mean slope falls by 10, bin
  // 6's (the way back) rises by 10. Equally far from the median, the smaller mean comes
  // first and goes: exactly points 50..59.
  std::vector<line_point> p = straight(80, 2, 5);
  for (size_t i = 50; i < 60; ++i) p[i].y -= 100;
  double a = 0, b = 0;
  robust_line_fit(p, a, b);
  EXPECT_NEAR(a, 5, 1e-9);
  EXPECT_NEAR(b, 2, 1e-9);
  // The whole series would have tilted the line.
  const auto all = plain_fit(p, [](size_t) { return true; });
  EXPECT_GT(std::fabs(all.second - 2), 0.1);

  // Raised instead, the way back has the smaller mean: bin 6 (points 60..69) goes.
  for (size_t i = 50; i < 60; ++i) p[i].y += 200;
  robust_line_fit(p, a, b);
  const auto expected = plain_fit(p, [](size_t i) { return i < 60 || i >= 70; });
  EXPECT_NEAR(a, expected.first, 1e-9);
  EXPECT_NEAR(b, expected.second, 1e-9);
}

TEST(RobustLineFit, PointsBeyondTheEightStretchesAlwaysStay) {
  // 70 points, m = 8: bins cover 0..63; the step in bin 3 goes, the last six points stay.
  std::vector<line_point> p = straight(70, 1, 0);
  for (size_t i = 26; i < 32; ++i) p[i].y -= 40;
  for (size_t i = 64; i < 70; ++i) p[i].y += 3;
  double a = 0, b = 0;
  robust_line_fit(p, a, b);
  const auto expected = plain_fit(p, [](size_t i) { return i / 8 != 3; });
  EXPECT_NEAR(a, expected.first, 1e-9);
  EXPECT_NEAR(b, expected.second, 1e-9);
}

TEST(RobustLineFit, RepeatedXGivesANumber) {
  std::vector<line_point> p = straight(64, 1, 0);
  p[10].x = p[9].x;  // a zero step in x
  double a = 0, b = 0;
  robust_line_fit(p, a, b);
  EXPECT_TRUE(std::isfinite(a));
  EXPECT_TRUE(std::isfinite(b));

  std::vector<line_point> column(64, {3.0, 0.0});
  for (size_t i = 0; i < column.size(); ++i) column[i].y = double(i % 4);
  robust_line_fit(column, a, b);
  EXPECT_EQ(b, 0);
  EXPECT_NEAR(a, 1.5, 1e-9);
}

}  // namespace
