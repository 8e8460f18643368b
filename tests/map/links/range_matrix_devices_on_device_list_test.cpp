// What the distance table reads of a device on the device list, as each record stands.
#include "map/links/range_matrix_devices_on_device_list.h"

#include <gtest/gtest.h>

#include "devices/blocks/network_fixture.h"
#include "devices/params/number_rows.h"

using namespace vz;

namespace {

constexpr uint8_t kBeaconType = 30;
constexpr uint8_t kRovikType = 31;
constexpr uint8_t kGravikLumetorType = 44;

using range_matrix_devices_on_device_list_test = testsupport::network_test;

TEST_F(range_matrix_devices_on_device_list_test, the_table_reads_each_device_as_it_stands) {
  range_matrix_devices_on_device_list devices(&list_of_test);
  trobot_vodudoduz_parameters* beacon = confirmed(5, kBeaconType);
  ASSERT_NE(beacon->rows.ultrasound_frequency, nullptr);
  beacon->rows.ultrasound_frequency->set_value(44600);
  beacon->rows.abs_calibration_on->set_value(1);
  beacon->rows.distance_sliding_window->set_value(5);
  trobot_vodudoduz_parameters* rovik = confirmed(6, kRovikType);
  rovik->sleeping = true;
  confirmed(7, kGravikLumetorType);

  const range_device_info b = devices.device_info(5, true);
  EXPECT_TRUE(b.found && b.active && !b.sleeping && !b.is_rovik && !b.is_lumetor);
  EXPECT_EQ(b.frequency_hz, 45000);  // to the nearest whole kilohertz
  EXPECT_TRUE(b.filter_on);
  EXPECT_EQ(b.filter_window, 5);
  const range_device_info r = devices.device_info(6, false);
  EXPECT_TRUE(r.is_rovik && r.sleeping && !r.is_lumetor);
  EXPECT_TRUE(devices.device_info(7, false).is_lumetor);
  EXPECT_FALSE(devices.device_info(9, false).active);  // a record nobody answered at
  tested_list = nullptr;
  EXPECT_FALSE(devices.device_info(5, false).found);   // before the list exists
}

}  // namespace
