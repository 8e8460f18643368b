/*
 * Checks that a picture with two anchor pixels is turned and zoomed so that the anchors land on
 * two beacons. The test pictures carry a coloured block about each anchor; after render the blocks
 * are looked up by colour in the result, and their centres are compared with positions worked out
 * separately from zoom, offset and angle. Rendering remembers something between calls, outside the
 * single picture, so the tests clear that memory before a render whose size or zoom must not
 * depend on an earlier one. The last test takes the same pictures through the store and the view
 * that the map uses.
 */
#include "map/layers/rovik_pictures_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/qt_gui_app.h"

namespace {

// These are QRgb values with red in the high byte, while rendered_colour has red in the low byte:
// the red block is looked up as 0x0000FF, and green is 0x00FF00 in both.
constexpr QRgb kPaper = 0xFFFFFFFF, kRedBlock = 0xFFFF0000, kGreenBlock = 0xFF00FF00;

// A picture of the paper colour with a 5 × 5 block about each anchor: red for anchor 1,
// green for anchor 2.
QImage anchored_picture(int w, int h, int x1, int y1, int x2, int y2) {
  // Each block reaches 2 pixels to every side, so an anchor has to stay at least that far from the
  // picture's edge.
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(kPaper);
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i) {
      img.setPixel(x1 + i, y1 + j, kRedBlock);
      img.setPixel(x2 + i, y2 + j, kGreenBlock);
    }
  return img;
}

struct centroid {
  double x = 0, y = 0;
  int n = 0;
};
// Averages the positions of the pixels that have exactly this colour, so blended pixels at a
// block's border do not count. If none is found the centre stays (0, 0) with n = 0, hence the
// caller has to look at n first.
centroid find(const vz::trovik_image_context& c, const vz::rovik_render_result& r, vz::color_t colour) {
  centroid out;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x)
      if (c.rendered_colour(x, y) == colour) out.x += x, out.y += y, ++out.n;
  if (out.n) out.x /= out.n, out.y /= out.n;
  return out;
}

// The scale is a percentage; at 100 the distance between the anchors counts as it is in the
// picture.
vz::trovik_image_context picture_with_anchors(int x1, int y1, int x2, int y2) {
  vz::trovik_image_context c;
  c.set_bitmap(anchored_picture(80, 60, x1, y1, x2, y2));
  c.anchor1_x = x1, c.anchor1_y = y1, c.anchor2_x = x2, c.anchor2_y = y2;
  c.scale = 100;
  return c;
}

// The angle is in degrees and points from the pivot anchor to the other one; the distance is in
// rendered pixels, and pivot is 1 or 2.
struct anchor_case {
  int x1, y1, x2, y2;  // anchors in the picture
  double angle, distance;
  int pivot;
};

