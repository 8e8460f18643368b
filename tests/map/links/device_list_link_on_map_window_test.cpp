// The device list's handling on a real list: the position pack's IMU record reaches the
// record of its address, a CPU-gated command's end schedules that device's wake, the hold of
// the position packs is the map's one count, and nothing is done before the list exists.
#include "map/links/device_list_link_on_map_window.h"

#include <gtest/gtest.h>

#include <cstring>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/view/polled_positions.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"

namespace vz {
namespace {

trobots_list* g_list = nullptr;
trobots_list* list_of_test() { return g_list; }
int g_checks = 0;
void check_of_test() { ++g_checks; }

class device_list_link_on_map_window_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_core_app();
    testsupport::ensure_string_table();
    g_list = &list;
  }
  void TearDown() override {
    g_list = nullptr;
    hold_coordinates_packs(0);
  }
  trobots_list list;
  device_list_link_on_map_window services{&list_of_test, &check_of_test};
};

}  // namespace

TEST_F(device_list_link_on_map_window_test, the_pack_imu_record_and_the_gated_wake_reach_the_list) {
  imu_via_modem imu{};
  imu.byte0 = 12;
  imu.kind = 1;
  imu.words[0] = 0x1234;
  services.coordinates_pack_imu_answer(imu);
  std::array<uint8_t, kImuPackRecordSize> expected;
  std::memcpy(expected.data(), &imu, expected.size());
  EXPECT_EQ(list.device(12)->last_imu_record, expected);

  list.scheduled_wake_address = -1;
  services.cpu_gated_command_done(40);
  EXPECT_EQ(list.scheduled_wake_address, 40);

  EXPECT_FALSE(services.device_is_lost(nullptr));
  const int checks = g_checks;
  services.run_system_check();
  EXPECT_EQ(g_checks, checks + 1);

  // Before the list exists nothing is taken or scheduled.
  g_list = nullptr;
  imu.byte0 = 13;
  services.coordinates_pack_imu_answer(imu);
  services.cpu_gated_command_done(41);
  services.restart_modem_version_read();
  EXPECT_NE(list.device(13)->last_imu_record[0], 13);
  EXPECT_EQ(list.scheduled_wake_address, 40);
}

TEST_F(device_list_link_on_map_window_test, the_submap_countdown_is_the_position_packs_hold) {
  services.set_submap_countdown(3);
  EXPECT_EQ(coordinates_pack_state().hold, 3);
  services.lower_submap_countdown();
  EXPECT_EQ(services.submap_countdown(), 2);
  hold_coordinates_packs(7);
  EXPECT_EQ(services.submap_countdown(), 7);
}

}  // namespace vz
