/*
 * Checks the arithmetic of moving the view: centring it on a pixel, finding the drawable area
 * beside the progress tree, and turning a pending shift into metres.
 */
#include "map/engine/view_moves.h"

#include <gtest/gtest.h>

namespace {

// A map panel of a given client size, with the progress tree shown when asked.
struct test_panel : vz::map_panel {
  int w, h;
  bool tree = false;
  int tree_left = 0, tree_width = 0;
  test_panel(int w, int h) : w(w), h(h) {}
  int client_width() const override { return w; }
  int client_height() const override { return h; }
  bool progress_tree_visible() const override { return tree; }
  int progress_tree_left() const override { return tree_left; }
  int progress_tree_width() const override { return tree_width; }
};

TEST(ViewMoves, CentreOnScreenPoint) {
  const test_panel panel(801, 601);
  vz::taffine_transform_screen t;
  vz::centre_on_screen_point(t, panel, 100, 100);
  // The target is the panel's middle, raised by 25 pixels: (801 - 1) / 2 = 400 and (601 - 1) / 2 -
  // 25 = 275. From offset 0 this gives 100 - 400 = -300 and 275 - 100 = 175.
  EXPECT_EQ(t.offset().x, -300);
  EXPECT_EQ(t.offset().y, 175);
  // The shift starts from the offset in whole pixels.
  t.set_offset({10.4, -2.6, 0});
  // (400, 275) is already the target, so only the rounding shows: -2.6 goes to the nearest pixel,
  // -3.
  vz::centre_on_screen_point(t, panel, 400, 275);
  EXPECT_EQ(t.offset().x, 10);
  EXPECT_EQ(t.offset().y, -3);
}

TEST(ViewMoves, CentredPointLandsInTheMiddle) {
  const test_panel panel(1001, 701);
  vz::taffine_transform_screen t;
  t.set_scale(40);
  t.set_offset({-250, 320, 0});
  const vz::tvector_3d world{3, 1.5, 0};
  const vz::tvector_3d before = t.forward_point(world);
  vz::centre_on_screen_point(t, panel, int(before.x), int(before.y));
  const vz::tvector_3d after = t.forward_point(world);
  EXPECT_EQ(after.x, 500);
  EXPECT_EQ(after.y, 325);  // 25 pixels above the middle
}

TEST(ViewMoves, DrawAreaBesideTheProgressTree) {
  test_panel panel(801, 601);
  vz::draw_area a = vz::map_draw_area(panel);
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.width, 800);
  EXPECT_EQ(a.height, 600);
  panel.tree = true;
  panel.tree_left = 10;
  panel.tree_width = 250;
  a = vz::map_draw_area(panel);
  EXPECT_EQ(a.left, 260);
  EXPECT_EQ(a.width, 540);
  panel.tree_width = 750;
  // Only 800 - 760 = 40 pixels remain beside the tree, but the width is held at 100.
  EXPECT_EQ(vz::map_draw_area(panel).width, 100);
}

TEST(ViewMoves, PendingShiftInMetres) {
  vz::taffine_transform_map_view t;
  t.set_scale(50);
  const vz::tvector_2d m = vz::pending_map_shift({100, -25, 0.5f, 1.25f}, t);
  // 100 / 50 + 0.5 = 2.5 and -25 / 50 + 1.25 = 0.75: the first two fields are pixels, the last two
  // already metres.
  EXPECT_DOUBLE_EQ(m.x, 2.5);
  EXPECT_DOUBLE_EQ(m.y, 0.75);
}

}  // namespace
