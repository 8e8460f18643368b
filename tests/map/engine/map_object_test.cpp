/*
 * Checks what a map object does with its position: asking for a repaint when it changes, turning
 * offsets into world points for the current view plane, measuring pixel distances in metres and
 * drawing relative to itself. A bare subclass with an empty draw stands in for real objects. The
 * repaint request is one flag shared by all objects; taking it also clears it, so the tests take
 * it once beforehand to drop what earlier code left set.
 */
#include "map/engine/map_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "map/engine/repaint_request.h"

namespace {

using vz::tvector_3d;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The smallest map object: one that draws nothing of its own.
struct marker_item : vz::tdrawitem_map_object {
  using tdrawitem_map_object::tdrawitem_map_object;
  void draw(vz::map_canvas&, int) override {}
};

TEST(MapObject, CreationStoresPositionAndHeading) {
  vz::take_map_repaint_request();
  marker_item item(nullptr, {1, 2, 3}, 45);
  EXPECT_TRUE(vz::vector_3d_equal(item.get_position(), {1, 2, 3}));
  EXPECT_EQ(item.angle(), 45);
  EXPECT_FALSE(item.thin_outline);
  EXPECT_FALSE(item.hidden);
  EXPECT_TRUE(vz::take_map_repaint_request());  // a new place on the map
}

TEST(MapObject, OnlyARealMoveAsksForARepaint) {
  marker_item item(nullptr, {1, 2, 3}, vz::kNoHeading);
  // Construction itself asks for a repaint; without taking that request here, the first check
  // would see it.
  vz::take_map_repaint_request();
  item.set_position({1, 2, 3});
  EXPECT_FALSE(vz::take_map_repaint_request());
  item.set_position({1, 2, 3.5});
  EXPECT_TRUE(vz::take_map_repaint_request());
  item.set_position({kNaN, 2, 3.5});
  EXPECT_TRUE(vz::take_map_repaint_request());
  item.set_position({kNaN, 2, 3.5});  // NaN never equals: always a change
  EXPECT_TRUE(vz::take_map_repaint_request());
  // A turn alone raises no request, unlike a move.
  item.set_angle(90);
  EXPECT_FALSE(vz::take_map_repaint_request());
}

TEST(MapObject, OffsetsFollowTheViewPlane) {
  marker_item item(nullptr, {1, 2, 3}, 0);
  vz::taffine_transform_map_view t;
  // The two offsets go along the view's horizontal and vertical axes: x and y in the top view, y
  // and z in the YZ view, x and z in the XZ view. The coordinate along the line of sight stays as
  // it is.
  EXPECT_TRUE(vz::vector_3d_equal(item.offset_to_world(t, 0.5, -1), {1.5, 1, 3}));
  t.set_view_plane(vz::kViewPlaneYZ);
  EXPECT_TRUE(vz::vector_3d_equal(item.offset_to_world(t, 0.5, -1), {1, 2.5, 2}));
  t.set_view_plane(vz::kViewPlaneXZ);
  EXPECT_TRUE(vz::vector_3d_equal(item.offset_to_world(t, 0.5, -1), {1.5, 2, 2}));
}

TEST(MapObject, PixelDistanceInMetres) {
  marker_item item(nullptr, {2, 3, 0}, 0);
  vz::taffine_transform_screen t;
  t.set_scale(10);
  t.set_offset({-400, 300, 0});  // the item at pixel (420, 270)
  // The point is 3 and 4 pixels away, so 5 pixels in all, and 5 / 10 pixels a metre = 0.5 m.
  EXPECT_DOUBLE_EQ(item.pixel_distance_m(t, 423, 274), 0.5);
  EXPECT_DOUBLE_EQ(vz::tdrawitem_map_object::point_pixel_distance_m(t, {0, 0, 0}, 400, 300), 0);
}

TEST(MapObject, RelativeDrawingFromThePosition) {
  vz::tbmp_buf buf(100, 100);
  buf.set_clip(100, 100);
  buf.fill(0, 0, 0xFFFFFFFF);
  vz::taffine_transform_screen t;
  t.set_scale(100);
  t.set_offset({-50, 50, 0});
  vz::map_canvas canvas(buf, t, 100, 100);
  marker_item item(nullptr, {0.1, 0.1, 0}, 0);  // at pixel (60, 40)
  item.line_rel(canvas, 0, 0, 0.2, 0, 0x0000FF, 1);
  EXPECT_EQ(buf.get_pixel(70, 40), vz::color_to_dib(0x0000FF));
  // The thin outline leaves out the second ring at r - 1, so with r = 10 column 40 is green and
  // column 39 is not.
  item.thin_outline = true;
  item.circle_rel(canvas, -0.3, -0.3, 0.1, 0x00FF00, false);  // centre (30, 70), one ring
  EXPECT_EQ(buf.get_pixel(40, 70), vz::color_to_dib(0x00FF00));
  EXPECT_NE(buf.get_pixel(39, 70), vz::color_to_dib(0x00FF00));
  item.filled_rect_rel(canvas, 0.2, -0.2, 0.3, -0.3, 0xFF0000);  // (80, 60) to (90, 70)
  EXPECT_EQ(buf.get_pixel(85, 65), vz::color_to_dib(0xFF0000));
  EXPECT_NE(buf.get_pixel(79, 65), vz::color_to_dib(0xFF0000));
}

}  // namespace
