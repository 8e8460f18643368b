/*
 * Drives the plane selector in the map's corner through the view's mouse and hover calls, or by
 * changing the transform directly. The results are read back from the transform, from the tints,
 * notices and hints the window recorded, and from the painted pixels. Every test starts with a
 * view that has been made and rendered once. The last test checks the scale cell in the opposite
 * corner.
 */
#include "map/view/view_selector.h"

#include <gtest/gtest.h>

#include "map/engine/view_plane_ops.h"
#include "map_view_fixture.h"

namespace {

class ViewSelector : public maptest::map_view_test {
 protected:
  void SetUp() override {
    make_view();
    render();
  }
  void click_selector() {
    const auto& s = *view->selector;
    EXPECT_TRUE(view->mouse_down(s.left + 30, s.top + 30, vz::kLeftButton));
  }
};

TEST_F(ViewSelector, SitsInTheBottomLeftCorner) {
  const auto& s = *view->selector;
  EXPECT_EQ(s.left, 4);
  EXPECT_EQ(s.top, 600 - 66);
  EXPECT_EQ(s.right, 4 + 74);
  EXPECT_TRUE(s.always_receives_mouse);
  // With the axes off the selector must give up its area: 10, 580 lies between its left 4 and
  // right 78 and below its top 534, yet a press there neither turns the plane nor moves the map.
  vz::gparams().view_xy_axes = false;
  render();
  EXPECT_FALSE(s.contains(10, 580));
  const vz::tvector_3d offset = transform.offset();
  view->mouse_down(10, 580, vz::kLeftButton);
  EXPECT_EQ(transform.view_plane(), vz::kViewPlaneXY);
  view->hover(10, 580, 0);
  EXPECT_TRUE(window.hint.empty());
  EXPECT_EQ(transform.offset().x, offset.x);
}

TEST_F(ViewSelector, CycleTintsAndEachPlaneKeepsItsView) {
  struct step {
    int32_t plane;
    vz::color_t tint;
    bool notice;
    double scale;  // set while the plane is shown
  };
  const step steps[] = {
      {vz::kViewPlaneYZ, 0xFF0000, true, 80},
      {vz::kViewPlaneXZ, 0xFF00FF, true, 20},
      {vz::kViewPlaneXY, 0, false, 50},
  };
  transform.set_scale(50);
  vz::set_view_offset(transform, -100, 200);
  for (const step& s : steps) {
    click_selector();
    EXPECT_EQ(transform.view_plane(), s.plane);
    EXPECT_EQ(window.tints.back(), s.tint);
    EXPECT_EQ(!window.notices.back().empty(), s.notice);
    // XY is skipped because setting its view here would hide whether the click restored it; the 50
    // in its row repeats the scale set before the loop.
    if (s.plane != vz::kViewPlaneXY) {
      transform.set_scale(s.scale);
      vz::set_view_offset(transform, -s.scale, s.scale);
    }
  }
  // Back in XY with its own view; YZ and XZ give theirs back in turn.
  EXPECT_EQ(transform.scale(), 50);
  EXPECT_EQ(transform.offset().x, -100);
  click_selector();
  EXPECT_EQ(transform.scale(), 80);
  EXPECT_EQ(transform.offset().y, 80);
  click_selector();
  EXPECT_EQ(transform.scale(), 20);
  EXPECT_EQ(window.notices.front(), "YZ coordinates view mode. Use icon in left bottom corner of the map to switch to XY");
}

TEST_F(ViewSelector, FollowsThePlaneSetElsewhere) {
  // A view replaced by another leaves the transform telling the new one.
  make_view();
  render();
  // A deep copy, so a later redraw of the target cannot alter it. No render follows the plane or
  // angle change: the transform's own notification has to repaint the selector.
  const QImage before = view->selector->target.copy();
  transform.set_view_plane(vz::kViewPlaneXZ);
  EXPECT_NE(view->selector->target, before);
  const QImage xz = view->selector->target.copy();
  transform.set_plane_angle(30);
  EXPECT_NE(view->selector->target, xz);
}

TEST_F(ViewSelector, SubmapPlaneReturnsToXY) {
  transform.set_view_plane(vz::kViewPlaneSubmap);
  click_selector();
  EXPECT_EQ(transform.view_plane(), vz::kViewPlaneXY);
  EXPECT_EQ(window.tints.back(), 0u);
}

TEST_F(ViewSelector, RotationStepsAndSnaps) {
  struct row {
    double from;
    int delta;
    double to;
  };
  // One step is 5 degrees against the sign of delta, then angles near 0 snap: 7 - 5 = 2 and 358 +
  // 5 = 363, a turn past 3, both end at 0, while 12 - 5 stays 7.
  const row rows[] = {{12, 1, 7}, {7, 1, 0}, {358, -1, 0}, {20, -1, 25}, {30, 0, 30}, {-358, 1, 0}};
  for (const row& r : rows) {
    transform.set_plane_angle(r.from);
    view->selector->rotate_view_plane(r.delta);
    EXPECT_EQ(transform.plane_angle(), r.to) << r.from << " by " << r.delta;
  }
}

TEST_F(ViewSelector, HoverHintsUnlessTheButtonIsDown) {
  const auto& s = *view->selector;
  view->hover(s.left + 5, s.top + 5, 0);
  EXPECT_EQ(window.hint_id, 6);
  window.hint.clear();
  window.left_down = true;
  view->hover(s.left + 5, s.top + 5, 0);
  EXPECT_TRUE(window.hint.empty());
  EXPECT_EQ(window.cancels, 0);  // handled all the same
  view->hover(300, 300, 0);
  EXPECT_EQ(window.cancels, 1);
}

TEST_F(ViewSelector, ScaleCellShowsOneGridStep) {
  struct row {
    double scale;
    int length;
    const char* label;
  };
  // The length is the grid step in metres times the scale: 0.25 * 100 = 25 pixels, 5 * 10 = 50.
  const row rows[] = {{100, 25, "25 Cm"}, {10, 50, "5 M"}, {2, 50, "25 M"}, {2000, 20, "1 Cm"}};
  for (const row& r : rows) {
    transform.set_scale(r.scale);
    render();
    EXPECT_EQ(vz::scale_cell_label(float(vz::grid_step(r.scale))), r.label);
    // The bar's right end 10 pixels from the panel's last column, 3 rows high.
    const int right = 800 - 10, y = 600 - 10;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(buf.get_pixel(right, y + i), vz::color_to_dib(0x00FFFF)) << r.scale;
      EXPECT_EQ(buf.get_pixel(right - r.length, y + i), vz::color_to_dib(0x00FFFF)) << r.scale;
    }
    // The black pixel just past the left end proves the bar is no longer than its step.
    EXPECT_EQ(buf.get_pixel(right - r.length - 1, y + 1), vz::kBlackPixel) << r.scale;
  }
}

}  // namespace
