// Points, vectors and rotations of the whole program: the map, the zone editors, the submap
// model, the IMU windows and the map build assistant share these plain value types and free
// functions. No state, no allocation beyond the caller's arrays; everything is double
// precision. Plain C++ without Qt, so that the geometry is fuzzed on its own.
#pragma once

#include <span>
#include <vector>

namespace vz {

// Map positions are in metres: x and y span the floor, z is height.
struct tvector_3d {
  double x = 0, y = 0, z = 0;
};

struct tvector_2d {
  double x = 0, y = 0;
};

using tvector_3d_array = std::vector<tvector_3d>;
using tvector_2d_array = std::vector<tvector_2d>;

// The components (w the scalar part), then the Euler angles in radians. The angles agree with
// the components only after an operation that computes them; see each operation.
struct tquaternion {
  double w = 0, x = 0, y = 0, z = 0;
  double roll = 0, pitch = 0, yaw = 0;
};

// The mode of the distance operations: 3D uses x, y and z; any other value is horizontal.
constexpr int kDistance3d = 1;
constexpr int kDistanceHorizontal = 0;

tvector_3d vector_3d_make(double x, double y, double z);
void vector_3d_zero(tvector_3d& v);
tvector_3d vector_3d_add(const tvector_3d& a, const tvector_3d& b);
tvector_3d vector_3d_sub(const tvector_3d& a, const tvector_3d& b);
tvector_3d vector_3d_scale(const tvector_3d& v, double factor);
// Exact comparison; a NaN component never equals.
bool vector_3d_equal(const tvector_3d& a, const tvector_3d& b);
double vector_3d_length(const tvector_3d& v, int mode);
double vector_3d_distance(const tvector_3d& a, const tvector_3d& b, int mode);
// Degrees at the vertex between the rays to p1 and p2; 0 when a ray has no length.
double vector_3d_angle_at(const tvector_3d& vertex, const tvector_3d& p1, const tvector_3d& p2, int mode);

// A ray cast towards +x over x and y (z ignored). Fewer than 3 vertices contain nothing.
// A vertex level with the point (within 1e-4) counts as below it, so a ray through a vertex
// counts the two edges that meet there once; edges flatter than 1e-4 are skipped.
bool point_in_polygon(double x, double y, std::span<const tvector_3d> polygon);
// The mean of all points; (0, 0, 0) for none.
tvector_3d polygon_centroid(std::span<const tvector_3d> points);
// p and q on opposite sides of the line through a and b (x and y only); a point on the line
// counts as the non-positive side.
bool points_on_opposite_sides(const tvector_3d& a, const tvector_3d& b, const tvector_3d& p, const tvector_3d& q);
// Segments a-b and c-d cross; touching or collinear segments do not.
bool segments_intersect(const tvector_3d& a, const tvector_3d& b, const tvector_3d& c, const tvector_3d& d);

// Fills roll, pitch and yaw from the normalised components; the components stay. A
// quaternion of norm 0 (or not finite) gets the angles 0.
void quaternion_to_euler(tquaternion& q);
// The components from roll, pitch and yaw (yaw, then pitch, then roll); the angles stay.
void euler_to_quaternion(tquaternion& q);
void quaternion_set_euler(tquaternion& q, double roll, double pitch, double yaw);
// Divides the components by the norm; a quaternion of norm 0 (or not finite) stays as it is.
void quaternion_normalize(tquaternion& q);
tquaternion quaternion_identity();
// Not normalised; the angles computed.
tquaternion quaternion_make(double w, double x, double y, double z);
tquaternion quaternion_conjugate(const tquaternion& q);
// The Hamilton product a·b with its angles computed.
tquaternion quaternion_multiply(const tquaternion& a, const tquaternion& b);
// The Hamilton product a·b with the angles left at 0.
tquaternion quaternion_product(const tquaternion& a, const tquaternion& b);
// (roll, pitch, yaw) computed afresh from the components.
tvector_3d quaternion_euler_vector(const tquaternion& q);
tquaternion quaternion_from_euler(double roll, double pitch, double yaw);
// Negates x, y and z, then normalises: the inverse of a rotation.
void quaternion_inverse(tquaternion& q);
// The vector part of q·(0, v)·q*; q is not normalised first (callers pass unit quaternions).
tvector_3d quaternion_rotate_vector(const tquaternion& q, const tvector_3d& v);
// The world's vertical, 1000 long, carried into the frame of an IMU orientation.
tquaternion imu_up_vector(float w, float x, float y, float z);

}  // namespace vz
