/*
 * Checks the geometry helpers: vector lengths and angles, points in polygons, crossing segments,
 * and quaternions with their Euler angles. Many cases sit where the plain formula breaks down,
 * such as zero-length rays, a cosine rounded past 1, NaN coordinates and a quaternion of norm
 * zero. Exact comparison is used where no rounding may occur, and a tolerance where trigonometry
 * takes part.
 */
#include "base/util/vector_3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using vz::tquaternion;
using vz::tvector_3d;

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Vector3d, LengthAndDistanceByMode) {
  // Mode 1 measures in space: 9 + 16 + 144 = 169, whose root is 13. Modes 0 and 2 both leave z
  // out: 9 + 16 = 25 gives 5.
  EXPECT_DOUBLE_EQ(vz::vector_3d_length({3, 4, 12}, 1), 13);
  EXPECT_DOUBLE_EQ(vz::vector_3d_length({3, 4, 12}, 0), 5);
  EXPECT_DOUBLE_EQ(vz::vector_3d_length({3, 4, 12}, 2), 5);
  // The differences are again 3, 4 and 12.
  EXPECT_DOUBLE_EQ(vz::vector_3d_distance({4, 5, 13}, {1, 1, 1}, 1), 13);
}

TEST(Vector3d, EqualityIsExactAndNaNNeverEquals) {
  EXPECT_TRUE(vz::vector_3d_equal({1, 2, 3}, {1, 2, 3}));
  // The two z values are neighbouring doubles, so any tolerance at all would fail this check.
  EXPECT_FALSE(vz::vector_3d_equal({1, 2, 3}, {1, 2, std::nextafter(3.0, 4.0)}));
  EXPECT_FALSE(vz::vector_3d_equal({kNaN, 2, 3}, {kNaN, 2, 3}));
}