// The pivot anchor lands where the map puts the beacon (anchor × zoom + offset) and the other
// anchor the given distance away in the given direction (world angles: y up, the screen's
// y down), for pairs along and across the picture, both pivots and every quarter.
TEST(RovikPictureRender, AnchorsLandOnBothBeacons) {
  testsupport::qt_gui_app();
  const anchor_case cases[] = {
      {20, 30, 60, 30, 0, 80, 1},   {20, 30, 60, 30, 0, 80, 2},   {20, 30, 60, 30, 90, 80, 1},
      {20, 30, 60, 30, 180, 60, 2}, {20, 30, 60, 30, 270, 120, 1}, {20, 30, 60, 30, 135, 100, 2},
      {15, 10, 60, 50, 30, 90, 1},  {15, 10, 60, 50, 210, 90, 2},  {60, 50, 15, 10, 300, 150, 1},
      {40, 8, 40, 52, 45, 70, 2},
  };
  for (const anchor_case& c : cases) {
    // Nearby zooms reuse the size of an earlier rendering, so without the reset one case could
    // influence the next.
    vz::reset_rovik_render_memory();
    vz::trovik_image_context pic = picture_with_anchors(c.x1, c.y1, c.x2, c.y2);
    const vz::rovik_render_result r = pic.render(c.angle, c.distance, true, c.pivot);
    const double length = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
    // In the first case the anchors are 40 pixels apart and shall be 80 apart, so the zoom is 2.
    EXPECT_NEAR(r.zoom, c.distance / length, 1e-9);
    const double px = (c.pivot == 1 ? c.x1 : c.x2) * r.zoom + r.offset_x;
    const double py = (c.pivot == 1 ? c.y1 : c.y2) * r.zoom + r.offset_y;
    const double a = c.angle * std::numbers::pi / 180;
    // The sine is subtracted because rows count downwards: at 90 degrees the other anchor lies
    // straight above the pivot, on a smaller row. With pivot 2 and angle 0 anchor 1 has to lie to
    // the right of anchor 2, so that picture is turned half round.
    const double ox = px + c.distance * std::cos(a), oy = py - c.distance * std::sin(a);
    const centroid red = find(pic, r, 0x0000FF), green = find(pic, r, 0x00FF00);
    const centroid& at_pivot = c.pivot == 1 ? red : green;
    const centroid& at_other = c.pivot == 1 ? green : red;
    const std::string name = "angle " + std::to_string(c.angle) + " pivot " + std::to_string(c.pivot);
    ASSERT_GT(at_pivot.n, 0) << name;
    ASSERT_GT(at_other.n, 0) << name;
    EXPECT_NEAR(at_pivot.x, px, 1.5) << name;
    EXPECT_NEAR(at_pivot.y, py, 1.5) << name;
    EXPECT_NEAR(at_other.x, ox, 1.5) << name;
    EXPECT_NEAR(at_other.y, oy, 1.5) << name;
    // Outside the turned picture the rendering holds the key colour.
    EXPECT_EQ(pic.rendered_colour(0, 0), vz::kRenderKeyColour) << name;
  }
}

// A distance of 1000 over 20 pixels would need a zoom of 50, which is cut to 5. The second half
// checks that a small change of zoom keeps the rendered size while the returned zoom stays exact.
TEST(RovikPictureRender, ZoomIsHeldAtFiveAndNearbyZoomsKeepTheSize) {
  testsupport::qt_gui_app();
  vz::reset_rovik_render_memory();
  vz::trovik_image_context pic = picture_with_anchors(30, 30, 50, 30);  // 20 pixels apart
  vz::rovik_render_result r = pic.render(0, 1000, true, 1);
  EXPECT_DOUBLE_EQ(r.zoom, 5);
  const centroid green = find(pic, r, 0x00FF00);
  EXPECT_NEAR(green.x, 30 * 5 + r.offset_x + 100, 1.5);  // 20 × 5, not 1000

  // Drops what was remembered at zoom 5, so that the zoom of 60 / 20 = 3 sets the size for the
  // comparisons. The zoom of 3.1 keeps that size; 80 / 20 = 4 is a third more and gets a larger
  // one.
  vz::reset_rovik_render_memory();
  const vz::rovik_render_result first = pic.render(0, 60, true, 1);
  const vz::rovik_render_result near = pic.render(0, 62, true, 1);  // 3 % more
  EXPECT_EQ(near.width, first.width);
  EXPECT_EQ(near.height, first.height);
  EXPECT_DOUBLE_EQ(near.zoom, 62.0 / 20);
  const vz::rovik_render_result far = pic.render(0, 80, true, 1);
  EXPECT_GT(far.width, first.width);
}

