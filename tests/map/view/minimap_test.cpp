/*
 * Checks where the panel's small corner map is drawn, what makes it appear, how devices frame it
 * and what mouse presses on it do. A render works out the pixel ranges and the framed box, which
 * the tests read back from the view's minimap object. The fixture's clock is stepped by hand, so
 * the delayed reframing needs no waiting.
 */
#include "map/view/minimap.h"

#include <gtest/gtest.h>

#include "map_view_fixture.h"

namespace {

class Minimap : public maptest::map_view_test {
 protected:
  void SetUp() override {
    resize(1001, 601);
    make_view();
    transform.set_scale(40);
    vz::set_view_offset(transform, -500, 300);
    devices.add_modem(0);
  }
};

TEST_F(Minimap, BoxAndToggleSitInTheTopRightCorner) {
  render();
  const auto& m = *view->minimap;
  ASSERT_TRUE(m.map_area_valid);
  EXPECT_EQ(m.map_area_left, 672);
  EXPECT_EQ(m.map_area_right, 992);
  EXPECT_EQ(m.map_area_top, 8);
  EXPECT_EQ(m.map_area_bottom, 196);
  EXPECT_EQ(m.toggle_left, 947);
  EXPECT_EQ(m.toggle_right, 992);
  EXPECT_EQ(m.toggle_top, 8);
  EXPECT_EQ(m.toggle_bottom, 28);
  EXPECT_EQ(buf.get_pixel(960, 10), 0x008000u);  // the toggle's fill as it stands
  EXPECT_EQ(buf.get_pixel(672, 100), vz::kBlackPixel);
}

// The first row meets all three conditions and each later row drops one. view_minimap is global,
// and the last row leaves it on.
TEST_F(Minimap, ShownOnlyWithTheSettingAndAModemSelected) {
  struct row {
    bool setting, modem_selected, modem_active;
    bool drawn;
  };
  const row rows[] = {
      {true, true, true, true},
      {false, true, true, false},
      {true, false, true, false},
      {true, true, false, false},
  };
  for (const row& r : rows) {
    make_view();
    vz::gparams().view_minimap = r.setting;
    devices.selected_modem = r.modem_selected;
    devices.states[0].active = r.modem_active;
    render();
    EXPECT_EQ(view->minimap->toggle_valid, r.drawn);
    // Where nothing is drawn, a press in the corner reaches the map.
    const vz::tvector_3d before = transform.offset();
    // (800, 100) lies inside the map area but left of the toggle, which starts at 947, so a press
    // that is taken shifts the view instead of collapsing the box.
    EXPECT_EQ(view->mouse_down(800, 100, vz::kLeftButton), r.drawn);
    EXPECT_EQ(transform.offset().x == before.x, !r.drawn);
  }
}

TEST_F(Minimap, ToggleCollapsesAndSavesTheSetting) {
  render();
  EXPECT_TRUE(view->mouse_down(960, 15, vz::kRightButton));  // any button
  EXPECT_FALSE(view->minimap->show_mode);
  EXPECT_FALSE(vz::gparams().minimap_show_mode);
  render();
  EXPECT_FALSE(view->minimap->map_area_valid);  // only the SHOW button
  EXPECT_TRUE(view->minimap->toggle_valid);
  EXPECT_EQ(buf.get_pixel(800, 100), kBackground);
  EXPECT_TRUE(view->mouse_down(960, 15, vz::kLeftButton));
  EXPECT_TRUE(view->minimap->show_mode);
  EXPECT_TRUE(vz::gparams().minimap_show_mode);
}

TEST_F(Minimap, TwoDevicesFrameTheBox) {
  devices.add_beacon(5);
  devices.add_beacon(6);
  // 100 panel pixels apart horizontally, 10 vertically.
  const vz::tvector_3d a = transform.back_point({300, 300, 0}), b = transform.back_point({400, 310, 0});
  place(5, a.x, a.y);
  place(6, b.x, b.y);
  render();
  const auto& m = *view->minimap;
  // The 100 by 10 pixel spread gains a tenth on each side, giving 120 by 12. At 275 / 120 the
  // height becomes 27.5, and (169.2 - 27.5) / 2 = 70.85, where 169.2 is nine tenths of the box's
  // 188 rows.
  EXPECT_NEAR(m.box_max_x - m.box_min_x, 120, 1e-3);
  EXPECT_NEAR(m.box_max_y - m.box_min_y, 12, 1e-3);
  EXPECT_NEAR(m.box_scale, 275.0 / 120, 1e-4);
  EXPECT_NEAR(m.origin.x, 672 + 6.5, 1e-3);
  EXPECT_NEAR(m.origin.y, 18 + 70.85, 1e-3);

  // A move of 10 % of the box width leaves the box; one of 20 % shows after 2 s.
  const float left = m.box_min_x;
  // px counts from the starting place at 300, not from the last move.
  const auto move_by = [&](double px) {
    const vz::tvector_3d p = transform.back_point({300 - px, 300, 0});
    place(5, p.x, p.y);
  };
  move_by(12);
  clock.advance(0.1);
  render();
  EXPECT_EQ(m.box_min_x, left);
  move_by(24);
  clock.advance(0.1);
  render();
  EXPECT_EQ(m.box_min_x, left);
  clock.advance(1.5);
  render();
  EXPECT_EQ(m.box_min_x, left);
  clock.advance(0.6);
  render();
  // The device now stands at 276, so the box is 124 wide and starts near 276 - 12.4 = 263.6, about
  // 26 left of the old 290.
  EXPECT_LT(m.box_min_x, left - 20);
}

TEST_F(Minimap, LeftClickCentresThePanelOnTheSpot) {
  render();
  const auto& m = *view->minimap;
  // The click point that maps to panel pixel (300, 200).
  const int x = int(std::lround(m.minimap_x(300))), y = int(std::lround(m.minimap_y(200)));
  // Taken before the press, which changes the transform. The click is rounded to whole pixels, so
  // the spot is read back from x and y.
  const vz::tvector_3d w = transform.back_point({m.panel_x(x), m.panel_y(y), 0});
  EXPECT_TRUE(view->mouse_down(x, y, vz::kLeftButton));
  const vz::tvector_3d s = transform.forward_point(w);
  EXPECT_NEAR(s.x, 500, 1.5);
  EXPECT_NEAR(s.y, (600 - 50) / 2, 1.5);
  EXPECT_EQ(m.last_click_time, clock.now());
  // A right click is taken and moves nothing.
  const vz::tvector_3d offset = transform.offset();
  EXPECT_TRUE(view->mouse_down(x + 30, y, vz::kRightButton));
  EXPECT_EQ(transform.offset().x, offset.x);
}

}  // namespace
