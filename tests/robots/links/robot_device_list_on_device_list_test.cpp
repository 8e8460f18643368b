// The device list as the payload handlers read it: the robot of a device is the one its
// address row names, a device is found by its address and the selection is the list's;
// without a list nothing is found or selected.
#include "robots/links/robot_device_list_on_device_list.h"

#include <gtest/gtest.h>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

using namespace vz;

namespace {

trobots_list* g_list = nullptr;
trobots_list* the_list() { return g_list; }

class robot_device_list_on_device_list_test : public ::testing::Test {
 protected:
  void SetUp() override { g_list = &list; }
  void TearDown() override { g_list = nullptr; }
  trobots_list list;
};

TEST_F(robot_device_list_on_device_list_test, the_robot_of_a_device_is_the_one_its_address_row_names) {
  robot_device_list_on_device_list devices(&the_list);
  trobot_vodudoduz_parameters& d = *list.device(30);
  ASSERT_NE(d.rows.device_address, nullptr);
  d.rows.device_address->set_value(41);
  EXPECT_EQ(devices.robot_of_device(d), list.robot(41))
      << "the row names the robot, not the record's own address";
  ASSERT_NE(list.robot(41), nullptr);
  EXPECT_EQ(devices.find_device_by_address(30), list.find_device_by_address(30));
  list.set_selected_device(&d);
  EXPECT_TRUE(devices.is_selected(d));
  EXPECT_FALSE(devices.is_selected(*list.device(31)));
  g_list = nullptr;
  EXPECT_EQ(devices.find_device_by_address(30), nullptr);
  EXPECT_FALSE(devices.is_selected(d));
  EXPECT_EQ(devices.robot_of_device(d), nullptr);
}

}  // namespace
