// The map as the robot window's program piece and commands read it: a robot's place counts
// once it has had a fix, with the age since that fix; any map item gives its place and
// heading; addresses outside 0..255 have none; without a map window a run reports failure
// and nothing is sent or shown.
#include "robots/links/robot_program_map_link_on_map_window.h"
#include "robots/links/robot_commands_map_on_map_window.h"
#include "robots/links/robot_control_map_on_map_window.h"

#include <gtest/gtest.h>

#include "base/util/mono_clock.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "support/qt_app.h"

namespace vz {
namespace {

trobot_map_view* the_view = nullptr;
trobot_map_view* view_of_test() { return the_view; }
Tvodudoduz_graph_form* no_window() { return nullptr; }

TEST(robot_program_map_link_on_map_window, a_robots_place_counts_from_its_first_fix) {
  testsupport::qt_app();
  trobot_map_view view;
  the_view = &view;
  robot_program_map_link_on_map_window map(&no_window, &view_of_test);
  tdrawitem_ultrasound_beacon_calc* robot = view.get_or_create_device_item(40, 0);
  robot->set_map_position({2.5, -1, 0});
  robot->heading = 90;

  double x = 0, y = 0, age = -1, heading = 0;
  EXPECT_FALSE(map.robot_position(40, x, y, age)) << "no fix yet";
  ASSERT_TRUE(map.map_item(40, x, y, heading)) << "the item is on the map all the same";
  EXPECT_DOUBLE_EQ(x, 2.5);
  EXPECT_DOUBLE_EQ(heading, 90);

  robot->no_fix_yet = false;
  robot->last_fix_time = mono_now() - 3;
  ASSERT_TRUE(map.robot_position(40, x, y, age));
  EXPECT_DOUBLE_EQ(y, -1);
  EXPECT_NEAR(age, 3, 0.5);

  for (int32_t address : {-1, 41, 256, 296})  // 296 would be 40 as a byte
    EXPECT_FALSE(map.robot_position(address, x, y, age) || map.map_item(address, x, y, heading)) << address;

  the_view = nullptr;
  EXPECT_FALSE(map.map_item(40, x, y, heading)) << "no view";
  EXPECT_EQ(map.waypoint_editor(), nullptr);
}

TEST(robot_program_map_link_on_map_window, without_a_window_a_run_fails_and_nothing_is_sent) {
  robot_program_map_link_on_map_window map(&no_window, &view_of_test);
  int answers = 0;
  bool ok = true;
  map.run_movement_from_start(1, [&](bool r) { ++answers, ok = r; });
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(ok);
  map.pause_movement();
  map.stop_movement();
  map.info_message("nowhere", 3, 0);

  robot_commands_map_on_map_window commands(&no_window);
  EXPECT_FALSE(commands.exists());
  EXPECT_EQ(commands.controlled_robot(), -1);
  commands.manual_power_changed(50);
  robot_control_map_on_map_window window(&no_window);
  EXPECT_EQ(window.left_messages(), nullptr);
  EXPECT_EQ(window.controlled_robot(), -1);
}

}  // namespace
}  // namespace vz
