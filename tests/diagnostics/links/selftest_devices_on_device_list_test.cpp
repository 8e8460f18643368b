// The self-test's view of the program's device list: the selection, and whether it is a
// robot record, which the test cannot use.
#include <gtest/gtest.h>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/links/selftest_devices_on_device_list.h"
#include "diagnostics/selftest/selftest_window_links.h"

using namespace vz;

TEST(selftest_devices_on_device_list, the_selection_is_read_from_the_list_and_a_robot_record_is_told_apart) {
  selftest_devices_on_device_list devices;
  {
    trobots_list list;
    trobot_vodudoduz_parameters* beacon = list.device(7);
    trobot_vodudoduz_parameters_robot* robot = list.robot(3);
    ASSERT_NE(robot, nullptr);
    list.set_selected_device(beacon);
    EXPECT_EQ(devices.selected_device(), beacon);
    EXPECT_FALSE(devices.selected_is_robot());
    list.set_selected_device(robot);
    EXPECT_EQ(devices.selected_device(), robot);
    EXPECT_TRUE(devices.selected_is_robot());
    EXPECT_TRUE(devices.answered_since_update(*beacon));
  }
  EXPECT_EQ(devices.selected_device(), nullptr) << "no list";
  EXPECT_FALSE(devices.selected_is_robot());
}
