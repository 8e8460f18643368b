// A robot's waypoint program items against the simulated network: the bytes an item puts on
// the line, and the empty program a route emptied on the map sends at once.
#include "devices/blocks/robot_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/records/device_record.h"
#include "devices/sim_request_fixture.h"
#include "map/editors/map_edit_mode.h"
#include "map/editors/move_points.h"
#include "map/engine/map_view_transform.h"

using namespace vz;

namespace {

constexpr uint8_t kRobot = 5;  // type 10
constexpr uint16_t kRegMoveControl = 0x1000;

class robot_program : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    robot = add(kRobot, 10);
  }
  std::vector<uint8_t> sent() { return sim.net.device(kRobot)->registers().last_command(kRegMoveControl); }
  trobot_vodudoduz_parameters* robot = nullptr;
};

// The robot window as far as the waypoint editor reaches it: an emptied route goes to the
// robot as the empty program.
struct route_to_robot : waypoint_route_links_stand_in {
  trobot_vodudoduz_parameters& robot;
  tdrawitem_move_points* editor = nullptr;
  int uploads = 0;
  explicit route_to_robot(trobot_vodudoduz_parameters& r) : robot(r) {}
  bool robot_window_exists() override { return true; }
  bool route_editable() override { return true; }
  bool shift_pressed() override { return true; }
  void upload_program() override {
    ++uploads;
    if (editor && editor->points.empty()) upload_empty_program(robot);
  }
};

// The odometry window must not take a program item (command 3) for a stop it awaits.
struct odometry_window : robots_stand_in {
  std::vector<std::string> heard;
  void odometry_pending_stop(trobot_vodudoduz_parameters&) override { heard.push_back("pending stop"); }
  void odometry_told(trobot_vodudoduz_parameters&, bool) override { heard.push_back("told"); }
};

}  // namespace

TEST_F(robot_program, a_program_item_goes_out_as_a_movement_command_of_its_own) {
  odometry_window odometry;
  testsupport::plugged<robots_link> plug(device_links().robots, odometry);
  ASSERT_TRUE(send_program_item(*robot, program_item_command(11, 2, 0x1234, -2, 7, 3, {1, 2, 3, 4, 5, 6})));
  drain();
  const std::vector<uint8_t> expected = {3, 11, 2, 0x34, 0x12, 3, 0xFE, 0xFF, 7, 0, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(sent(), expected);
  EXPECT_TRUE(odometry.heard.empty());
  // The item travels in its own request: the manual commands' one is left alone.
  EXPECT_EQ(robot->find_request<trobot_async_write_movement_control>(0), nullptr);
  EXPECT_NE(robot->find_request<trobot_async_write_movement_control>(kProgramItemSlot), nullptr);
}

TEST_F(robot_program, deleting_the_last_waypoint_on_the_map_sends_the_empty_program) {
  taffine_transform_screen view;
  view.set_scale(100);
  route_to_robot route(*robot);
  tdrawitem_move_points editor(nullptr, view, route);
  route.editor = &editor;
  tmove_program_item w{};
  waypoint_init(w);
  w.kind = kWaypointKind;
  w.x = 150;
  w.y = -20;
  editor.append_record(w, false);
  set_map_edit_mode(kEditRobotPath);

  editor.mouse_down_at({1.5, -0.2, 0}, 0);  // Shift+press on the waypoint
  set_map_edit_mode(kEditNothing);
  EXPECT_TRUE(editor.points.empty());
  EXPECT_EQ(route.uploads, 1);
  drain();
  const std::vector<uint8_t> expected = {3, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(sent(), expected);
}
