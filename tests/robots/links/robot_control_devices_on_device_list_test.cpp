// The robot window's reading of the device list and the map view: a mobile beacon counts
// as tracked only with a fresh position on the map (and, not to block a robot, whenever
// the list or the view cannot tell); a device never heard is infinitely old; a robot that
// is not a Kubrel-2 passes the boot check.
#include "robots/links/robot_control_devices_on_device_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "support/fake_clock.h"
#include "support/qt_gui_app.h"

using namespace vz;

namespace {

trobots_list* g_list = nullptr;
trobot_map_view* g_view = nullptr;
trobots_list* the_list() { return g_list; }
trobot_map_view* the_view() { return g_view; }

class robot_control_devices_on_device_list_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_gui_app();
    view = std::make_unique<trobot_map_view>();
    view->create_map_items();
    g_list = &list;
    g_view = view.get();
  }
  void TearDown() override { g_list = nullptr, g_view = nullptr; }
  // A beacon whose last fix on the map is `age` seconds old; a negative age: no fix yet.
  void beacon_fixed(int32_t address, double age) {
    tdrawitem_ultrasound_beacon_calc* item = view->get_or_create_device_item(address, 0);
    ASSERT_NE(item, nullptr);
    item->no_fix_yet = age < 0;
    item->last_fix_time = clock.now() - age;
  }

  testsupport::fake_clock clock;
  trobots_list list;
  std::unique_ptr<trobot_map_view> view;
  robot_control_devices_on_device_list devices{&the_list, &the_view};
};

TEST_F(robot_control_devices_on_device_list_test,
       a_beacon_is_tracked_with_a_fresh_fix_or_when_nothing_can_tell) {
  beacon_fixed(9, 1);
  beacon_fixed(10, 6);
  beacon_fixed(11, -1);
  const struct {
    const char* what;
    int32_t address;
    bool tracked;
  } rows[] = {
      {"a fix a second old", 9, true},         {"a fix six seconds old", 10, false},
      {"an item with no fix yet", 11, false},  {"no item on the map", 12, false},
      {"an address past the list", 300, true}, {"a negative address", -1, true},
  };
  for (const auto& r : rows) EXPECT_EQ(devices.beacon_tracked(r.address), r.tracked) << r.what;
  g_view = nullptr;
  EXPECT_TRUE(devices.beacon_tracked(12)) << "no map view";
  g_list = nullptr;
  EXPECT_TRUE(devices.beacon_tracked(10)) << "no device list";
  EXPECT_FALSE(devices.device_list_exists());
}

TEST_F(robot_control_devices_on_device_list_test,
       exchange_ages_and_the_boot_check_of_a_robot_without_a_kubrel_2_handler) {
  trobot_vodudoduz_parameters& d = *list.device(20);
  EXPECT_EQ(devices.good_exchange_age(20), robot_control_devices_on_device_list::kNever);
  d.last_good_exchange = clock.now() - 3;
  EXPECT_DOUBLE_EQ(devices.good_exchange_age(20), 3);
  EXPECT_EQ(devices.good_exchange_age(-1), robot_control_devices_on_device_list::kNever);
  EXPECT_TRUE(devices.take_boot_check(20));
  devices.mark_boot_check(20);  // nothing to mark: no handler
  EXPECT_TRUE(devices.take_boot_check(20));
  EXPECT_EQ(devices.robot_payload(20), nullptr);
}

}  // namespace