TEST(Vector3d, AngleAtVertexStaysDefinedOnDegenerateRays) {
  // The first point is the vertex and the other two end the rays. The last argument chooses the
  // horizontal (0) or the spatial (1) angle.
  EXPECT_NEAR(vz::vector_3d_angle_at({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0), 90, 1e-12);
  EXPECT_NEAR(vz::vector_3d_angle_at({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1), 90, 1e-12);
  EXPECT_DOUBLE_EQ(vz::vector_3d_angle_at({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0), 0);  // horizontally a zero ray
  // Straight and zero angles: the cosine may round just past ±1, never to a NaN angle.
  for (double k : {0.1, 0.3, 0.7, 1.1, 3.3, 1e-7, 1e7}) {
    const tvector_3d u{0.1 * k, 0.2 * k, 0.3 * k};
    const double zero = vz::vector_3d_angle_at({0, 0, 0}, u, vz::vector_3d_scale(u, 3), 1);
    const double straight = vz::vector_3d_angle_at({0, 0, 0}, u, vz::vector_3d_scale(u, -0.7), 1);
    // The tolerance is far wider than the 1e-12 above because the arccosine is steep near ±1: an
    // error of 1e-16 in the cosine already moves the angle by about 1e-6 degrees.
    EXPECT_NEAR(zero, 0, 1e-5) << k;
    EXPECT_NEAR(straight, 180, 1e-5) << k;
  }
  EXPECT_EQ(vz::vector_3d_angle_at({1, 1, 1}, {1, 1, 1}, {2, 2, 2}, 1), 0);  // a zero ray
}

struct polygon_case {
  const char* name;
  std::vector<tvector_3d> polygon;
  double x, y;
  bool inside;
};

TEST(PointInPolygon, Cases) {
  const std::vector<tvector_3d> square{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  // From (0.5, 1) a ray along x meets just one vertex, whichever way it runs. Counting both edges
  // that share it would make two crossings and turn an inside point into an outside one.
  const std::vector<tvector_3d> diamond{{1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}};
  // Fewer than three vertices enclose nothing, so those rows expect false, even for a point lying
  // on the only vertex or on the line between two.
  const polygon_case cases[] = {
      {"no vertices", {}, 0, 0, false},
      {"one vertex", {{0, 0, 0}}, 0, 0, false},
      {"two vertices", {{-1, -1, 0}, {1, 1, 0}}, 0, 0, false},
      {"inside the square", square, 1, 1, true},
      {"right of the square", square, 3, 1, false},
      {"z of the vertices ignored", {{0, 0, 5}, {2, 0, -5}, {2, 2, 9}, {0, 2, 0}}, 1, 1, true},
      // The ray through two vertices of the diamond counts each vertex once.
      {"level with two vertices, outside", diamond, -1, 1, false},
      {"level with a vertex, inside", diamond, 0.5, 1, true},
      {"level with the square's top", square, -1, 2, false},
      {"repeated vertices", {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {2, 2, 0}, {0, 2, 0}}, 1, 1, true},
      {"a NaN vertex counts no edge", {{0, 0, 0}, {2, 0, 0}, {kNaN, kNaN, 0}, {0, 2, 0}}, 1, 1, false},
      {"a NaN point is nowhere", square, kNaN, 1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(vz::point_in_polygon(c.x, c.y, c.polygon), c.inside) << c.name;
}

TEST(PointInPolygon, EdgesUpTo1e4HighAreSkipped) {
  // Only the short vertical edge decides for this point just below the triangle: skipped at
  // exactly 1e-4, counted at 1.0001e-4.
  const double x = 4.9, y = -1e-9;
  // An edge's height is its difference in y. The limit is inclusive, and 1e-8 more height on the
  // edge at x = 5 is enough to turn the answer for the same point.
  EXPECT_TRUE(vz::point_in_polygon(x, y, std::vector<tvector_3d>{{5, 0, 0}, {5, 1e-4, 0}, {0, 5, 0}}));
  EXPECT_FALSE(vz::point_in_polygon(x, y, std::vector<tvector_3d>{{5, 0, 0}, {5, 1.0001e-4, 0}, {0, 5, 0}}));
}

TEST(Polygon, Centroid) {
  // No vertices give the origin, not the NaN of a division by zero.
  EXPECT_TRUE(vz::vector_3d_equal(vz::polygon_centroid({}), {0, 0, 0}));
  const std::vector<tvector_3d> two{{0, 0, 0}, {2, 4, 6}};
  // The centroid is the mean of the vertices, z included: (0 + 2) / 2, (0 + 4) / 2 and (0 + 6) /
  // 2.
  EXPECT_TRUE(vz::vector_3d_equal(vz::polygon_centroid(two), {1, 2, 3}));
}

// Only a proper crossing counts. In the second case the line through the first segment does meet
// the other at x = 2, but the segment ends at x = 1. The last check compares a point on the line
// with one neighbour on each side: exactly one pair may count as opposite, so zero must belong to
// one side and not form a third.
TEST(Segments, CrossingTouchingAndCollinear) {
  EXPECT_TRUE(vz::segments_intersect({0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}));
  EXPECT_FALSE(vz::segments_intersect({0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}));  // apart
  EXPECT_FALSE(vz::segments_intersect({0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 1, 0}));   // touch at an end
  EXPECT_FALSE(vz::segments_intersect({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}));   // collinear
  // A point on the line counts as the non-positive side: f(p) = 0 against f(q) > 0.
  EXPECT_TRUE(vz::points_on_opposite_sides({0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {5, -1, 0}) !=
              vz::points_on_opposite_sides({0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {5, 1, 0}));
}

TEST(Quaternion, EulerFromComponentsLeavesComponents) {
  // The fields run w, x, y, z, roll, pitch, yaw. The nines are stale angles that must be
  // overwritten, while w = 2 shows that the components are not normalised on the way.
  tquaternion q{2, 0, 0, 0, 9, 9, 9};
  vz::quaternion_to_euler(q);
  EXPECT_EQ(q.w, 2);
  EXPECT_EQ(q.x, 0);
  EXPECT_EQ(q.roll, 0);
  EXPECT_EQ(q.pitch, 0);
  EXPECT_EQ(q.yaw, 0);
}

TEST(Quaternion, PitchOfNinetyDegreesSurvivesTheRoundTrip) {
  const tquaternion q = vz::quaternion_from_euler(0, kPi / 2, 0);
  EXPECT_DOUBLE_EQ(q.pitch, kPi / 2);
  // A quaternion holds half the angle, so a pitch of 90 degrees gives the cosine and sine of 45 in
  // w and y.
  EXPECT_NEAR(q.w, std::cos(kPi / 4), 1e-15);
  EXPECT_NEAR(q.x, 0, 1e-15);
  EXPECT_NEAR(q.y, std::sin(kPi / 4), 1e-15);
  EXPECT_NEAR(q.z, 0, 1e-15);
  // The sine of the pitch comes from 2 * w * y, which may round to just above 1, where an arcsine
  // would be NaN.
  EXPECT_DOUBLE_EQ(vz::quaternion_euler_vector(q).y, kPi / 2);  // the arcsin argument is clamped
}

TEST(Quaternion, EulerRoundTripOfGeneralAngles) {
  // The vector carries roll in x, pitch in y and yaw in z. This pitch is well away from 90
  // degrees, where roll and yaw could no longer be told apart.
  const tvector_3d angles = vz::quaternion_euler_vector(vz::quaternion_from_euler(0.3, -0.4, 2.5));
  EXPECT_NEAR(angles.x, 0.3, 1e-12);
  EXPECT_NEAR(angles.y, -0.4, 1e-12);
  EXPECT_NEAR(angles.z, 2.5, 1e-12);
}

TEST(Quaternion, RotationOfVectors) {
  const tvector_3d v{1.5, -2, 3};
  const tvector_3d same = vz::quaternion_rotate_vector(vz::quaternion_identity(), v);
  // The identity must return the vector exactly, without rounding. The quarter turn about z below
  // takes the x axis onto the y axis.
  EXPECT_TRUE(vz::vector_3d_equal(same, v));
  const tvector_3d turned = vz::quaternion_rotate_vector(vz::quaternion_from_euler(0, 0, kPi / 2), {1, 0, 0});
  EXPECT_NEAR(turned.x, 0, 1e-15);
  EXPECT_NEAR(turned.y, 1, 1e-15);
  EXPECT_NEAR(turned.z, 0, 1e-15);
}

TEST(Quaternion, ProductsAndTheirAngles) {
  const tquaternion a = vz::quaternion_from_euler(0.1, 0.2, 0.3);
  const tquaternion p = vz::quaternion_product(a, vz::quaternion_identity());
  // quaternion_product leaves the angles at zero even though the rotation is not zero. A caller
  // that needs them has to use quaternion_multiply, which fills them in.
  EXPECT_EQ(p.roll, 0);
  EXPECT_EQ(p.pitch, 0);
  EXPECT_EQ(p.yaw, 0);
  const tquaternion m = vz::quaternion_multiply(a, vz::quaternion_identity());
  EXPECT_NEAR(m.roll, 0.1, 1e-12);
  EXPECT_NEAR(m.pitch, 0.2, 1e-12);
  EXPECT_NEAR(m.yaw, 0.3, 1e-12);
  // The inverse undoes the rotation.
  tquaternion inv = a;
  // Works in place, hence the copy: the original is still needed for the product.
  vz::quaternion_inverse(inv);
  const tquaternion back = vz::quaternion_product(a, inv);
  EXPECT_NEAR(back.w, 1, 1e-15);
  EXPECT_NEAR(back.z, 0, 1e-15);
}

TEST(Quaternion, ImuUpVector) {
  const tquaternion up = vz::imu_up_vector(1, 0, 0, 0);
  EXPECT_EQ(up.x, 0);
  EXPECT_EQ(up.y, 0);
  // The up vector has a length of 1000, not 1.
  EXPECT_EQ(up.z, 1000);
  // A sensor rolled by 90 degrees sees the world's vertical along its own y axis.
  const tquaternion r = vz::quaternion_from_euler(kPi / 2, 0, 0);
  const tquaternion tilted = vz::imu_up_vector(float(r.w), float(r.x), float(r.y), float(r.z));
  // Only the size along y is checked, not its sign. The inputs were narrowed to float, so the
  // tolerance is looser than in the double tests.
  EXPECT_NEAR(std::fabs(tilted.y), 1000, 1e-3);
  EXPECT_NEAR(tilted.z, 0, 1e-3);
}

TEST(Quaternion, NormZeroGivesNoNaN) {
  tquaternion zero = vz::quaternion_make(0, 0, 0, 0);
  EXPECT_EQ(zero.roll, 0);
  // With no length to divide by, the zero quaternion has to stay zero.
  vz::quaternion_normalize(zero);
  EXPECT_EQ(zero.w, 0);
  vz::quaternion_inverse(zero);
  EXPECT_FALSE(std::isnan(zero.w) || std::isnan(zero.x));
  // A zero quaternion collapses the vector to the origin instead of leaving it unturned.
  const tvector_3d r = vz::quaternion_rotate_vector(zero, {1, 2, 3});
  EXPECT_TRUE(vz::vector_3d_equal(r, {0, 0, 0}));
  const tquaternion up = vz::imu_up_vector(0, 0, 0, 0);
  EXPECT_FALSE(std::isnan(up.x) || std::isnan(up.y) || std::isnan(up.z));
}

}  // namespace
