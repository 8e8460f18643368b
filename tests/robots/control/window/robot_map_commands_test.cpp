// The map's commands with the robots' share, through the program's queue to the simulated
// network: the manual power of a device driven through a robot payload handler reaches its
// robot record, whose parameters are written; a plain device keeps it to itself; a reset
// other than the LIDARs' is noted on the handler.
#include "robots/control/window/robot_map_commands.h"

#include <gtest/gtest.h>

#include "devices/blocks/network_fixture.h"
#include "base/queue/async_queue_db.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/payload/user_payload.h"
#include "support/fake_clock.h"

using namespace vz;

namespace {

constexpr uint8_t kRovikType = 31;
constexpr uint8_t kRobotType = 101;

bool g_manual = false;
bool manual_box() { return g_manual; }

class robot_map_commands_test : public testsupport::network_test {
 protected:
  map_position_rules_stand_in rules;
  robot_map_commands commands{rules, &manual_box};
};

TEST_F(robot_map_commands_test, the_manual_power_of_a_robot_handlers_device_reaches_its_robot_record) {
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

TEST_F(robot_map_commands_test, a_reset_other_than_the_lidars_is_noted_on_the_handler) {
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

}  // namespace
