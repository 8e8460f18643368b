/*
 * Checks how a robot's movement program keeps its paths, their text lines and the button points in
 * step with the robot window. A fake window is plugged into the shared motion links for each
 * fixture test, and the program reads the text, the box and the waypoints from it and writes back
 * the path it shows. Items go in through the append calls, which also produce the lines and flags
 * that the tests compare. The last two tests need no window: one looks programs up by robot
 * address, the other clears a movement command.
 */
#include "robots/motion/movement_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "robots/motion/motion_links.h"
#include "robots/motion/waypoint_language.h"
#include "robots/motion/move_item_maker.h"

using namespace vz;
using motion_test::item_of;

namespace {

// The robot window as the program sees it: its text, its box and the map's waypoints.
class fake_window : public movement_window_link {
 public:
  std::vector<std::string> memo_lines() override { return memo; }
  void set_memo_lines(const std::vector<std::string>& lines) override { memo = lines; }
  bool run_forever_checked() override { return box; }
  // Notes whether the updating mark was on at the moment the box was set. The mark is off again by
  // the time a test can look, so the order has to be caught here.
  void set_run_forever_checked(bool checked) override {
    box = checked;
    box_set_while_updating = updating;
  }
  void set_updating(bool u) override { updating = u; }
  std::vector<tmove_program_item> waypoint_items() override { return waypoints; }

