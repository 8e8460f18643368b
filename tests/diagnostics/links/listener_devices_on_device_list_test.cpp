// The listener's view of the program's device list: the selection, whether it is a robot,
// and device 0, none without a list.
#include <gtest/gtest.h>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/links/listener_devices_on_device_list.h"
#include "diagnostics/listener/listener_links.h"

using namespace vz;

TEST(listener_devices_on_device_list, the_selection_and_device_0_are_read_from_the_list) {
  listener_devices_on_device_list devices;
  {
    trobots_list list;
    EXPECT_TRUE(devices.list_exists());
    trobot_vodudoduz_parameters* beacon = list.device(7);
    list.set_selected_device(beacon);
    EXPECT_EQ(devices.selected_device(), beacon);
    EXPECT_FALSE(devices.selected_is_robot());
    EXPECT_EQ(devices.device0(), list.device0());
    list.set_selected_device(list.robot(3));
    EXPECT_TRUE(devices.selected_is_robot());
  }
  EXPECT_FALSE(devices.list_exists());
  EXPECT_EQ(devices.selected_device(), nullptr);
  EXPECT_FALSE(devices.selected_is_robot());
  EXPECT_EQ(devices.device0(), nullptr);
}
