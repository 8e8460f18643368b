// The system check's robot share on real records against the simulated network: a q58
// robot's records travel through the modem's position pack to its device record, whose
// handler is what the check reads; the robot record's pair command reaches the robot, the
// robot's track switch reaches the map's track visibility and the count of active robots
// reaches the robot window. In the demonstration set-up the robot carrying mobile beacon 5
// reports its path progress, its obstacle and a tracking interruption on the map window's
// lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/messages/messages_list.h"
#include "base/strings/string_table.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_fixture.h"
#include "devices/checks/system_check.h"
#include "devices/links/device_links.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/device_record.h"
#include "map/view/track_visibility.h"
#include "robots/control/window/robot_checks_for_program.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/payload/record_payloads.h"
#include "robots/payload/robot_payload_base.h"
#include "support/qt_app.h"
#include "tests/robots/payload/record_through_pack.h"
#include "tools/devsim/q58_robot.h"

using namespace vz;

namespace {

constexpr uint8_t kRovikType = 57;
constexpr uint8_t kBeaconType = 30;
constexpr uint8_t kPairCommand = 22;

Trobot_odo_form* g_robot_window = nullptr;
Trobot_odo_form* robot_window_of_test() { return g_robot_window; }

class robot_checks_test : public testsupport::network_test {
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
    trobot_vodudoduz_parameters_robot& r = *list.robot(address);
    r.beacon_address = address;
    r.set_active(true);
    return r;
  }
  check_links links() {
    check_links l;
    l.window = &window;
    l.robots = &robots;
    l.environment = &environment;
    return l;
  }
  // What both lists of the map window show.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (tmessages_list* l : {&window.left(), &window.right()}) {
      l->rebuild();
      for (const auto* m : l->visible()) out.push_back(m->text);
    }
    return out;
  }
  static bool has(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
  // Robot commands that reached devsim, by their code.
  int commands_sent(uint8_t code, uint8_t value) {
    int n = 0;
    for (const auto& rq : sim.net.requests()) {
      const uint8_t fn = rq.function & ~0x20;
      if ((fn == 0x10 || fn == 0x11) && rq.data.size() > 6 && rq.data[0] == 99 && rq.data[2] == code &&
          rq.data[6] == value)
        ++n;
    }
    return n;
  }

  double now = 1000;  // mono seconds
  record_payloads payloads;
  check_window_stand_in window;
  check_environment_stand_in environment;
  robot_checks_for_program robots{{.list = &list_of_test, .robot_window = &robot_window_of_test}};
  std::optional<Trobot_odo_form> window_;
};

}  // namespace

// The robot's mobile beacon is fusing its pair: the robot is told to pair, once; its track
// switched off hides the dots of its beacon and its IMU sensor unit; the robot window learns
// how many robots are active.
TEST_F(robot_checks_test, the_robot_records_steps_reach_the_robot_the_map_and_the_robot_window) {
  masks_known();
  d0->channel_mask_capable = true;
  trobot_vodudoduz_parameters* beacon = confirmed(14, kRovikType);
  trobot_vodudoduz_parameters* partner = confirmed(15, kRovikType);
  beacon->active = partner->active = true;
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

// The demonstration's robot carries mobile beacon 5: with the modem in robot mode and the
// robot running, its path progress, its obstacle and a tracking interruption from its own
// records reach the map window's lists.
TEST_F(robot_checks_test, the_demonstration_robots_reports_reach_the_message_lists) {
  masks_known();
  d0->robot_state = 1;
  for (const uint8_t a : {2, 3}) confirmed(a, kBeaconType)->active = true;
  for (const uint8_t a : {4, 5}) confirmed(a, kRovikType)->active = true;
  environment.demo_context().state = 1;  // running
  tsystem_check check(list, links());
  check.run();
  EXPECT_TRUE(has(shown(), "Beacons n2, n3, n4, n5 ready"));

  devsim::q58_telemetry t;
  t.flags_b = 0x10;  // tracking interrupted
  testsupport::record_through_pack(sim, 5, devsim::q58_telemetry_record(t));
  devsim::q58_status s;
  s.path_index = 6;
  s.path_total = 10;
  s.obstacle = 1;
  testsupport::record_through_pack(sim, 5, devsim::q58_status_record(s));
  now += 10;  // the obstacle has stood long enough to be told
  check.run();
  const std::vector<std::string> left = shown();
  EXPECT_TRUE(has(left, "Movement pass 4/5")) << "pass 6 div 2 + 1 of 10 div 2";
  EXPECT_TRUE(has(left, "Temporary tracking system interruption"));
  std::string obstacle;
  dynamic_cast<tuser_payload_robot*>(list.device(5)->user_payload.get())->get_obstacle_text(obstacle);
  ASSERT_FALSE(obstacle.empty());
  EXPECT_TRUE(has(left, obstacle));
}