// Without a usable anchor pair or distance there is no zoom or angle to work out. Render then
// ignores the 90 degrees asked for and gives the picture at zoom 1 without offset, 81 by 61 for a
// picture of 80 by 60, so the red block is still at (20, 30).
TEST(RovikPictureRender, WithoutTwoDistinctAnchorsThePictureIsNotStretched) {
  testsupport::qt_gui_app();
  struct degenerate {
    const char* name;
    int x1, y1, x2, y2;
    bool both;
    double distance;
  };
  const degenerate cases[] = {
      {"one anchor", 20, 30, -1, -1, true, 80},
      {"anchors on one pixel", 20, 30, 20, 30, true, 80},
      {"not both placed", 20, 30, 60, 30, false, 80},
      {"no distance", 20, 30, 60, 30, true, 0},
      {"distance not a number", 20, 30, 60, 30, true, std::nan("")},
  };
  for (const degenerate& c : cases) {
    vz::reset_rovik_render_memory();
    vz::trovik_image_context pic;
    pic.set_bitmap(anchored_picture(80, 60, 20, 30, 60, 30));
    pic.anchor1_x = c.x1, pic.anchor1_y = c.y1, pic.anchor2_x = c.x2, pic.anchor2_y = c.y2;
    pic.scale = 100;
    const vz::rovik_render_result r = pic.render(90, c.distance, c.both, 1);
    EXPECT_EQ(r.zoom, 1) << c.name;
    EXPECT_EQ(r.offset_x, 0) << c.name;
    EXPECT_EQ(r.width, 81) << c.name;
    EXPECT_EQ(r.height, 61) << c.name;
    EXPECT_EQ(pic.rendered_colour(20, 30), 0x0000FFu) << c.name;  // unturned
  }
  vz::trovik_image_context one = picture_with_anchors(20, 30, 60, 30);
  EXPECT_DOUBLE_EQ(one.picture_length(), 40);
  // The scale of 150 percent stretches the 40 pixels to 60. A negative coordinate marks an anchor
  // as not placed, and the length is then −1.
  one.scale = 150;
  EXPECT_DOUBLE_EQ(one.picture_length(), 60);
  one.anchor2_y = -1;
  EXPECT_EQ(one.picture_length(), -1);
  vz::trovik_image_context empty;
  EXPECT_EQ(empty.render(0, 50, true, 1).width, 0);  // nothing without a picture
}

TEST(RovikPictureRender, TheViewGetsTheAskingBeaconsAnchorAsPivotAndTheEditorsSettingFirst) {
  testsupport::qt_gui_app();
  vz::reset_rovik_render_memory();
  vz::rovik_picture_store store;
  vz::trovik_image_context& own = store.ensure(7);
  vz::assign_image_context(nullptr, &own);  // nothing to copy: stays without a picture
  EXPECT_FALSE(own.has_bitmap());
  vz::trovik_image_context source = picture_with_anchors(20, 30, 60, 30);
  source.first_address = 7, source.second_address = 8;
  source.transparency = 0;
  vz::assign_image_context(&source, &own);
  // Both beacons of the pair get the same picture, so the differences below come only from the
  // address that asks.
  store.ensure(8) = own;
  vz::map_rovik_pictures_on_picture_store view(store);
  EXPECT_EQ(view.picture_of(9), nullptr);
  // Address 7 is the picture's first address and pivots on anchor 1, address 8 is the second and
  // pivots on anchor 2. Each sees its own block at (0, 0) and the partner's at (80, 0), so the two
  // grids are turned half round against each other.
  for (int32_t address : {7, 8}) {
    vz::map_rovik_picture* p = view.picture_of(address);
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->anchor_length(), 40);
    vz::rovik_picture_grid grid;
    p->render(0, 80, 0, grid);
    // The grid's cell under the asking beacon (-left, -top) is its own anchor's colour; the
    // partner's 80 pixels to the right.
    auto cell = [&](int x, int y) { return grid.cells[size_t(y - grid.top) * size_t(grid.width) + size_t(x - grid.left)]; };
    EXPECT_EQ(cell(0, 0), address == 7 ? 0x0000FFu : 0x00FF00u) << address;
    EXPECT_EQ(cell(80, 0), address == 7 ? 0x00FF00u : 0x0000FFu) << address;
  }
  // While the editor shows another picture for 7, the map shows that one.
  vz::trovik_image_context edited = picture_with_anchors(10, 10, 70, 10);
  // The edited picture names only address 7. It hides the stored one there, with 70 − 10 = 60
  // pixels between the anchors, while 8 still gets its stored picture with 40.
  edited.first_address = 7;
  store.edited = &edited;
  EXPECT_DOUBLE_EQ(view.picture_of(7)->anchor_length(), 60);
  EXPECT_DOUBLE_EQ(view.picture_of(8)->anchor_length(), 40);
}

}  // namespace
