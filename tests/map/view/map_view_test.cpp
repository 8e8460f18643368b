#include "map/view/map_view.h"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>

#include "map/engine/view_plane_ops.h"
#include "map/view/grid_item.h"
#include "map/view/minimap.h"
#include "map/view/view_selector.h"
#include "map_view_fixture.h"

namespace {

using maptest::map_view_test;
using vz::tvector_3d;

// ---- Registry ----

class MapViewRegistry : public map_view_test {
 protected:
  void SetUp() override { make_view(); }
};

TEST_F(MapViewRegistry, OneItemPerAddressAndKey) {
  auto* a = view->get_or_create_device_item(12, 0);
  EXPECT_EQ(view->get_or_create_device_item(12, 0), a);
  EXPECT_EQ(view->item_by_address[12], a);
  auto* b = view->get_or_create_device_item(255, 0);  // never in the table
  EXPECT_EQ(view->get_or_create_device_item(255, 0), b);
  EXPECT_EQ(view->item_by_address[255], nullptr);
  EXPECT_EQ(view->device_items.size(), 2u);
  EXPECT_EQ(b->order_index, 1);
}

TEST_F(MapViewRegistry, ItemsOfOtherKeysLiveBesideTheKeyZeroItem) {
  // Per-channel items of one address must coexist, whichever is asked for first.
  auto* seven = view->get_or_create_device_item(7, 0);
  auto* seven3 = view->get_or_create_device_item(7, 3);
  EXPECT_NE(seven3, seven);
  EXPECT_EQ(seven3->key(), 3);
  EXPECT_EQ(view->get_or_create_device_item(7, 3), seven3);
  EXPECT_EQ(view->get_or_create_device_item(7, 0), seven);

  auto* nine2 = view->get_or_create_device_item(9, 2);
  auto* nine = view->get_or_create_device_item(9, 0);
  EXPECT_NE(nine, nine2);
  EXPECT_EQ(view->item_by_address[9], nine);
  EXPECT_EQ(view->find_device_item_by_key(int64_t(2) << 32 | 9), nine2);
  EXPECT_EQ(view->find_device_item_by_key(int64_t(5) << 32 | 9), nullptr);
  EXPECT_EQ(view->device_items.size(), 4u);
}

TEST_F(MapViewRegistry, FindReorderAndRemove) {
  auto* i44 = view->get_or_create_device_item(44, 0);
  auto* i3 = view->get_or_create_device_item(3, 0);
  auto* i20 = view->get_or_create_device_item(20, 0);
  EXPECT_EQ(view->find_device_item(300), i44);  // the address taken as a byte

  view->bring_device_to_front(99);  // no item: nothing moves
  EXPECT_EQ(view->device_items[0].get(), i44);
  view->bring_device_to_front(44);
  ASSERT_EQ(view->device_items.size(), 3u);
  EXPECT_EQ(view->device_items[0].get(), i3);
  EXPECT_EQ(view->device_items[1].get(), i20);
  EXPECT_EQ(view->device_items[2].get(), i44);
  EXPECT_EQ(i44->order_index, 2);
  EXPECT_EQ(i3->order_index, 0);

  view->sort_device_items();
  EXPECT_EQ(view->device_items[0].get(), i3);
  EXPECT_EQ(view->device_items[2].get(), i44);

  view->remove_device_item(20);
  EXPECT_EQ(view->item_by_address[20], nullptr);
  EXPECT_EQ(view->device_items.size(), 2u);
  // A new item of the address is a fresh one.
  EXPECT_EQ(view->get_or_create_device_item(20, 0)->address(), 20);

  view->remove_all_device_items();
  EXPECT_TRUE(view->device_items.empty());
  for (auto* entry : view->item_by_address) EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(devices.left_map, (std::vector<int32_t>{3, 44, 20}));
}

TEST_F(MapViewRegistry, MarkedItemsMoveTogether) {
  auto* a = place(3, 1, 2);
  auto* b = place(4, 5, 5);
  a->set_map_position({1.5, 2, 0.5});  // the map position moves by the same amount
  std::array<bool, 256> marked{};
  marked[3] = true;
  view->shift_marked_device_items(marked, 0.5f, -1);
  EXPECT_TRUE(vz::vector_3d_equal(a->get_position(), {1.5, 1, 0}));
  EXPECT_TRUE(vz::vector_3d_equal(a->map_position(), {2, 1, 0.5}));
  EXPECT_TRUE(vz::vector_3d_equal(a->drag_position, {1.5, 1, 0}));
  EXPECT_TRUE(vz::vector_3d_equal(b->get_position(), {5, 5, 0}));
}

// ---- Render pass ----

class MapViewRender : public map_view_test {
 protected:
  void SetUp() override {
    make_view();
    transform.set_scale(40);
    vz::set_view_offset(transform, -400, 300);  // the world origin in the middle of the panel
    devices.add_modem(0);
    devices.add_beacon(5);
    plan.left = 0;
    plan.top = 0;
    plan.right = 800;
    plan.bottom = 600;
    floors.plan = &plan;
  }
  vz::pixel_t at(const tvector_3d& w) {
    const tvector_3d s = transform.forward_point(w);
    return buf.get_pixel(int(std::lround(s.x)), int(std::lround(s.y)));
  }
  maptest::fake_floor_plan plan;
};

TEST_F(MapViewRender, FloorPlanThenGridThenDevicesThenMinimap) {
  // A beacon on a grid dot (1 m steps at 40 px/m) and a beacon under the minimap box.
  place(5, 2, 1);
  const tvector_3d under_minimap = transform.back_point({700, 100, 0});
  devices.add_beacon(6);
  place(6, under_minimap.x, under_minimap.y);
  render();
  // Floor plan where nothing else is drawn; a grid dot on it (green on the plan).
  EXPECT_EQ(at({-3.5, -2.5, 0}), plan.pixel);
  EXPECT_EQ(at({-3, -2, 0}), vz::color_to_dib(0x008000));
  // The device covers the grid dot at its place: the beacon's green inside, left of its
  // number.
  EXPECT_EQ(at({2 - 0.2, 1, 0}), vz::color_to_dib(0x008000));
  EXPECT_EQ(at({2 - 0.2, 1.1, 0}), vz::color_to_dib(0x008000));
  // The minimap covers the device under it: its box is filled (the blend of white and the
  // white background, written as it stands) and outlined over it.
  ASSERT_TRUE(view->minimap->map_area_valid);
  EXPECT_EQ(buf.get_pixel(700, 100), 0x00FFFFFFu);
  EXPECT_EQ(buf.get_pixel(view->minimap->map_area_left, 150), vz::kBlackPixel);
  EXPECT_EQ(plan.draws, 1);
  EXPECT_FALSE(view->rendering);
}

TEST_F(MapViewRender, ARenderEnteredDuringAPassDrawsNothing) {
  // A floor plan whose drawing lets a paint in, as a message processed mid-pass would.
  struct reentering_plan : maptest::fake_floor_plan {
    vz::trobot_map_view* view = nullptr;
    vz::tbmp_buf* other = nullptr;
    bool flag_seen = false;
    void draw(vz::map_canvas& c) override {
      fake_floor_plan::draw(c);
      if (draws == 1) {
        view->render_map_view(*other, 0);
        flag_seen = view->rendering;
      }
    }
  } reentrant;
  vz::tbmp_buf other(801, 601);
  other.set_clip(801, 601);
  other.fill(0, 0, kBackground);
  reentrant.view = view.get();
  reentrant.other = &other;
  reentrant.right = 800;
  reentrant.bottom = 600;
  floors.plan = &reentrant;
  render();
  EXPECT_EQ(reentrant.draws, 1);
  EXPECT_TRUE(reentrant.flag_seen);
  EXPECT_FALSE(view->rendering);
  for (int y = 0; y < 601; y += 50)
    for (int x = 0; x < 801; x += 50) ASSERT_EQ(other.get_pixel(x, y), kBackground) << x << "," << y;
}

TEST_F(MapViewRender, WithoutDevicesTheFloorPlanFixedItemsAndMinimapStillDraw) {
  render();
  EXPECT_EQ(plan.draws, 1);
  EXPECT_EQ(at({-3, -2, 0}), vz::color_to_dib(0x008000));
  EXPECT_TRUE(view->minimap->toggle_valid);
}

// ---- Input ----

// A device item that counts the presses it took.
struct counting_item : vz::tdrawitem_ultrasound_beacon_calc {
  using tdrawitem_ultrasound_beacon_calc::tdrawitem_ultrasound_beacon_calc;
  void mouse_down(int x, int y, int button, bool& taken) override {
    tdrawitem_ultrasound_beacon_calc::mouse_down(x, y, button, taken);
    if (taken) ++presses;
  }
  int presses = 0;
};
struct counting_view : vz::trobot_map_view {
  using trobot_map_view::trobot_map_view;
  std::unique_ptr<vz::tdrawitem_ultrasound_beacon_calc> create_device_item(int32_t a, uint8_t k, int32_t i) override {
    return std::make_unique<counting_item>(this, a, k, i);
  }
};

TEST_F(MapViewRender, TheItemDrawnLastTakesThePressFirst) {
  view = std::make_unique<counting_view>(links, transform);
  view->set_panel(&panel);
  view->create_map_items();
  devices.add_beacon(6);
  auto* a = static_cast<counting_item*>(place(5, 1, 1));
  auto* b = static_cast<counting_item*>(place(6, 1.1, 1));
  render();
  const tvector_3d s = transform.forward_point({1.05, 1, 0});
  EXPECT_TRUE(view->mouse_down(int(s.x), int(s.y), vz::kLeftButton));
  EXPECT_EQ(b->presses, 1);
  EXPECT_EQ(a->presses, 0);
  view->bring_device_to_front(5);
  EXPECT_TRUE(view->mouse_down(int(s.x), int(s.y), vz::kLeftButton));
  EXPECT_EQ(a->presses, 1);
}

TEST_F(MapViewRender, ThePlaneSelectorSeesAPressAnotherItemTook) {
  render();
  auto& selector = *view->selector;
  // A press on the selector switches the plane and shows the press.
  EXPECT_TRUE(view->mouse_down(selector.left + 5, selector.top + 5, vz::kLeftButton));
  EXPECT_TRUE(selector.pressed_shown);
  // The zoom-in button, earlier in the list, takes this press; the selector still sees it
  // and drops its pressed look.
  const int x = (view->plus_scale->left + view->plus_scale->right) / 2;
  const int y = (view->plus_scale->top + view->plus_scale->bottom) / 2;
  const double scale = transform.scale();
  EXPECT_TRUE(view->mouse_down(x, y, vz::kLeftButton));
  EXPECT_NEAR(transform.scale(), scale * 1.15, 1e-9);
  EXPECT_FALSE(selector.pressed_shown);  // it saw the press fall outside it
  EXPECT_EQ(transform.view_plane(), vz::kViewPlaneYZ);
}

TEST_F(MapViewRender, DoubleClickSelectsTheSubmapUnderIt) {
  make_view();
  render();
  view->frame_submap_boxes.push_back({4, {{100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0}}});
  view->frame_submap_boxes.push_back({9, {{150, 150, 0}, {250, 150, 0}, {250, 250, 0}, {150, 250, 0}}});
  EXPECT_TRUE(view->double_click(160, 160));  // the first box that holds it
  EXPECT_TRUE(view->double_click(240, 240));
  EXPECT_FALSE(view->double_click(400, 400));
  // A double click on a button is the button's and reaches no submap.
  const auto& plus = *view->plus_scale;
  view->frame_submap_boxes.push_back({2, {{600, 0, 0}, {800, 0, 0}, {800, 600, 0}, {600, 600, 0}}});
  EXPECT_TRUE(view->double_click(plus.left + 2, plus.top + 2));
  EXPECT_EQ(submaps.selected_by_click, (std::vector<int>{4, 9}));
  render();  // each frame starts without boxes
  EXPECT_TRUE(view->frame_submap_boxes.empty());
}

// ---- Wheel and zoom ----

class MapViewZoom : public map_view_test {
 protected:
  void SetUp() override {
    make_view();
    transform.set_scale(40);
    vz::set_view_offset(transform, -400, 300);
    render();  // places the buttons
  }
  // The world point under the pixel stays there.
  void expect_point_kept(const tvector_3d& w, int x, int y) {
    const tvector_3d s = transform.forward_point(w);
    EXPECT_NEAR(s.x, x, 1.0);
    EXPECT_NEAR(s.y, y, 1.0);
  }
};

TEST_F(MapViewZoom, WheelNotchZoomsAboutTheCursor) {
  const tvector_3d w = transform.back_point({200, 150, 0});
  view->wheel(200, 150, -120);
  EXPECT_NEAR(transform.scale(), 40 / 1.15, 1e-9);
  expect_point_kept(w, 200, 150);
  view->wheel(200, 150, 120);
  EXPECT_NEAR(transform.scale(), 40, 1e-9);
  expect_point_kept(w, 200, 150);
  window.shift = true;
  view->wheel(200, 150, 120);
  EXPECT_NEAR(transform.scale(), 40 * 1.03, 1e-9);
}

TEST_F(MapViewZoom, SmallWheelDeltasAddUpToNotchesInTheirOwnDirection) {
  struct row {
    std::vector<int> deltas;
    double factor;
  };
  const row rows[] = {
      {{0}, 1},
      {{5}, 1},                     // a part of a notch turns nothing yet
      {{30, 30, 30, 30}, 1.15},     // four quarters make one notch in
      {{-40, -40, -40}, 1 / 1.15},  // and out
      {{60, -60, 60}, 1},           // a turn back starts over
      {{240}, 1.15},                // one step per message
      {{100, 100}, 1.15},
  };
  for (const row& r : rows) {
    make_view();
    transform.set_scale(40);
    render();
    for (int d : r.deltas) view->wheel(200, 150, d);
    EXPECT_NEAR(transform.scale(), 40 * r.factor, 1e-9) << r.deltas.size() << " deltas from " << r.deltas[0];
  }
}

TEST_F(MapViewZoom, OverAFloorPlanTheWheelAsksForANewLayerAndZooms) {
  struct rebuild_window : maptest::fake_window {
    std::vector<int> steps;
    void request_floor_plan_rebuild(int step) override { steps.push_back(step); }
  } w;
  links.window = &w;
  maptest::fake_floor_plan plan;
  floors.plan = &plan;
  make_view();
  transform.set_scale(40);
  render();
  const tvector_3d p = transform.back_point({300, 200, 0});
  view->wheel(300, 200, 240);
  view->wheel(300, 200, -120);
  view->wheel(300, 200, -120);
  EXPECT_EQ(w.steps, (std::vector<int>{24, -12, -12}));
  EXPECT_NEAR(transform.scale(), 40 / 1.15, 1e-9);
  expect_point_kept(p, 300, 200);
}

TEST_F(MapViewZoom, ScaleStopsAtTheEndsAndGreysTheButton) {
  auto& plus = *view->plus_scale;
  auto& minus = *view->minus_scale;
  transform.set_scale(12000);
  view->wheel(400, 300, 120);
  EXPECT_EQ(transform.scale(), 12800);
  EXPECT_EQ(plus.source, vz::map_picture::plus_grey);
  view->wheel(400, 300, 120);
  EXPECT_EQ(transform.scale(), 12800);
  view->wheel(400, 300, -120);
  EXPECT_NEAR(transform.scale(), 12800 / 1.15, 1e-9);
  EXPECT_EQ(plus.source, vz::map_picture::plus);

  transform.set_scale(1.1);
  view->wheel(400, 300, -120);
  EXPECT_EQ(transform.scale(), 1);
  EXPECT_EQ(minus.source, vz::map_picture::minus_grey);
  view->wheel(400, 300, -120);
  EXPECT_EQ(transform.scale(), 1);
  view->wheel(400, 300, 120);
  EXPECT_NEAR(transform.scale(), 1.15, 1e-9);
  EXPECT_EQ(minus.source, vz::map_picture::minus);
}

TEST_F(MapViewZoom, WheelStopsACentringAnimationAndCtrlTurnsThePlane) {
  devices.add_beacon(5);
  devices.add_beacon(6);
  place(5, 100, 100);
  place(6, 150, 100);
  view->center_map_view();
  ASSERT_NE(view->pan_start_time, 0);
  view->wheel(400, 300, 120);
  EXPECT_EQ(view->pan_start_time, 0);
  EXPECT_EQ(view->zoom_start_time, 0);
  EXPECT_FALSE(view->view_animating());
  window.ctrl = true;
  const double scale = transform.scale();
  view->wheel(400, 300, 120);
  EXPECT_EQ(transform.scale(), scale);
  EXPECT_EQ(transform.plane_angle(), -5);
}

// ---- Centring and the automatic fit ----

class MapViewFit : public map_view_test {
 protected:
  void SetUp() override {
    make_view();
    transform.set_scale(40);
    vz::set_view_offset(transform, -400, 300);
    devices.add_modem(0);
  }
  // Frames 20 ms apart until nothing moves any more; answers the devices' share of the
  // grid as the fit measured it in its last step.
  double settle() {
    for (int i = 0; i < 2000; ++i) {
      clock.advance(0.02);
      render();
      if (i > 0 && !view->view_animating()) return share();
    }
    return -1;
  }
  // The devices' share of the visible grid, the larger of both directions.
  double share() {
    double u0, u1, v0, v1;
    int n;
    view->devices_plane_bounds(u0, u1, v0, v1, n);
    const auto& g = *view->grid;
    return std::max((u1 - u0) / (g.box_u_max - g.box_u_min), (v1 - v0) / (g.box_v_max - g.box_v_min));
  }
};

TEST_F(MapViewFit, CentringNeverZoomsIn) {
  // One device in the middle of the drawing area: no pan, no zoom.
  devices.add_beacon(5);
  const tvector_3d mid = transform.back_point({400, 275, 0});
  place(5, mid.x, mid.y);
  view->center_map_view();
  EXPECT_EQ(view->pan_start_time, 0);
  EXPECT_EQ(view->zoom_start_time, 0);
  EXPECT_TRUE(view->fit_active);
  EXPECT_EQ(floors.rescales, 1);

  // Devices much wider than the panel: a zoom-out of at most 2 s towards the fitting scale.
  devices.add_beacon(6);
  place(6, mid.x + 100, mid.y);
  view->center_map_view();
  ASSERT_NE(view->zoom_start_time, 0);
  EXPECT_NEAR(view->zoom_target_scale, 800.0 / 100 * 0.8, 1e-3);
  EXPECT_LE(view->zoom_duration, 2);
  EXPECT_EQ(view->zoom_start_scale, 40);

  // Devices close together at a small scale: the centring leaves the scale alone.
  make_view();
  transform.set_scale(2);
  place(5, 0, 0);
  place(6, 0.5, 0.5);
  view->center_map_view();
  EXPECT_EQ(view->zoom_start_time, 0);
  EXPECT_EQ(transform.scale(), 2);
}

TEST_F(MapViewFit, TheFitSettlesWithTheDevicesFillingTwoThirds) {
  struct row {
    double scale;
    tvector_3d a, b;
  };
  const row rows[] = {
      {40, {0, 0, 0}, {60, 25, 0}},    // too large: zoom out, then fit
      {2, {3, 4, 0}, {13, 9, 0}},      // too small: the fit zooms in step by step
      {150, {-1, -1, 0}, {2, 1.5, 0}},
  };
  for (const row& r : rows) {
    make_view();
    transform.set_scale(r.scale);
    devices.add_beacon(5);
    devices.add_beacon(6);
    place(5, r.a.x, r.a.y);
    place(6, r.b.x, r.b.y);
    view->center_map_view();
    const double filled = settle();
    EXPECT_FALSE(view->view_animating());
    // The fit stops in the band, or one grid step past it where a step overshot the band
    // and turning back would only swing to and fro.
    const auto& g = *view->grid;
    const double step = vz::grid_step(transform.scale());
    const double slack = filled * step / std::min(g.box_u_max - g.box_u_min, g.box_v_max - g.box_v_min);
    EXPECT_GE(filled, 0.63 - slack) << r.scale << " ends at " << transform.scale();
    EXPECT_LE(filled, 0.7 + slack) << r.scale << " ends at " << transform.scale();
  }
}

TEST_F(MapViewFit, WithNothingShownTheArmedFitStops) {
  // The modem is shown, so the centring re-arms the fit, but it is no beacon: the fit has
  // nothing to fill the view with.
  place(0, 1, 1);
  view->fit_active = true;
  view->fit_not_before = 0;
  for (int i = 0; i < 5; ++i) {
    clock.advance(0.02);
    render();
  }
  EXPECT_EQ(transform.scale(), 40);
  EXPECT_FALSE(view->fit_active);
  EXPECT_FALSE(view->view_animating());
}

TEST_F(MapViewFit, AZoomStartedWithAPanRunsFirst) {
  devices.add_beacon(5);
  devices.add_beacon(6);
  place(5, 200, 100);
  place(6, 300, 120);
  view->center_map_view();
  ASSERT_NE(view->zoom_start_time, 0);
  ASSERT_NE(view->pan_start_time, 0);
  const double zoom_end = view->zoom_start_time + view->zoom_duration;
  while (clock.now() <= zoom_end) {
    clock.advance(0.05);
    render();
    if (view->zoom_start_time != 0) {
      EXPECT_TRUE(view->pan_start_pending);
    }
  }
  EXPECT_EQ(view->zoom_start_time, 0);
  // The next frame begins the pan, from the view centre at that moment.
  const tvector_3d centre_then = transform.back_point({400, 275, 0});
  clock.advance(0.05);
  render();
  EXPECT_FALSE(view->pan_start_pending);
  EXPECT_EQ(view->pan_start_time, clock.now());
  EXPECT_NEAR(view->pan_start_point.x, centre_then.x, 1 / transform.scale());
  EXPECT_NEAR(view->pan_start_point.y, centre_then.y, 1 / transform.scale());
  settle();
  const tvector_3d centre = transform.back_point({400, 275, 0});
  EXPECT_NEAR(centre.x, 250, 250.0 * 0.1);
}

// The modem is sent the view some seconds after it last moved. The map following its moving
// beacons is no move of the operator's; the operator's own zoom or pan is.
TEST_F(MapViewFit, TheFitToMovingBeaconsIsNoMoveTheModemIsTold) {
  devices.add_beacon(5);
  devices.add_beacon(6);
  place(5, 0, 0);
  place(6, 60, 25);
  transform.clear_change_stamp();
  view->center_map_view();
  settle();
  ASSERT_NE(transform.scale(), 40) << "the fit moved the view";
  EXPECT_EQ(transform.change_stamp(), 0);
  for (int step = 1; step <= 5; ++step) {  // the beacons walk off; the fit follows them
    place(5, 10.0 * step, 5.0 * step);
    place(6, 60 + 10.0 * step, 25 + 5.0 * step);
    view->center_map_view();
    settle();
  }
  EXPECT_EQ(transform.change_stamp(), 0);

  struct operator_move {
    const char* what;
    std::function<void()> act;
  };
  const operator_move moves[] = {
      {"a wheel notch", [&] { view->wheel(200, 150, 120); }},
      {"a drag's shift of the view", [&] { vz::shift_view_offset(transform, 30, -20); }},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.what);
    transform.clear_change_stamp();
    m.act();
    EXPECT_NE(transform.change_stamp(), 0);
    // A frame drawn after the operator's move keeps it.
    clock.advance(0.05);
    render();
    EXPECT_NE(transform.change_stamp(), 0);
  }
}

