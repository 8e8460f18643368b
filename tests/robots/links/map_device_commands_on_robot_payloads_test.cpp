// The map's commands with the robots' share, through the program's queue to the simulated
// network: the manual power of a device driven through a robot payload handler reaches its
// robot record, whose parameters are written; a plain device keeps it to itself; a reset
// other than the LIDARs' is noted on the handler; a held motion control drives both motors
// with the power the map's edit set (or the configuration's powers of the direction), and
// the odometry board on the port with the edit's own value.
#include "robots/links/map_device_commands_on_robot_payloads.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/queue/async_queue_db.h"
#include "base/util/data_folders.h"
#include "devices/blocks/network_fixture.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/window/manual_motion.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/payload/user_payload.h"
#include "support/fake_clock.h"
#include "wire/registers.h"

using namespace vz;

namespace {

constexpr uint8_t kRovikType = 31;
constexpr uint8_t kRobotType = 101;
constexpr uint8_t kOdometryBoardType = 50;

bool g_manual = false;
bool manual_box() { return g_manual; }

class map_device_commands_on_robot_payloads_test : public testsupport::network_test {
 protected:
  // The test runs with no application in front: the motion is driven as if it were.
  struct foreground_commands : map_device_commands_on_robot_payloads {
    using map_device_commands_on_robot_payloads::map_device_commands_on_robot_payloads;
    bool foreground() override { return true; }
  };
  map_position_rules_stand_in rules;
  foreground_commands commands{rules, &manual_box};

  // What one evaluation of a held control sends to the controlled address: the movement
  // command's source, speed byte and value 1 (the right motor).
  struct sent_move {
    int source = -1, speed = -1, right = -1;
  };
  sent_move press(int32_t controlled, const motion_buttons& held, int32_t manual_power) {
    testsupport::fake_clock clock;
    manual_motion motion(commands);
    manual_motion::inputs in;
    in.map_buttons = held;
    in.manual_power = manual_power;
    const size_t before = sim.net.request_count();
    motion.step(controlled, in);
    drain();
    const auto moves = seen(tessaro::protocol::kRegMoveControl, before);
    if (moves.empty()) return {};
    const std::vector<uint8_t>& d = moves.front().data;
    return {d[0], d[2], int(int16_t(d[3] | d[4] << 8))};
  }
};

TEST_F(map_device_commands_on_robot_payloads_test,
       the_manual_power_of_a_robot_handlers_device_reaches_its_robot_record) {
  trobot_vodudoduz_parameters* driven = confirmed(7, kRovikType);
  driven->user_payload = make_user_payload(payload_class::kubrel2);
  trobot_vodudoduz_parameters* plain = confirmed(8, kRovikType);
  ASSERT_TRUE(driven->rows.left_motor_power && plain->rows.left_motor_power);
  trobot_vodudoduz_parameters_robot* robot7 = list.robot_by_address(7);
  trobot_vodudoduz_parameters_robot* robot8 = list.robot_by_address(8);
  ASSERT_TRUE(robot7 && robot8 && robot7->rows.left_motor_power && robot8->rows.left_motor_power);
  robot8->rows.left_motor_power->set_value(10);
  robot7->type_code = kRobotType;  // the robot as the list knows it once it answered
  robot7->active = true;
  robot7->set_init_confirmed(true);

  tasync_queue& queue = *get_async_queue();
  commands.set_robot_power(8, 45);
  EXPECT_EQ(plain->rows.left_motor_power->value(), 45);
  EXPECT_EQ(robot8->rows.left_motor_power->value(), 10) << "a plain device has no robot to tell";
  EXPECT_EQ(queue.count(), 0) << "nothing to write";

  commands.set_robot_power(7, 55);
  EXPECT_EQ(driven->rows.left_motor_power->value(), 55);
  EXPECT_EQ(robot7->rows.left_motor_power->value(), 55);
  EXPECT_GT(queue.count(), 0) << "the robot's parameters are written";
  drain();
}

TEST_F(map_device_commands_on_robot_payloads_test, a_reset_other_than_the_lidars_is_noted_on_the_handler) {
  testsupport::fake_clock clock(500);
  trobot_vodudoduz_parameters* driven = confirmed(7, kRovikType);
  driven->user_payload = make_user_payload(payload_class::kubrel2);
  auto& handler = static_cast<tuser_payload_robot&>(*driven->user_payload);
  commands.reset_robot(7, 30, true);
  EXPECT_EQ(handler.get_reset_time(), 0) << "the LIDARs' reset";
  commands.reset_robot(7, 30, false);
  EXPECT_EQ(handler.get_reset_time(), 500);
  drain();
  EXPECT_EQ(commands.manual_box(), false);
  g_manual = true;
  EXPECT_EQ(commands.manual_box(), true);
  g_manual = false;
}

TEST_F(map_device_commands_on_robot_payloads_test,
       a_held_control_drives_both_motors_with_the_power_it_was_given) {
  confirmed(7, kRovikType);  // a plain mobile beacon
  trobot_vodudoduz_parameters* driven = confirmed(9, kRovikType);
  driven->user_payload = make_user_payload(payload_class::kubrel2);
  // The robot's configuration drives forward and clockwise with powers of their own.
  std::ofstream(config_folder() + "kubrel_manual.ini", std::ios::binary)
      << "Left_motor_power_percents_manual_clockwise= 11\r\nRight_motor_power_percents_manual_clockwise= "
         "12\r\n\r\n"
         "Left_motor_power_percents_manual_forward= 31\r\nRight_motor_power_percents_manual_forward= "
         "33\r\n\r\n";
  commands.set_robot_power(7, 55);
  commands.set_robot_power(9, 55);
  motion_buttons forward, right, left;
  forward.forward = right.right = left.left = true;
  struct motion_case {
    const char* name;
    int32_t address;
    motion_buttons held;
    int speed, right_motor;
  };
  for (const motion_case& c : {
           motion_case{"a plain mobile beacon forward: both motors at the edit's 55", 7, forward, 55, 55},
           motion_case{"a plain mobile beacon turning", 7, right, 55, 55},
           motion_case{"the configuration's forward powers", 9, forward, 31, 33},
           motion_case{"the configuration's clockwise powers", 9, right, 11, 12},
           motion_case{"a direction the configuration leaves alone", 9, left, 55, 55},
       }) {
    const sent_move m = press(c.address, c.held, 100);
    EXPECT_EQ(m.source, 2) << c.name;  // a robot reached by radio
    EXPECT_EQ(m.speed, c.speed) << c.name;
    EXPECT_EQ(m.right, c.right_motor) << c.name;
  }
}

TEST_F(map_device_commands_on_robot_payloads_test,
       the_odometry_board_on_the_port_drives_with_the_maps_power_edit) {
  sim.net.modem().id().type_code = kOdometryBoardType;
  d0->type_code = kOdometryBoardType;
  // The edit's value goes into the row of the unit on the port (no device answers at 255).
  commands.set_robot_power(255, 70);
  ASSERT_NE(d0->rows.left_motor_power, nullptr);
  EXPECT_EQ(d0->rows.left_motor_power->value(), 70);
  EXPECT_EQ(commands.robot_device(255).power, 70) << "the controlled unit's power is shown again";

  motion_buttons forward;
  forward.forward = true;
  const sent_move m = press(255, forward, 70);
  EXPECT_EQ(m.source, 1) << "manual motion of the unit on the port";
  EXPECT_EQ(m.speed, 70);
  EXPECT_EQ(m.right, 70);
}

}  // namespace
