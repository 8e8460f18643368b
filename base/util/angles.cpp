#include "base/util/angles.h"

#include <cmath>
#include <numbers>

namespace vz {

namespace {
constexpr double kDegPerRad = 57.29577951308232;

// 360 off twice while d >= limit, then 360 on twice while d <= -limit.
float wrap_twice(float d, float limit) {
  for (int i = 0; i < 2; ++i)
    if (d >= limit) d -= 360;
  for (int i = 0; i < 2; ++i)
    if (d <= -limit) d += 360;
  return d;
}
}  // namespace

sin_cos sincos_deg(double angle) {
  const double r = angle * std::numbers::pi / 180.0;
  return {std::cos(r), std::sin(r)};
}

float direction_angle_deg(float x, float y) {
  const double r = std::sqrt(double(x) * x + double(y) * y);
  if (r == 0) return 0;  // no direction: arcsin(0/0) would give NaN
  if (std::fabs(y) >= std::fabs(x)) {
    const double a = std::asin(y / r) * kDegPerRad;
    return float(x < 0 ? 180 - a : a);
  }
  const double a = std::acos(x / r) * kDegPerRad;
  return float(y < 0 ? 360 - a : a);
}

float arctan2_single(float y, float x) {
  const double pi = std::numbers::pi;
  if (x == 0) return float(y >= 0 ? pi / 2 : -pi / 2);
  const double a = std::atan(double(y / x));  // the quotient in single precision
  if (x > 0) return float(a);
  return float(y >= 0 ? a + pi : a - pi);
}

float angle_diff_deg(float a, float b) {
  float d = std::fabs(a - b);
  if (d >= 360) d -= 360;
  if (d >= 360) d -= 360;
  return d;
}

float angle_sub_wrap360(float a, float b) { return wrap_twice(a - b, 360); }

// So 180 and -180 both give 180.
float angle_sub_wrap180(float a, float b) { return wrap_twice(a - b, 180); }

float angle_wrap180(float a) { return angle_sub_wrap180(a, 0); }

}  // namespace vz
