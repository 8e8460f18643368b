/*
 * Works out lengths, angles, polygon tests and rotations on plain values, with no state between
 * calls. Positions go through the componentwise operations that the length, distance and angle
 * functions build on; the polygon and segment tests use x and y only. Rotations share one Hamilton
 * product that yields bare components. quaternion_make puts such components into a quaternion and
 * computes its angles, while quaternion_product and quaternion_rotate_vector skip that
 * trigonometry. Divisions by a norm are guarded by usable_norm, so a zero or non-finite input
 * takes a defined path instead of spreading NaN.
 */
#include "base/util/vector_3d.h"

#include <cmath>
#include <numbers>

namespace vz {

namespace {

// Edges flatter than this are skipped by the ray cast, and a vertex this close to the ray
// counts as below it.
constexpr double kLevelTolerance = 1e-4;

// The bare components of a product, so that each caller decides whether the angles are worth
// computing.
struct hamilton {
  double w, x, y, z;
};

hamilton hamilton_product(const tquaternion& a, const tquaternion& b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

double quaternion_norm(const tquaternion& q) { return std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z); }

// NaN fails the first test and infinity the second, so a norm that passes can be divided by.
bool usable_norm(double n) { return n > 0 && std::isfinite(n); }

// f(P) of the line through a and b; positive on one side, negative on the other.
double line_side(const tvector_3d& a, const tvector_3d& b, const tvector_3d& p) {
  // With a = (0, 0) and b = (1, 0) this comes to -p.y: a point above the x axis gives a negative
  // value, one below it a positive value.
  return (b.y - a.y) * p.x + (a.x - b.x) * p.y + (b.x * a.y - b.y * a.x);
}

}  // namespace

tvector_3d vector_3d_make(double x, double y, double z) { return {x, y, z}; }

void vector_3d_zero(tvector_3d& v) { v = {}; }

tvector_3d vector_3d_add(const tvector_3d& a, const tvector_3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

tvector_3d vector_3d_sub(const tvector_3d& a, const tvector_3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

tvector_3d vector_3d_scale(const tvector_3d& v, double factor) { return {v.x * factor, v.y * factor, v.z * factor}; }

bool vector_3d_equal(const tvector_3d& a, const tvector_3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

double vector_3d_length(const tvector_3d& v, int mode) {
  if (mode == kDistance3d) return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return std::sqrt(v.x * v.x + v.y * v.y);
}

double vector_3d_distance(const tvector_3d& a, const tvector_3d& b, int mode) {
  return vector_3d_length(vector_3d_sub(a, b), mode);
}

double vector_3d_angle_at(const tvector_3d& vertex, const tvector_3d& p1, const tvector_3d& p2, int mode) {
  const tvector_3d u = vector_3d_sub(p1, vertex);
  const tvector_3d v = vector_3d_sub(p2, vertex);
  double dot = u.x * v.x + u.y * v.y;
  if (mode == kDistance3d) dot += u.z * v.z;
  // One product checks both rays at once: a ray without length makes it 0, and the division below
  // is never reached.
  const double lengths = vector_3d_length(u, mode) * vector_3d_length(v, mode);
  if (!usable_norm(lengths)) return 0;
  // Rounding can put the cosine of a straight or zero angle just outside -1..1.
  const double c = std::fmax(-1.0, std::fmin(1.0, dot / lengths));
  return std::acos(c) * 180.0 / std::numbers::pi;
}

bool point_in_polygon(double x, double y, std::span<const tvector_3d> polygon) {
  const size_t n = polygon.size();
  if (n < 3) return false;
  bool inside = false;
  for (size_t i = 0; i < n; ++i) {
    const tvector_3d& a = polygon[i];
    // The last vertex is joined to the first, so callers need not repeat the first one at the end.
    const tvector_3d& b = polygon[i + 1 == n ? 0 : i + 1];
    const double dy = b.y - a.y;
    if (!(std::fabs(dy) > kLevelTolerance)) continue;  // flat, or NaN
    // The x at which the edge's line reaches the height y; the check on dy above keeps the divisor
    // away from 0.
    const double xc = a.x + (b.x - a.x) * (y - a.y) / dy;
    if (!(xc - x > 0)) continue;
    const bool a_low = std::fabs(y - a.y) < kLevelTolerance || a.y < y;
    const bool b_low = std::fabs(y - b.y) < kLevelTolerance || b.y < y;
    // Only an edge with one end below the ray and one above flips the result. For the square
    // (0,0), (2,0), (2,2), (0,2) and the point (1,1), the flat edges are skipped, the right edge
    // crosses at x = 2 and flips, and the left one at x = 0 lies behind the point: inside.
    if (a_low != b_low) inside = !inside;
  }
  return inside;
}

tvector_3d polygon_centroid(std::span<const tvector_3d> points) {
  if (points.empty()) return {};
  tvector_3d sum;
  for (const tvector_3d& p : points) sum = vector_3d_add(sum, p);
  return vector_3d_scale(sum, 1.0 / double(points.size()));
}

bool points_on_opposite_sides(const tvector_3d& a, const tvector_3d& b, const tvector_3d& p, const tvector_3d& q) {
  return (line_side(a, b, p) > 0) != (line_side(a, b, q) > 0);
}

bool segments_intersect(const tvector_3d& a, const tvector_3d& b, const tvector_3d& c, const tvector_3d& d) {
  // Both tests are needed: one alone would accept a segment that only meets the extension of the
  // other.
  return points_on_opposite_sides(a, b, c, d) && points_on_opposite_sides(c, d, a, b);
}

void quaternion_to_euler(tquaternion& q) {
  const double n = quaternion_norm(q);
  if (!usable_norm(n)) {
    q.roll = q.pitch = q.yaw = 0;
    return;
  }
  // Works on scaled copies, as the formulas below hold for unit quaternions. With w = z = 0.7071
  // and x = y = 0, yaw is atan2(1, 0), a quarter turn.
  const double w = q.w / n, x = q.x / n, y = q.y / n, z = q.z / n;
  q.roll = std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y));
  double s = 2 * (w * y - z * x);
  // Rounding near a pitch of ±90 degrees can push s just past 1, where asin would return NaN.
  if (s > 1) s = 1;
  if (s < -1) s = -1;
  q.pitch = std::asin(s);
  q.yaw = std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z));
}

