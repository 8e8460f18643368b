// The q58 handler's host on a real device list: the firmware text is the one of the active
// robot record that carries the mobile beacon and whose version has been read (the search
// goes on past an unread or inactive one); the power state reaches the robot carrying the
// beacon; no list yet answers nothing and takes nothing.
#include "robots/payload/q58/q58_host_on_devices.h"

#include <gtest/gtest.h>

#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

using namespace vz;

namespace {

trobots_list* g_list = nullptr;
trobots_list* the_list() { return g_list; }

constexpr int32_t kBeacon = 40;

struct robot_row {
  int32_t address;
  bool active;
  int32_t beacon;
  uint8_t major, minor;
  int32_t build;
};

void add(trobots_list& list, const robot_row& row) {
  trobot_vodudoduz_parameters_robot& r = *list.robot_record(row.address);
  r.set_active(row.active);
  r.beacon_address = row.beacon;
  r.firmware_major = row.major;
  r.firmware_minor = row.minor;
  r.firmware_build = row.build;
}

TEST(q58_host_on_devices, the_firmware_text_is_the_read_version_of_the_active_robot_carrying_the_beacon) {
  const std::string v2 = firmware_version_text(2, 5, 17);
  const std::string v3 = firmware_version_text(3, 1, 4);
  ASSERT_NE(v2, v3);
  struct case_row {
    const char* name;
    std::vector<robot_row> robots;
    std::string expected;
  } cases[] = {
      {"the robot carrying it", {{12, true, kBeacon, 2, 5, 17}}, v2},
      {"an inactive robot does not count", {{12, false, kBeacon, 2, 5, 17}}, ""},
      {"a version not read yet is not known", {{12, true, kBeacon, 0, 5, 17}}, ""},
      {"a robot carrying another beacon", {{12, true, kBeacon + 1, 2, 5, 17}}, ""},
      {"past an unread one to the next", {{12, true, kBeacon, 0, 0, 0}, {30, true, kBeacon, 3, 1, 4}}, v3},
      {"past an inactive one to the next", {{12, false, kBeacon, 2, 5, 17}, {30, true, kBeacon, 3, 1, 4}}, v3},
      {"the first of two read ones", {{12, true, kBeacon, 2, 5, 17}, {30, true, kBeacon, 3, 1, 4}}, v2},
      {"the last robot address", {{trobots_list::kRobotCount, true, kBeacon, 3, 1, 4}}, v3},
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(c.name);
    trobots_list list;
    for (const robot_row& r : c.robots) add(list, r);
    g_list = &list;
    q58_host_on_devices host(&the_list);
    EXPECT_EQ(host.robot_firmware_text(kBeacon), c.expected);
    g_list = nullptr;
  }
}

TEST(q58_host_on_devices, the_power_state_reaches_the_robot_carrying_the_beacon_and_no_list_takes_nothing) {
  q58_host_on_devices host(&the_list);
  g_list = nullptr;
  EXPECT_EQ(host.robot_firmware_text(kBeacon), "");
  host.set_robot_power_state(kBeacon, 38.0, -1.5, 87, 0x05);  // no list yet: nothing to reach

  trobots_list list;
  add(list, {12, true, kBeacon, 2, 5, 17});
  add(list, {13, true, kBeacon + 1, 2, 5, 17});
  g_list = &list;
  host.set_robot_power_state(kBeacon, 38.0, -1.5, 87, 0x05);
  EXPECT_EQ(list.robot_record(12)->power_status, 0x05);
  EXPECT_DOUBLE_EQ(list.robot_record(12)->rows.supply_voltage->value(), 38.0);
  EXPECT_EQ(list.robot_record(13)->power_status, 0) << "another beacon's robot";
  g_list = nullptr;
}

}  // namespace