  std::vector<std::string> memo;
  bool box = false;
  bool updating = false;
  bool box_set_while_updating = false;
  std::vector<tmove_program_item> waypoints;
};

class MovementProgram : public ::testing::Test {
 protected:
  void SetUp() override { motion_links().window = &window; }
  // The links outlive the fixture and hold a pointer to its window, so they are reset before the
  // window goes.
  void TearDown() override { motion_links() = robot_motion_links{}; }
  fake_window window;
};

// Six items give four lines: G(3) and the empty item are stored without one, and G(1) becomes "Run
// forever" and sets the flag. A point is numbered by its place among all items, so the one at
// index 1 is W02 although it is the first point.
TEST_F(MovementProgram, AppendedItemsGiveTheirLinesAndFlags) {
  tmovement_path path;
  path.append_item(item_of(kMoveForward, 100));
  path.append_item(item_of(kMovePoint, 10, 20, 0));  // index 1
  path.append_item(item_of(kMoveReturn, 0));
  path.append_item(item_of(kMoveG, 3));  // no line
  path.append_item(item_of(kMoveEmpty, 0));
  path.append_item(item_of(kMoveG, 1));
  EXPECT_EQ(path.lines, (std::vector<std::string>{"Forward(100)", "W02(10,20,0)", "Return", "Run forever"}));
  EXPECT_EQ(path.items.size(), 6u);
  EXPECT_EQ(path.has_return, 1);
  EXPECT_EQ(path.run_forever, 1);
}

// Selecting works in two steps: the window's text, box and waypoints go into the path shown so
// far, here path 0, and then path 4 is written to the window. In the other order the user's edits
// would be lost.
TEST_F(MovementProgram, SelectStoresTheShownPathAndShowsTheChosenOne) {
  tmovement_program program;
  program.paths.paths[4].lines = {"B(5)"};
  program.paths.paths[4].run_forever = 1;
  window.memo = {"F(1)", "F(2)"};
  window.box = false;
  window.waypoints = {item_of(kMovePoint, 1, 2, 3)};

  program.paths.select(4);
  EXPECT_EQ(program.paths.selected, 4);
  const tmovement_path& stored = program.paths.paths[0];
  EXPECT_EQ(stored.lines, (std::vector<std::string>{"F(1)", "F(2)"}));
  EXPECT_EQ(stored.run_forever, 0);
  ASSERT_EQ(stored.items.size(), 1u);
  EXPECT_EQ(value3(stored.items[0]), 3);
  EXPECT_EQ(window.memo, (std::vector<std::string>{"B(5)"}));
  EXPECT_TRUE(window.box);
  EXPECT_TRUE(window.box_set_while_updating);  // the box's handler stays quiet
  EXPECT_FALSE(window.updating);                // and hears again afterwards

  // The current index and indexes beyond the ten paths change nothing.
  window.memo = {"changed"};
  // 4 is the path already selected, 10 the first index past the end. The memo differs from the
  // stored lines, so either a store or a reload would show.
  for (size_t index : {size_t(4), size_t(10), size_t(255)}) {
    program.paths.select(index);
    EXPECT_EQ(program.paths.selected, 4);
    EXPECT_EQ(program.paths.paths[4].lines, (std::vector<std::string>{"B(5)"}));
    EXPECT_EQ(window.memo, (std::vector<std::string>{"changed"}));
  }
}

// Path 4 is selected first, so that filling the shown path by mistake would be seen. The pause of
// 25 tenths with button bits 4 reads P(2.5,3), as bit 2 stands for button 3.
TEST_F(MovementProgram, RobotItemsFillTheFirstPathWhicheverIsSelected) {
  tmovement_program program;
  program.paths.select(4);
  program.append_robot_item(item_of(kMovePoint, 5, 6, 0));
  program.append_robot_item(item_of(kMovePause, 25, 4));
  EXPECT_EQ(program.paths.paths[0].lines, (std::vector<std::string>{"W01(5,6,0)", "P(2.5,3)"}));
  EXPECT_TRUE(program.paths.paths[4].lines.empty());
  EXPECT_TRUE(program.move_points.points.empty());  // robot items carry no button

  // Button index 2 makes it M03, numbered by the button and not by its place in the path, and also
  // enters it among the button points.
  program.append_robot_item(item_of(kMovePoint, 7, 8, 0, 2));
  ASSERT_EQ(program.move_points.points.size(), 1u);
  EXPECT_EQ(program.paths.paths[0].lines.back(), "M03(7,8,0)");

  program.clear();
  EXPECT_EQ(program.paths.selected, 0);
  for (const auto& p : program.paths.paths) {
    EXPECT_TRUE(p.lines.empty());
    EXPECT_TRUE(p.items.empty());
    EXPECT_EQ(p.run_forever, 0);
    EXPECT_EQ(p.has_return, 0);
  }
  EXPECT_TRUE(program.move_points.points.empty());
}

// A second point for button 1 takes the place of the first, so points[0] becomes (50,60) and the
// count stays at two. Each change also refreshes the indicators: the colour follows the parity of
// the indicator's number, which is the entry's index plus one, and whether it has a point.
TEST_F(MovementProgram, ButtonPointsAreOnePerButton) {
  tmovement_program program;
  program.buttons.entries.resize(3);
  auto& points = program.move_points;
  points.put_button_point(item_of(kMovePoint, 10, 20, 0, 1));
  points.put_button_point(item_of(kMovePoint, 30, 40, 0, 2));
  points.put_button_point(item_of(kMovePoint, 50, 60, 0, 1));  // replaces button 1's
  ASSERT_EQ(points.points.size(), 2u);
  EXPECT_EQ(value1(points.points[0]), 50);

  // The indicators follow: entry 1 and 2 have points, entry 0 none.
  const auto& e = program.buttons.entries;
  EXPECT_EQ(e[0].has_point, 0);
  EXPECT_EQ(e[0].x, -1);
  EXPECT_EQ(e[0].colour, 0xFF0000u);  // indicator 1, odd, blue
  EXPECT_EQ(e[1].has_point, 1);
  EXPECT_EQ(e[1].x, 50);
  EXPECT_EQ(e[1].y, 60);
  EXPECT_EQ(e[1].colour, 0x30FF30u);  // indicator 2, even, light green
  EXPECT_EQ(e[2].colour, 0xFFE006u);  // indicator 3, odd, light blue

  tmove_program_item found;
  EXPECT_TRUE(points.find_point_at(30, 40, found));
  EXPECT_EQ(button_index(found), 2);
  EXPECT_FALSE(points.find_point_at(30, 41, found));
  // A miss clears the result to zeroes, so the button reads 0 and not -1; the return value has to
  // be checked before the item is used.
  EXPECT_EQ(found.kind, 0);
  EXPECT_EQ(button_index(found), 0);

  int32_t ox = 0, oy = 0;
  // Button 2's point goes to (1,2) and its former place comes back in ox and oy. For button 7,
  // which has no point, the call below fails and leaves both at 99.
  EXPECT_TRUE(points.move_button_point(1, 2, 2, ox, oy));
  EXPECT_EQ(ox, 30);
  EXPECT_EQ(oy, 40);
  EXPECT_TRUE(points.find_point_at(1, 2, found));
  ox = oy = 99;
  EXPECT_FALSE(points.move_button_point(5, 5, 7, ox, oy));
  EXPECT_EQ(ox, 99);
}

// The window's memo is empty here while path 0 holds a line. Binding must therefore show the path
// without storing the window first, or the line would be wiped.
TEST_F(MovementProgram, BindingEmptiesTheIndicatorsAndShowsTheCurrentPath) {
  tmovement_program program;
  program.buttons.entries.resize(2);
  program.paths.paths[0].lines = {"F(3)"};
  program.paths.paths[0].run_forever = 1;
  program.bind_to_window();
  EXPECT_TRUE(program.buttons.entries.empty());
  EXPECT_EQ(window.memo, (std::vector<std::string>{"F(3)"}));
  EXPECT_TRUE(window.box);
  EXPECT_FALSE(window.updating);
}

// Looking up an existing program makes none, so address 7 gives null until movement_program_of is
// called. This needs 7 to be unused earlier in the same process. Addresses run from 1 to 255; 0 is
// refused like -1 and 256.
TEST(MovementProgramOfRobot, OnePerRobotAddressFromItsFirstUse) {
  EXPECT_EQ(existing_movement_program(7), nullptr);
  tmovement_program* p = movement_program_of(7);
  ASSERT_NE(p, nullptr);
  p->paths.paths[0].lines = {"F(1)"};
  EXPECT_EQ(movement_program_of(7), p);
  EXPECT_EQ(existing_movement_program(7), p);
  EXPECT_NE(movement_program_of(255), p);
  for (int32_t outside : {0, -1, 256}) {
    EXPECT_EQ(movement_program_of(outside), nullptr) << outside;
    EXPECT_EQ(existing_movement_program(outside), nullptr) << outside;
  }
}

TEST(MovementCommand, ClearingZeroesEveryField) {
  movement_control_command c;
  // A pattern other than zero shows up any byte the clearing skips. The loop covers the whole
  // size, padding included.
  std::memset(&c, 0x5A, sizeof c);
  clear_movement_command(c);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&c);
  for (size_t i = 0; i < sizeof c; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

}  // namespace