// ---- Focus and the default view ----

TEST_F(MapViewRegistry, FocusNarrowsTheDevicesBox) {
  EXPECT_TRUE(view->in_focus(7));
  view->set_focus_addresses({3, 4}, 10);
  EXPECT_FALSE(view->in_focus(7));
  EXPECT_TRUE(view->in_focus(4));
  devices.add_beacon(3);
  devices.add_beacon(7);
  devices.add_modem(8);
  place(3, 1, 2);
  place(7, 50, 50);
  place(8, -50, -50);
  double u0, u1, v0, v1;
  int n;
  view->devices_plane_bounds(u0, u1, v0, v1, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(u0, 1);
  EXPECT_EQ(v1, 2);
  view->clear_focus_addresses();
  EXPECT_EQ(view->focus_expiry, 0);
  view->devices_plane_bounds(u0, u1, v0, v1, n);
  EXPECT_EQ(n, 2);  // the modem is neither beacon nor mobile beacon
}

TEST_F(MapViewRegistry, ResetShowsThirtyMetresAcross) {
  resize(900, 635);
  view->reset_map_view();
  EXPECT_EQ(transform.offset().x, -450);
  EXPECT_EQ(transform.offset().y, 300);
  EXPECT_EQ(transform.scale(), 30);
}

}  // namespace
