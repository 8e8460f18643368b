/*
 * Checks how world points become screen pixels and return, in the XY, YZ, XZ and submap view
 * planes, and how the transform reports, stamps, saves and restores changes. The round-trip tests
 * send a point through forward_point and expect back_point to give it back. The submap plane comes
 * from a source registered globally with set_submap_plane_source, so a test that needs one plugs
 * it in for its own scope. Listeners are held by pointer and detached before they go out of scope.
 */
#include "map/engine/map_view_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using vz::taffine_transform_map_view;
using vz::taffine_transform_screen;
using vz::taffine_transform_submap_plane;
using vz::tvector_3d;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void expect_near(const tvector_3d& a, const tvector_3d& b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// The selected submap's plane, as the submap model would give it.
struct fixed_plane_source : vz::submap_plane_source {
  taffine_transform_submap_plane* plane = nullptr;
  taffine_transform_submap_plane* selected_submap_plane() override { return plane; }
};

// Plugs a plane source for one test.
struct plane_source_scope {
  fixed_plane_source source;
  plane_source_scope() { vz::set_submap_plane_source(&source); }
  // The source is a member of this scope, so the registered pointer would dangle without this, and
  // the tests that run without a submap count on none being plugged in.
  ~plane_source_scope() { vz::set_submap_plane_source(nullptr); }
};

// Keeps a separate count per callback, because one setter can fire several: a changed angle is
// heard as both a view and a rotation change.
struct counting_listener : vz::view_change_listener {
  int view = 0, rotation = 0, plane = 0;
  void mark_view_changed() override { ++view; }
  void view_rotation_changed() override { ++rotation; }
  void view_plane_changed() override { ++plane; }
};

TEST(ScreenTransform, WorldPointToPixelAndBack) {
  taffine_transform_screen t;
  t.set_scale(10);
  t.set_offset({-400, 300, 0});
  // x is 2 * 10 - (-400) = 420 and y is 300 - 3 * 10 = 270: the offset is subtracted from x, while
  // y is flipped because pixel rows grow downwards.
  const tvector_3d s = t.forward_point({2, 3, 0});
  EXPECT_EQ(s.x, 420);
  EXPECT_EQ(s.y, 270);
  EXPECT_TRUE(vz::vector_3d_equal(t.back_point({420, 270, 0}), {2, 3, 0}));
}

TEST(ScreenTransform, RotatedTopViewRoundTrips) {
  taffine_transform_screen t;
  t.set_scale(37.5);
  t.set_offset({-120, 80, 0});
  t.set_angle_z(33);
  const tvector_3d p{1.25, -7.5, 0.4};
  expect_near(t.back_point(t.forward_point(p)), p);
}

TEST(ViewPlanes, EachPlaneKeepsItsOwnRotation) {
  taffine_transform_screen t;
  t.set_angle_z(30);
  t.set_view_plane(vz::kViewPlaneYZ);
  // YZ is made of two fixed turns, y by -90 and z by 90, which leaves angle_x as the plane's free
  // angle. XZ fixes angle_x at 90 and frees angle_y; XY frees angle_z. plane_angle and
  // set_plane_angle address whichever one is free.
  EXPECT_EQ(t.angle_y(), -90);
  EXPECT_EQ(t.angle_z(), 90);
  t.set_plane_angle(15);
  EXPECT_EQ(t.angle_x(), 15);
  t.set_view_plane(vz::kViewPlaneXY);
  EXPECT_EQ(t.angle_z(), 30);
  EXPECT_EQ(t.angle_x(), 0);
  EXPECT_EQ(t.plane_angle(), 30);
  t.set_view_plane(vz::kViewPlaneYZ);
  EXPECT_EQ(t.plane_angle(), 15);
  t.set_view_plane(vz::kViewPlaneXZ);
  EXPECT_EQ(t.angle_x(), 90);
  t.set_plane_angle(-12);
  t.set_view_plane(vz::kViewPlaneXY);
  t.set_view_plane(vz::kViewPlaneXZ);
  EXPECT_EQ(t.angle_y(), -12);
}

TEST(ViewPlanes, SideViewsShowHeightUpwards) {
  taffine_transform_screen t;  // scale 1, no offset
  t.set_view_plane(vz::kViewPlaneYZ);
  expect_near(t.forward_point({1, 2, 3}), {2, -3, 1});  // y right, z up, x as depth
  t.set_view_plane(vz::kViewPlaneXZ);
  const tvector_3d s = t.forward_point({1, 2, 3});
  EXPECT_NEAR(s.x, 1, 1e-9);  // x right, z up
  EXPECT_NEAR(s.y, -3, 1e-9);
  for (int plane : {vz::kViewPlaneYZ, vz::kViewPlaneXZ}) {
    t.set_view_plane(plane);
    t.set_plane_angle(20);
    t.set_scale(12);
    const tvector_3d p{0.5, -1.5, 2.25};
    expect_near(t.back_point(t.forward_point(p)), p);
  }
}

TEST(ViewPlanes, SubmapPlaneWithoutSelectedSubmapOnlyScales) {
  taffine_transform_map_view t(vz::kViewPlaneSubmap);
  t.set_scale(4);
  t.set_offset({1, 2, 3});
  // Each component is scaled and its offset subtracted, 4 - 1 = 3, 4 - 2 = 2 and 4 - 3 = 1, with
  // no flip of y here. Directions are neither scaled nor shifted.
  EXPECT_TRUE(vz::vector_3d_equal(t.forward_point({1, 1, 1}), {3, 2, 1}));
  EXPECT_TRUE(vz::vector_3d_equal(t.forward_direction({0.3, 0.4, 0.5}), {0.3, 0.4, 0.5}));
}

TEST(ViewPlanes, TiltedSubmapPlaneRoundTrips) {
  plane_source_scope scope;
  const tvector_3d origin{2, -1, 0.5};
  taffine_transform_submap_plane plane(origin);
  plane.quaternion = vz::quaternion_from_euler(0.4, -0.25, 1.1);
  scope.source.plane = &plane;

  taffine_transform_screen t;
  t.set_scale(55);
  t.set_offset({-300, 200, 0});
  t.set_view_plane(vz::kViewPlaneSubmap);
  t.set_plane_angle(27);
  const tvector_3d p{3.5, 1.25, 1.8};
  const tvector_3d s = t.forward_point(p);
  // forward_point leaves the depth in the plane's last_depth, and back_point takes it from there
  // although it is given z = 0. The two calls belong together: projecting another point in between
  // would replace the depth.
  EXPECT_EQ(plane.last_depth, s.z);
  expect_near(t.back_point({s.x, s.y, 0}), p);  // the depth comes from the plane
  // The plane's own transform rotates about the submap's origin.
  expect_near(plane.back_point(plane.forward_point(p)), p);
  expect_near(plane.forward_point(origin), origin);
  // Directions in the plane are turned by the plane, not moved by the origin.
  expect_near(t.back_direction(t.forward_direction({1, 2, 3})), {1, 2, 3});
  EXPECT_TRUE(plane.has_rotation());
}

TEST(ViewPlanes, SubmapPlaneAngleIsKeptAcrossSwitches) {
  taffine_transform_map_view t;
  t.set_view_plane(vz::kViewPlaneSubmap);
  t.set_plane_angle(44);
  t.set_view_plane(vz::kViewPlaneXY);
  EXPECT_EQ(t.plane_angle(), 0);
  t.set_view_plane(vz::kViewPlaneSubmap);
  EXPECT_EQ(t.submap_plane_angle(), 44);
}

TEST(SavedView, RestoresOnlyAValidRecord) {
  taffine_transform_map_view t;
  t.set_scale(20);
  t.set_offset({5, 6, 7});
  t.set_angle_z(10);
  vz::tmap_view_saved saved;
  t.restore_view(saved);  // not valid: nothing changes
  EXPECT_EQ(t.scale(), 20);
  EXPECT_TRUE(vz::vector_3d_equal(t.offset(), {5, 6, 7}));

  t.save_view(saved);
  EXPECT_EQ(saved.valid, 1);
  taffine_transform_map_view other;
  other.restore_view(saved);
  EXPECT_EQ(other.scale(), 20);
  EXPECT_EQ(other.angle_z(), 10);
  EXPECT_TRUE(vz::vector_3d_equal(other.offset(), {5, 6, 7}));
}

TEST(ScreenTransform, TellsTheMapOfRealChangesOnly) {
  taffine_transform_screen t;
  counting_listener heard;
  t.set_offset_x(0);  // nobody listens yet: nothing to tell, nothing breaks
  t.set_listener(&heard);

  t.set_offset_x(t.offset().x);
  t.set_angle_z(t.angle_z());
  t.set_view_plane(t.view_plane());
  EXPECT_EQ(heard.view + heard.rotation + heard.plane, 0);
  EXPECT_EQ(t.change_stamp(), 0);

  t.set_offset_x(12);
  // x is already 12 and only y changes; the call is told once, which gives 2 in all.
  t.set_offset({12, 3, 0});
  EXPECT_EQ(heard.view, 2);
  EXPECT_NE(t.change_stamp(), 0);
  t.set_angle_z(5);
  EXPECT_EQ(heard.view, 3);
  EXPECT_EQ(heard.rotation, 1);
  // angle_y goes from 0 to -90 and angle_z from 5 to 90, so rotation rises from 1 to 3 and view
  // from 3 to 5; the plane change itself adds nothing to view.
  t.set_view_plane(vz::kViewPlaneYZ);  // turns y and z, each told
  EXPECT_EQ(heard.plane, 1);
  EXPECT_EQ(heard.rotation, 3);
  EXPECT_EQ(heard.view, 5);
  t.set_scale(3);  // the scale alone is not told: a zoom moves the offset as well
  EXPECT_EQ(heard.view, 5);
  t.set_listener(nullptr);
}

TEST(ScreenTransform, ChangeStampMarksTheFirstChangeUntilCleared) {
  taffine_transform_map_view t;
  t.set_offset_z(9);
  EXPECT_EQ(t.change_stamp(), 0);  // depth offsets are not sent to the modem
  t.set_scale(2);
  const double first = t.change_stamp();
  EXPECT_GT(first, 0);
  t.set_offset_y(4);
  EXPECT_EQ(t.change_stamp(), first);
  t.clear_change_stamp();
  // y is already 4, so after the clearing this is no change and sets no new stamp.
  t.set_offset_y(4);
  EXPECT_EQ(t.change_stamp(), 0);
}

TEST(Parallel, PlanesCompareWithoutTheirRotation) {
  // This view's own rotation is left out; the other's counts (half a turn is parallel).
  taffine_transform_map_view a, b;
  a.set_angle_z(40);
  EXPECT_TRUE(a.is_parallel_to(&b));
  EXPECT_EQ(a.angle_z(), 40);  // put back
  b.set_angle_z(180);
  EXPECT_TRUE(a.is_parallel_to(&b));
  b.set_angle_z(90);
  EXPECT_FALSE(a.is_parallel_to(&b));
  EXPECT_FALSE(a.is_parallel_to(nullptr));
  taffine_transform_map_view side(vz::kViewPlaneXZ);
  EXPECT_FALSE(a.is_parallel_to(&side));
  taffine_transform_map_view submap(vz::kViewPlaneSubmap);
  EXPECT_TRUE(submap.is_parallel_to(&side));
}

TEST(Parallel, TestingTheScreenTellsNobody) {
  taffine_transform_screen t;
  counting_listener heard;
  t.set_angle_z(40);
  // Attached after the angle is set, so the counts cover only the comparison, which takes the
  // view's own rotation out for a moment and puts it back.
  t.set_listener(&heard);
  taffine_transform_map_view other;
  EXPECT_TRUE(t.is_parallel_to(&other));
  EXPECT_EQ(heard.view + heard.rotation, 0);
  t.set_listener(nullptr);
}

TEST(DegenerateInput, UnusableValuesAreIgnored) {
  taffine_transform_screen t;
  counting_listener heard;
  t.set_listener(&heard);
  t.set_scale(10);
  t.set_offset({-400, 300, 0});
  t.set_angle_z(15);
  const int told = heard.view + heard.rotation;
  // A scale must be finite and above zero, since going back to world units divides by it. Offsets
  // and angles need only be finite, so 0 and -3 are absent from the second list.
  for (double bad : {0.0, -3.0, kInf, -kInf, kNaN}) t.set_scale(bad);
  for (double bad : {kInf, -kInf, kNaN}) {
    t.set_offset_x(bad);
    t.set_offset_y(bad);
    t.set_offset_z(bad);
    // One bad component discards the whole vector: had the two zeros been applied, y would no
    // longer be 300 below.
    t.set_offset({bad, 0, 0});
    t.set_angle_x(bad);
    t.set_angle_z(bad);
    t.set_plane_angle(bad);
  }
  EXPECT_EQ(heard.view + heard.rotation, told);
  EXPECT_EQ(t.scale(), 10);
  EXPECT_TRUE(vz::vector_3d_equal(t.offset(), {-400, 300, 0}));
  EXPECT_EQ(t.angle_z(), 15);
  const tvector_3d s = t.back_point(t.forward_point({2, 3, 0}));
  expect_near(s, {2, 3, 0});
  t.set_listener(nullptr);
}

TEST(DegenerateInput, SubmapPlaneOfNormZero) {
  plane_source_scope scope;
  const tvector_3d origin{1, 1, 1};
  taffine_transform_submap_plane plane(origin);
  // A quaternion of norm 0 describes no rotation, and normalising it would divide 0 by 0. The test
  // requires only that no NaN comes out, not particular coordinates.
  plane.quaternion = vz::quaternion_make(0, 0, 0, 0);
  scope.source.plane = &plane;
  taffine_transform_map_view t(vz::kViewPlaneSubmap);
  t.set_scale(100);
  for (const tvector_3d& v : {t.forward_point({1, 2, 3}), t.back_point({10, 20, 0}), t.forward_direction({1, 0, 0})})
    EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
}

}  // namespace
