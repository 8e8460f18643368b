// The hover hints of the offscreen map window: the device under the cursor tells its kind,
// address, supply voltage and radio level a moment after the cursor came to rest on it, a
// sleeping one tells nothing; a limiting zone's point tells its zone; a waypoint of a shown
// route tells that it is one.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "map/editors/map_editors.h"
#include "map/view/device_item.h"
#include "support/fake_clock.h"
#include "tests/map/window/offscreen_form.h"

namespace vz {
namespace {

struct hinted_devices : map_window_devices_stand_in {
  bool exists() override { return true; }
  device_hint_facts hint_facts(int32_t a) override {
    return {.known = true, .awake = a != 22, .stationary = true, .address = a, .voltage = 3.314, .rssi = -71.4};
  }
};

struct shown_route : waypoint_route_links_stand_in {
  bool editable = true;
  bool robot_window_exists() override { return true; }
  bool route_editable() override { return editable; }
};

struct one_shown_zone : limiting_zone_model_stand_in {
  std::vector<limiting_zone> zones{1};
  int zone_count() override { return 1; }
  limiting_zone* zone(int i) override { return i == 0 ? &zones[0] : nullptr; }
  bool drawing_allowed() override { return true; }
};

class map_window_hints : public ::testing::Test {
 protected:
  map_window_hints() {
    view.transform().set_scale(20);
    form = maptest::offscreen_form(view, map_window_links{.devices = &devices});
    for (int32_t a : {21, 22}) {
      tdrawitem_ultrasound_beacon_calc* item = view.get_or_create_device_item(a, 0);
      item->set_map_position({double(a - 21) * 4 + 2, -2, 0});
      item->hit_position = item->map_position();
      item->icon_size = 0.5;
      item->position_hidden = false;
      item->drawn_in_frame = true;  // as the last frame drew it
    }
    // One frame drawn before the cursor moves, as on a shown map: the first paint places the
    // view, and the points below are worked out where it put it.
    maptest::map_picture(*form);
    for (int32_t a : {21, 22}) view.find_device_item(a)->drawn_in_frame = true;
  }
  QPoint screen_of(const tvector_3d& p) {
    const tvector_3d s = view.transform().forward_point(p);
    return {int(std::lround(s.x)), int(std::lround(s.y))};
  }
  // The hint shown a moment after the cursor came to rest at the point; empty for none.
  std::string hint_at(QPoint p) {
    QTest::mouseMove(form->map_image(), p);
    clock.advance(0.35);
    form->timer_100ms_tick();
    for (QLabel* l : form->findChildren<QLabel*>())
      if (l->windowFlags() & Qt::ToolTip && l->isVisible()) return l->text().toStdString();
    return {};
  }

  testsupport::fake_clock clock{500.0};
  hinted_devices devices;
  trobot_map_view view;
  std::unique_ptr<Tvodudoduz_graph_form> form;
};

}  // namespace

TEST_F(map_window_hints, the_device_under_the_cursor_tells_its_voltage_and_radio_level) {
  EXPECT_EQ(hint_at(screen_of({2, -2, 0})), "Stationary beacon n21, Voltage= 3.31 V, RSSI= -71 dBm. Click to select");
  EXPECT_EQ(hint_at(screen_of({6, -2, 0})), "") << "a sleeping beacon";
  EXPECT_EQ(hint_at(screen_of({4, -5, 0})), "") << "nothing under the cursor";
}

TEST_F(map_window_hints, a_limiting_zones_point_tells_its_zone) {
  one_shown_zone zones;
  zones.zones[0].kind = kZoneGeofencing;
  zones.zones[0].polygon = {{8, -4, 0}, {12, -4, 0}, {12, -8, 0}};
  map_editor_links links;
  links.limiting_zones = &zones;
  view.editors = std::make_unique<map_editors>(view, view.items, links);
  EXPECT_EQ(hint_at(screen_of({12, -4, 0})), std::string(limiting_zone_kind_name(kZoneGeofencing)) + " zone (Zone 1) point");
  EXPECT_EQ(hint_at(screen_of({11, -5, 0})), "") << "inside the zone, on no point";
  view.items.clear();
  view.editors.reset();
}

TEST_F(map_window_hints, a_waypoint_of_the_shown_route_tells_that_it_is_one) {
  shown_route route;
  map_editor_links links;
  links.route = &route;
  view.editors = std::make_unique<map_editors>(view, view.items, links);
  tmove_program_item w{};
  waypoint_init(w);
  w.kind = kWaypointKind;
  w.x = 1000, w.y = -600;
  view.editors->waypoints->append_record(w, false);
  EXPECT_EQ(hint_at(screen_of({10, -6, 0})), "Robot waypoint");
  EXPECT_EQ(hint_at(screen_of({10, -9, 0})), "") << "away from it";
  route.editable = false;
  EXPECT_EQ(hint_at(screen_of({10, -6, 0})), "") << "a route not drawn";
  view.items.clear();
  view.editors.reset();
}

}  // namespace vz
