// The device list as the map window and the map view read it: the device the window refers
// to, when device 0 counts as a ready mobile beacon or locks the side panels, a record as
// the device items draw it, and the fail marks a position pack gives back.
#include "map/links/map_window_devices_on_device_list.h"

#include <gtest/gtest.h>

#include "base/util/colors.h"
#include "base/util/mono_clock.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

using namespace vz;

namespace {

trobots_list* g_list = nullptr;
trobots_list* the_list() { return g_list; }

constexpr uint8_t kModem = 48, kRovik = 43, kBeacon = 30;

struct map_window_devices_on_device_list_test : ::testing::Test {
  void SetUp() override { g_list = &list; }
  void TearDown() override { g_list = nullptr; }
  trobot_vodudoduz_parameters& d0() { return *list.device0(); }
  static void identified(trobot_vodudoduz_parameters& d, bool done) {
    d.set_init_confirmed(done);
    d.ultrasound_read = d.radio_block.answered = d.control_read = d.routed_read = d.routed_ext2_read = d.imu_read =
        d.radio_tx_block.answered = done;
  }

  trobots_list list;
  map_window_devices_on_device_list window{&the_list};
  map_device_list_on_device_list view{&the_list};
};

}  // namespace

// The assistant and the shortcuts take device 0 as a mobile beacon only while it is
// active, its link fresh and its identification done.
TEST_F(map_window_devices_on_device_list_test, device0_is_a_ready_mobile_beacon_only_when_active_fresh_and_identified) {
  struct {
    const char* name;
    uint8_t type;
    bool active, stale, identified, ready;
  } const cases[] = {{"ready", kRovik, true, false, true, true},        {"inactive", kRovik, false, false, true, false},
                     {"stale link", kRovik, true, true, true, false},  {"reads pending", kRovik, true, false, false, false},
                     {"a modem", kModem, true, false, true, false},    {"a beacon", kBeacon, true, false, true, false}};
  for (const auto& c : cases) {
    d0().type_code = c.type;
    d0().active = c.active;
    d0().last_good_exchange = mono_now() - (c.stale ? 10.0 : 0.0);
    identified(d0(), c.identified);
    const std::optional<int32_t> ready = window.device0_rovik_ready();
    EXPECT_EQ(ready.has_value(), c.ready) << c.name;
    if (ready) EXPECT_EQ(*ready, d0().radio_address) << c.name;
  }
  g_list = nullptr;
  EXPECT_EQ(window.device0_rovik_ready(), std::nullopt) << "no device list";
}

// Only an active modem in robot mode 1 or 2 keeps the side panels hidden.
TEST_F(map_window_devices_on_device_list_test, only_an_active_modem_in_robot_mode_locks_the_side_panels) {
  struct {
    uint8_t type;
    bool active;
    uint8_t robot_state;
    bool locked;
  } const cases[] = {{kModem, true, 1, true},  {kModem, true, 2, true},   {kModem, true, 0, false},
                     {kModem, true, 3, false}, {kModem, false, 1, false}, {kRovik, true, 1, false}};
  for (const auto& c : cases) {
    d0().type_code = c.type;
    d0().active = c.active;
    d0().robot_state = c.robot_state;
    EXPECT_EQ(window.side_panels_locked(), c.locked) << int(c.type) << " " << c.active << " " << int(c.robot_state);
  }
}

// The window refers to the selected device, else to device 0.
TEST_F(map_window_devices_on_device_list_test, the_window_refers_to_the_selected_device_else_device0) {
  d0().active = true;
  d0().sleeping = false;
  trobot_vodudoduz_parameters* beacon = list.device(5);
  beacon->type_code = kBeacon;
  beacon->active = true;
  beacon->sleeping = true;
  EXPECT_TRUE(window.reference().exists);
  EXPECT_FALSE(window.reference().sleeping) << "device 0";
  list.set_selected_device(beacon);
  EXPECT_TRUE(window.reference().sleeping) << "the selected beacon";
  // The link-lost check reads the record's staleness (60 s for a routed beacon) and type.
  EXPECT_TRUE(window.reference().stationary_beacon);
  beacon->last_good_exchange = mono_now() - 90.0;
  EXPECT_TRUE(window.reference().link_stale);
  beacon->last_good_exchange = mono_now();
  EXPECT_FALSE(window.reference().link_stale);
  list.set_selected_device(&d0());
  d0().type_code = kModem;
  d0().last_good_exchange = mono_now() - 10.0;
  EXPECT_TRUE(window.reference().link_stale) << "device 0 after 2 s";
  EXPECT_FALSE(window.reference().stationary_beacon);
  EXPECT_FALSE(window.reference().main_port_open) << "no port is open here";
  g_list = nullptr;
  EXPECT_FALSE(window.reference().exists);
}

// A record as the device items draw it: a mobile beacon on the map in its own colour, any
// other device green; the selection marked; no state for an address without a record. A
// pack's verdict on the location feed is left alone when it gives none (-1).
TEST_F(map_window_devices_on_device_list_test, a_record_reaches_the_device_items_and_takes_the_packs_fail_marks) {
  trobot_vodudoduz_parameters* rovik = list.device(7);
  rovik->type_code = kRovik;
  rovik->active = true;
  trobot_vodudoduz_parameters* beacon = list.device(8);
  beacon->type_code = kBeacon;
  beacon->active = true;
  list.set_selected_device(beacon);

  map_device_state s;
  ASSERT_TRUE(view.device_state(7, s));
  EXPECT_TRUE(s.rovik && s.active);
  EXPECT_FALSE(s.beacon || s.selected);
  EXPECT_EQ(s.map_colour, rovik->device_colour());
  ASSERT_TRUE(view.device_state(8, s));
  EXPECT_TRUE(s.beacon && s.selected);
  EXPECT_EQ(s.map_colour, kColourGreen);
  EXPECT_FALSE(view.device_state(300, s));

  beacon->location_status.good = true;
  view.set_fail_marks(8, false, -1);
  EXPECT_FALSE(beacon->communication_status.good);
  EXPECT_TRUE(beacon->location_status.good);
  view.set_fail_marks(8, true, 0);
  EXPECT_TRUE(beacon->communication_status.good);
  EXPECT_FALSE(beacon->location_status.good);
}
