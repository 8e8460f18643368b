/*
 * Checks the helpers that depend on the active view plane and scale: grid step and snapping,
 * nearness tests, and the split of a 3D point into in-plane u and v plus a depth. Tables list one
 * row per case, and the failing row's key is printed.
 */
#include "map/engine/view_plane_ops.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vz::taffine_transform_map_view;
using vz::tvector_3d;

// The upper limit of a range belongs to it: 2.5 still gives 25, while 2.6 gives 5. At each limit
// the step spans 62.5 pixels, as in 2.5 * 25 or 250 * 0.25; above 6250 it stays at 0.01.
TEST(GridStep, ByScale) {
  const struct {
    double scale, step;
  } cases[] = {{1, 25},    {2.5, 25},      {2.6, 5},     {12.5, 5},    {12.6, 1},       {62.5, 1},
               {63, 0.25}, {250, 0.25},    {251, 0.05}, {1250, 0.05}, {1251, 0.01},    {6250, 0.01},
               {100000, 0.01}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(vz::grid_step(c.scale), c.step) << c.scale;
}

TEST(Snapping, NearestStepWithTiesLifted) {
  const struct {
    double v, step, snapped;
  } cases[] = {{0.125, 0.25, 0.25}, {0.375, 0.25, 0.5}, {0.12, 0.25, 0}, {-0.2, 0.25, -0.25},
               {2.5, 5, 5},         {7.4, 5, 5},        {-0.125, 0.25, 0}};
  for (const auto& c : cases) {
    double a = c.v, b = c.v;
    // Both values are snapped in place. An exact half goes to the larger value whatever the sign:
    // 0.125 rises to 0.25 and -0.125 rises to 0.
    vz::snap_pair_to_grid(a, b, c.step);
    EXPECT_DOUBLE_EQ(a, c.snapped) << c.v;
    EXPECT_DOUBLE_EQ(b, c.snapped) << c.v;
  }
}

TEST(Snapping, OnlyTheActivePlanesComponents) {
  taffine_transform_map_view t;
  t.set_scale(100);  // 0.25 m grid
  tvector_3d p{0.3, 0.6, 0.7};
  vz::snap_to_grid(t, p);
  EXPECT_TRUE(vz::vector_3d_equal(p, {0.25, 0.5, 0.7}));
  t.set_view_plane(vz::kViewPlaneYZ);
  p = {0.3, 0.6, 0.7};
  vz::snap_to_grid(t, p);
  EXPECT_TRUE(vz::vector_3d_equal(p, {0.3, 0.5, 0.75}));
  t.set_view_plane(vz::kViewPlaneXZ);
  p = {0.3, 0.6, 0.7};
  vz::snap_to_grid(t, p);
  EXPECT_TRUE(vz::vector_3d_equal(p, {0.25, 0.6, 0.75}));
}

TEST(Proximity, ScreenAndWorld) {
  // The screen limit of 9 pixels is exclusive. The world limit is a pixel distance divided by the
  // scale, so it shrinks in metres as the view zooms in.
  EXPECT_TRUE(vz::near_on_screen(0, 0, 8.99, 0));
  EXPECT_FALSE(vz::near_on_screen(0, 0, 9, 0));
  taffine_transform_map_view t;
  t.set_scale(128);  // 11.52 pixels are 0.09 m
  EXPECT_TRUE(vz::near_in_world(t, 1, 1, 1.089, 1));
  EXPECT_FALSE(vz::near_in_world(t, 1, 1, 1.091, 1));
}

TEST(PlaneAxes, PerViewPlane) {
  taffine_transform_map_view t;
  const tvector_3d p{1, 2, 3};
  const struct {
    int plane;
    double u, v, depth;
    const char *u_name, *v_name;
    tvector_3d u_axis, v_axis, point;
  } cases[] = {
      {vz::kViewPlaneXY, 1, 2, 3, "X", "Y", {5, 0, 0}, {0, 5, 0}, {7, 8, 9}},
      {vz::kViewPlaneYZ, 2, 3, 1, "Y", "Z", {0, 5, 0}, {0, 0, 5}, {9, 7, 8}},
      {vz::kViewPlaneXZ, 1, 3, 2, "X", "Z", {5, 0, 0}, {0, 0, 5}, {7, 9, 8}},
      {vz::kViewPlaneSubmap, 1, 2, 3, "X", "Y", {5, 0, 0}, {0, 5, 0}, {7, 8, 9}},  // no submap selected
      {7, 1, 2, 3, "?", "?", {0, 0, 5}, {0, 0, 5}, {7, 8, 9}},
  };
  // The unknown plane 7 falls back to the XY components but has "?" for names and z for both axes.
  for (const auto& c : cases) {
    t.set_view_plane(c.plane);
    EXPECT_EQ(vz::plane_u(t, p), c.u) << c.plane;
    EXPECT_EQ(vz::plane_v(t, p), c.v) << c.plane;
    EXPECT_EQ(vz::plane_depth(t, p), c.depth) << c.plane;
    EXPECT_EQ(std::string(vz::plane_u_name(t)), c.u_name) << c.plane;
    EXPECT_EQ(std::string(vz::plane_v_name(t)), c.v_name) << c.plane;
    EXPECT_TRUE(vz::vector_3d_equal(vz::plane_u_axis(t, 5), c.u_axis)) << c.plane;
    EXPECT_TRUE(vz::vector_3d_equal(vz::plane_v_axis(t, 5), c.v_axis)) << c.plane;
    // plane_point goes the other way: u = 7, v = 8 and depth = 9 return to their world axes, so YZ
    // gives {9, 7, 8}.
    EXPECT_TRUE(vz::vector_3d_equal(vz::plane_point(t, 7, 8, 9), c.point)) << c.plane;
    EXPECT_EQ(vz::view_plane_is_xy(t), c.plane == vz::kViewPlaneXY);
  }
}

TEST(PlaneAxes, CopyPlaneComponents) {
  const tvector_3d source{1, 2, 3};
  const struct {
    int plane;
    tvector_3d result;
  } cases[] = {{0, {1, 2, 9}}, {1, {9, 2, 3}}, {2, {1, 9, 3}}, {3, {1, 2, 3}}, {4, {9, 9, 9}}};
  // Planes 0 to 2 leave the depth component at 9, 3 copies all three components, and 4 leaves the
  // target untouched.
  for (const auto& c : cases) {
    tvector_3d target{9, 9, 9};
    vz::copy_plane_components(source, target, c.plane);
    EXPECT_TRUE(vz::vector_3d_equal(target, c.result)) << c.plane;
  }
}

}  // namespace
