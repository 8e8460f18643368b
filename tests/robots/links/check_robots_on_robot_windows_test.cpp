// The system check's robot share on real records against the simulated network: a q58
// robot's records travel through the modem's position pack to its device record, whose
// handler is what the check reads; the robot record's pair command reaches the robot, the
// robot's track switch reaches the map's track visibility and the count of active robots
// reaches the robot window.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_fixture.h"
#include "devices/checks/system_check.h"
#include "devices/links/device_links.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/device_record.h"
#include "map/view/track_visibility.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/links/check_robots_on_robot_windows.h"
#include "robots/payload/record_payloads.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

constexpr uint8_t kRovikType = 57;
constexpr uint8_t kBeaconType = 30;
constexpr uint8_t kPairCommand = 22;

Trobot_odo_form* g_robot_window = nullptr;
Trobot_odo_form* robot_window_of_test() { return g_robot_window; }

class check_robots_on_robot_windows_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
    mono_clock_hook() = [this] { return now; };
    messages_clock() = [this] { return now / 86400.0; };
    device_links().payloads = &payloads;
    window_.emplace(nullptr, false);
    g_robot_window = &*window_;
  }
  void TearDown() override {
    g_robot_window = nullptr;
    window_.reset();
    messages_clock() = {};
    mono_clock_hook() = {};
    network_test::TearDown();
  }
  trobot_vodudoduz_parameters_robot& active_robot(uint8_t address) {
    list.robot_seen(address, nullptr);  // as the robot's first payload makes it known
    trobot_vodudoduz_parameters_robot& r = *list.robot(address);
    r.set_active(true);
    return r;
  }
  // The pair's records have been read: the check only acts on a read pair.
  static void identified(trobot_vodudoduz_parameters& d) {
    d.ultrasound_read = d.control_read = d.imu_read = true;
    d.radio_block.mark_answered();
    d.radio_tx_block.mark_answered();
    d.routed_read = d.routed_ext2_read = true;
  }
  check_links links() {
    check_links l;
    l.window = &window;
    l.robots = &robots;
    l.environment = &environment;
    return l;
  }
  // Robot commands that reached devsim, by their code.
  int commands_sent(uint8_t code, uint8_t value) {
    int n = 0;
    for (const auto& rq : sim.net.requests()) {
      const uint8_t fn = rq.function & ~0x20;
      if ((fn == 0x10 || fn == 0x11) && rq.data.size() > 6 && rq.data[1] == 99 && rq.data[2] == code &&
          rq.data[6] == value)
        ++n;
    }
    return n;
  }

  double now = 1000;  // mono seconds
  record_payloads payloads;
  check_window_stand_in window;
  check_environment_stand_in environment;
  check_robots_on_robot_windows robots{{.list = &list_of_test, .robot_window = &robot_window_of_test}};
  std::optional<Trobot_odo_form> window_;
};

}  // namespace

// The robot's mobile beacon is fusing its pair: the robot is told to pair, once; its track
// switched off hides the dots of its beacon and its IMU sensor unit; the robot window learns
// how many robots are active.
TEST_F(check_robots_on_robot_windows_test,
       the_robot_records_steps_reach_the_robot_the_map_and_the_robot_window) {
  masks_known();
  d0->channel_mask_capable = true;
  trobot_vodudoduz_parameters* beacon = confirmed(14, kRovikType);
  trobot_vodudoduz_parameters* partner = confirmed(15, kRovikType);
  beacon->active = partner->active = true;
  identified(*beacon);
  identified(*partner);
  beacon->rows.pairing_mode->set_value(1);
  beacon->rows.address_of_paired_rovik->set_value(15);
  beacon->angle_lock.level = 20;  // still turning into the pair's heading
  trobot_vodudoduz_parameters_robot& robot = active_robot(14);
  robot.rows.imu_sensor->set_value(15);
  robot.show_track = false;

  tsystem_check check(list, links());
  check.robots_check();
  drain();
  EXPECT_EQ(commands_sent(kPairCommand, 1), 1) << "pairing on while the fusion is not completed";
  EXPECT_FALSE(track_visible(14));
  EXPECT_FALSE(track_visible(15));
  EXPECT_TRUE(track_visible(16));
  EXPECT_EQ(window_->active_robot_count, 1);

  check.robots_check();
  drain();
  EXPECT_EQ(commands_sent(kPairCommand, 1), 1) << "the same value is not sent again";
  beacon->angle_lock.locked = true;
  robot.show_track = true;
  check.robots_check();
  drain();
  EXPECT_EQ(commands_sent(kPairCommand, 2), 1) << "pairing off once the fusion completed";
  EXPECT_TRUE(track_visible(14));
  EXPECT_TRUE(track_visible(15));

  robot.set_active(false);
  check.robots_check();
  EXPECT_EQ(window_->active_robot_count, 0);
}
