/*
 * Turns a scaled quaternion into whole-degree angles, and draws a box turned by such angles as a
 * list of flat, shaded quadrilaterals. The renderer rotates and scales eight fixed corners, then
 * for each of six faces derives an outward normal, drops the face if it looks away from the eye,
 * shades it and projects its corners with perspective. The eye sits on the negative Z axis looking
 * towards positive Z, so a larger Z is farther away. No state is kept between calls.
 */
#include "diagnostics/imucharts/orientation_3d.h"

#include <algorithm>
#include <cmath>

namespace vz {

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 1.0 / kRadToDeg;
constexpr double kBoxScale = 1.8;
// The viewer stands this far in front of the box; the focal length fits the box's length to
// about half the picture's width at the layout's size.
constexpr double kViewDistance = 150;
constexpr double kFocal = 400;
constexpr double kLayoutHeight = 278;
constexpr double kLightIntensity = 0.5;

using vec = std::array<double, 3>;

vec sub(const vec& a, const vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const vec& a, const vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec cross(const vec& a, const vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
vec unit(const vec& a) {
  const double n = std::sqrt(dot(a, a));
  return n > 0 ? vec{a[0] / n, a[1] / n, a[2] / n} : a;
}

// An angle of the quaternion's atan2 in single precision: +90° when both arguments are 0.
float atan2_single(float y, float x) {
  if (x == 0) return y >= 0 ? float(M_PI / 2) : float(-M_PI / 2);
  return std::atan2(y, x);
}

float whole_degrees(double radians) { return float(std::nearbyint(radians * kRadToDeg)); }

vec rotate_x(const vec& p, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {p[0], c * p[1] - s * p[2], s * p[1] + c * p[2]};
}
vec rotate_y(const vec& p, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c * p[0] + s * p[2], p[1], -s * p[0] + c * p[2]};
}
vec rotate_z(const vec& p, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c * p[0] - s * p[1], s * p[0] + c * p[1], p[2]};
}

}  // namespace

// For (7071, 0, 0, 7071) the yaw arguments are about 0.99998 and 0.00002, which gives 90 degrees,
// stored as -90; roll and pitch are 0.
bool quaternion_to_angles(int32_t wi, int32_t xi, int32_t yi, int32_t zi, orientation_angles& out) {
  const float w = float(wi) / 10000.0f, x = float(xi) / 10000.0f, y = float(yi) / 10000.0f, z = float(zi) / 10000.0f;
  const float s = 2 * (w * y - x * z);
  // Rounded components can push the sine just past 1, where asin has no result: w = y = 0.7072
  // gives 1.00026 and the quaternion is refused.
  if (s < -1 || s > 1) return false;
  const float roll = atan2_single(2 * (w * x + y * z), 1 - 2 * (x * x + y * y));
  const float pitch = std::asin(s);
  const float yaw = atan2_single(2 * (w * z + x * y), 1 - 2 * (y * y + z * z));
  out.roll = whole_degrees(roll);
  out.pitch = whole_degrees(pitch);
  out.yaw = -whole_degrees(yaw);
  return true;
}

std::vector<box_face> render_oriented_box(const orientation_angles& a, int32_t width, int32_t height) {
  static constexpr vec corners[8] = {{-20, -5, -10}, {20, -5, -10}, {20, 5, -10}, {-20, 5, -10},
                                     {-20, -5, 10},  {20, -5, 10},  {20, 5, 10},  {-20, 5, 10}};
  struct face_def {
    std::array<int, 4> v;
    uint8_t r, g, b;
  };
  static constexpr face_def faces[6] = {{{0, 1, 2, 3}, 0, 255, 0},   {{4, 5, 1, 0}, 200, 50, 0},
                                        {{7, 6, 5, 4}, 0, 255, 0},   {{3, 2, 6, 7}, 200, 50, 0},
                                        {{1, 5, 6, 2}, 100, 155, 0}, {{4, 0, 3, 7}, 100, 155, 0}};
  // Roll first, then pitch about Z, then yaw about Y; then the scale.
  std::array<vec, 8> p{};
  for (int i = 0; i < 8; ++i) {
    vec q = rotate_x(corners[i], a.roll * kDegToRad);
    q = rotate_z(q, a.pitch * kDegToRad);
    q = rotate_y(q, a.yaw * kDegToRad);
    p[size_t(i)] = {q[0] * kBoxScale, q[1] * kBoxScale, q[2] * kBoxScale};
  }
  const vec eye{0, 0, -kViewDistance};
  const vec light = unit({1, 1, 1});
  // The smaller of the height and the width scaled by 278/392 decides, so the box keeps its
  // proportions. A 392 × 278 picture gives 400, a 196 × 278 one gives 200.
  const double focal = kFocal * std::min(double(height), double(width) * kLayoutHeight / 392.0) / kLayoutHeight;
  std::vector<box_face> out;
  for (const face_def& f : faces) {
    const vec& p0 = p[size_t(f.v[0])];
    vec centre{0, 0, 0};
    for (int k : f.v)
      for (int c = 0; c < 3; ++c) centre[size_t(c)] += p[size_t(k)][size_t(c)] / 4;
    vec normal = unit(cross(sub(p[size_t(f.v[1])], p0), sub(p[size_t(f.v[3])], p0)));
    // The box is centred on the origin, so a face's centre points outwards. Flipping the normal to
    // agree with it makes the winding order in the face table irrelevant.
    if (dot(normal, centre) < 0) normal = {-normal[0], -normal[1], -normal[2]};
    if (dot(normal, sub(eye, centre)) <= 0) continue;  // turned away from the viewer
    // The factor runs from 0.5 for a face turned from the light to 1. The unrotated front face has
    // normal (0, 0, -1), gets 0.5, and its green 255 becomes 128.
    const double lit = 1 - kLightIntensity + kLightIntensity * std::max(0.0, dot(normal, light));
    box_face bf;
    bf.r = uint8_t(std::lround(f.r * lit));
    bf.g = uint8_t(std::lround(f.g * lit));
    bf.b = uint8_t(std::lround(f.b * lit));
    bf.depth = centre[2];
    for (size_t k = 0; k < 4; ++k) {
      const vec& v = p[size_t(f.v[k])];
      // The scaled corners lie about 41 from the origin, so this distance stays above 108 and the
      // division is defined. At 392 × 278 the unrotated corner (36, 9, -18) has d = 132 and lands
      // near (305.1, 111.7); Y is subtracted because screen rows grow downwards.
      const double d = v[2] + kViewDistance;
      bf.corners[k] = {width / 2.0 + focal * v[0] / d, height / 2.0 - focal * v[1] / d};
    }
    out.push_back(bf);
  }
  // Painting in this order lets nearer faces cover farther ones.
  std::sort(out.begin(), out.end(), [](const box_face& x, const box_face& y) { return x.depth > y.depth; });
  return out;
}

}  // namespace vz
