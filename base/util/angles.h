// Angle helpers, in degrees unless the name says otherwise.
#pragma once

namespace vz {

struct sin_cos {
  double cos, sin;
};
sin_cos sincos_deg(double angle);

// Direction of the vector (x, y). Results lie in 0..360, except that vectors with
// x >= 0, y < 0 and |y| >= |x| give -90..-45; callers use the result only through sine,
// cosine or a wrapped difference. The zero vector gives 0.
float direction_angle_deg(float x, float y);
// atan2 in radians, single precision; x = 0 gives +pi/2 for y >= 0 (also y = 0).
float arctan2_single(float y, float x);

float angle_diff_deg(float a, float b);     // |a - b| brought below 360 (twice at most)
float angle_sub_wrap360(float a, float b);  // a - b into (-360, 360)
float angle_sub_wrap180(float a, float b);  // a - b into (-180, 180]; 180 and -180 give 180
float angle_wrap180(float a);

}  // namespace vz
