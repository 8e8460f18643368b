#include "map/view/grid_item.h"

#include <gtest/gtest.h>

#include "map/engine/view_plane_ops.h"
#include "map_view_fixture.h"

namespace {

class GridItem : public maptest::map_view_test {
 protected:
  void SetUp() override {
    make_view();
    transform.set_scale(40);  // 1 m steps
    vz::set_view_offset(transform, -400, 300);
  }
  vz::pixel_t at(double x, double y) {
    const vz::tvector_3d s = transform.forward_point({x, y, 0});
    return buf.get_pixel(int(std::lround(s.x)), int(std::lround(s.y)));
  }
};

TEST_F(GridItem, DotsAxesAndLetters) {
  render();
  EXPECT_EQ(at(3, 2), vz::kBlackPixel);
  const vz::tvector_3d s = transform.forward_point({3, 2, 0});
  EXPECT_EQ(buf.get_pixel(int(s.x) + 1, int(s.y)), vz::color_to_dib(0xB8B8B8));
  EXPECT_EQ(buf.get_pixel(int(s.x) + 1, int(s.y) + 1), kBackground);
  EXPECT_EQ(at(3.5, 2.5), kBackground);
  // The axes through the origin, grey, with their letters at both ends.
  EXPECT_EQ(at(3.5, 0), vz::color_to_dib(0x808080));
  EXPECT_EQ(at(0, 2.5), vz::color_to_dib(0x808080));
  EXPECT_GE(buf.texts().rects().size(), 4u);
  // The grid box covers the visible dots (-9 .. 9 m across, -7 .. 7 m up), one step wider
  // on each side.
  const auto& g = *view->grid;
  EXPECT_EQ(g.box_u_min, -10);
  EXPECT_EQ(g.box_u_max, 10);
  EXPECT_EQ(g.box_v_min, -8);
  EXPECT_EQ(g.box_v_max, 8);
}

TEST_F(GridItem, HiddenGridDrawsNoDotsButStillMeasures) {
  devices.grid = false;
  render();
  EXPECT_EQ(at(3, 2), kBackground);
  EXPECT_EQ(view->grid->box_u_min, -10);
  EXPECT_EQ(at(3.5, 0), vz::color_to_dib(0x808080));
  devices.axes = false;
  render();
  EXPECT_EQ(at(3.5, 0), kBackground);
}

TEST_F(GridItem, DotsOnTheFloorPlanAreGreen) {
  maptest::fake_floor_plan plan;
  const vz::tvector_3d a = transform.forward_point({-2.5, 2.5, 0}), b = transform.forward_point({2.5, -2.5, 0});
  plan.left = int(a.x);
  plan.top = int(a.y);
  plan.right = int(b.x);
  plan.bottom = int(b.y);
  floors.plan = &plan;
  render();
  EXPECT_EQ(at(1, 1), vz::color_to_dib(0x008000));
  const vz::tvector_3d s = transform.forward_point({1, 1, 0});
  EXPECT_EQ(buf.get_pixel(int(s.x) + 1, int(s.y) + 1), vz::color_to_dib(0xB8B8B8));  // a 3 × 3 dot
  EXPECT_EQ(at(4, 1), vz::kBlackPixel);
}

TEST_F(GridItem, NothingWithoutTheMapWindow) {
  links.window = &vz::shared_stand_in<vz::map_view_window_stand_in>();
  make_view();
  render();
  EXPECT_EQ(at(3, 2), kBackground);
}

TEST(AxisLabel, StaysInsideThePanel) {
  struct row {
    int x, y, to_x, to_y;
  };
  const row rows[] = {
      {400, 300, 400, 301},  // one pixel below the line's end
      {799, 300, 794, 293},  // near the right edge: 8 up, 6 inside
      {1, 300, 3, 293},
      {400, 599, 406, 594},  // near the bottom: 6 inside, 6 to the right
      {400, 2, 406, 6},
      {799, 599, 794, 592},  // the corner: moved in and up, then clear of the bottom
  };
  for (const row& r : rows) {
    int x = r.x, y = r.y;
    vz::axis_label_place(x, y, 800, 600);
    EXPECT_EQ(x, r.to_x) << r.x << "," << r.y;
    EXPECT_EQ(y, r.to_y) << r.x << "," << r.y;
  }
}

}  // namespace