// Half angles enter the products, so a yaw of pi alone gives w = 0 and z = 1. For finite angles
// the result has norm 1 up to rounding.
void euler_to_quaternion(tquaternion& q) {
  const double cr = std::cos(q.roll / 2), sr = std::sin(q.roll / 2);
  const double cp = std::cos(q.pitch / 2), sp = std::sin(q.pitch / 2);
  const double cy = std::cos(q.yaw / 2), sy = std::sin(q.yaw / 2);
  q.w = cr * cp * cy + sr * sp * sy;
  q.x = sr * cp * cy - cr * sp * sy;
  q.y = cr * sp * cy + sr * cp * sy;
  q.z = cr * cp * sy - sr * sp * cy;
}

void quaternion_set_euler(tquaternion& q, double roll, double pitch, double yaw) {
  q.roll = roll;
  q.pitch = pitch;
  q.yaw = yaw;
  euler_to_quaternion(q);
}

void quaternion_normalize(tquaternion& q) {
  const double n = quaternion_norm(q);
  if (!usable_norm(n)) return;
  q.w /= n;
  q.x /= n;
  q.y /= n;
  q.z /= n;
}

tquaternion quaternion_identity() { return quaternion_make(1, 0, 0, 0); }

tquaternion quaternion_make(double w, double x, double y, double z) {
  tquaternion q{w, x, y, z};
  quaternion_to_euler(q);
  return q;
}

tquaternion quaternion_conjugate(const tquaternion& q) { return quaternion_make(q.w, -q.x, -q.y, -q.z); }

tquaternion quaternion_multiply(const tquaternion& a, const tquaternion& b) {
  const hamilton h = hamilton_product(a, b);
  return quaternion_make(h.w, h.x, h.y, h.z);
}

tquaternion quaternion_product(const tquaternion& a, const tquaternion& b) {
  const hamilton h = hamilton_product(a, b);
  return {h.w, h.x, h.y, h.z};
}

tvector_3d quaternion_euler_vector(const tquaternion& q) {
  tquaternion c = q;
  quaternion_to_euler(c);
  return {c.roll, c.pitch, c.yaw};
}

// The normalising step only removes rounding. The angles stay as the caller gave them and are not
// wrapped: a yaw of 3 pi is kept.
tquaternion quaternion_from_euler(double roll, double pitch, double yaw) {
  tquaternion q;
  quaternion_set_euler(q, roll, pitch, yaw);
  quaternion_normalize(q);
  return q;
}

// The angles keep their earlier values here; quaternion_to_euler must follow where they are read.
void quaternion_inverse(tquaternion& q) {
  q.x = -q.x;
  q.y = -q.y;
  q.z = -q.z;
  quaternion_normalize(q);
}

tvector_3d quaternion_rotate_vector(const tquaternion& q, const tvector_3d& v) {
  // The products' angles are never read here, so they are not computed: this runs for
  // every point the map projects in a submap's plane.
  const tquaternion p{0, v.x, v.y, v.z};
  const hamilton t = hamilton_product(q, p);
  // The result grows with the square of q's norm: q = (2, 0, 0, 0) turns (1, 0, 0) into (4, 0, 0).
  const hamilton r = hamilton_product(tquaternion{t.w, t.x, t.y, t.z}, tquaternion{q.w, -q.x, -q.y, -q.z});
  return {r.x, r.y, r.z};
}

tquaternion imu_up_vector(float w, float x, float y, float z) {
  tquaternion q{double(w), double(x), double(y), double(z)};
  quaternion_normalize(q);
  tquaternion c = q;
  quaternion_inverse(c);  // the conjugate, normalised
  tquaternion back = c;
  quaternion_inverse(back);  // the normalised input again
  // The conjugate stands on the left and the orientation on the right, which is the inverse
  // rotation, from the world into the sensor's frame. The input (1, 0, 0, 0) gives (0, 0, 0,
  // 1000).
  const tquaternion t = quaternion_product(c, tquaternion{0, 0, 0, 1000});
  return quaternion_product(t, back);
}

}  // namespace vz
