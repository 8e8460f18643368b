// The program area as the movement program, the polling tick and the robot commands reach
// it through the window that may not exist yet: neutral answers and nothing touched before,
// the area's own answers once it is there.
#include "robots/program/program_area_links.h"

#include <gtest/gtest.h>

#include "tests/robots/program/program_fakes.h"

using namespace vz;

namespace {

robot_program_area* g_area = nullptr;
robot_program_area* area_of_test() { return g_area; }

TEST(program_area_links, before_the_window_the_answers_are_neutral_then_the_areas_own) {
  programtest::program_world world;
  program_area_links links(&area_of_test);
  world.view.waypoints = {"W(1,2,0)"};
  world.window.run_forever = true;
  world.map.editor.points.push_back(tmove_program_item{});

  links.set_memo_lines({"W(9,9,0)"});
  links.set_run_forever_checked(false);
  links.send_next_path_item();
  EXPECT_TRUE(links.memo_lines().empty());
  EXPECT_FALSE(links.run_forever_checked());
  EXPECT_TRUE(links.waypoint_items().empty());
  EXPECT_FALSE(links.is_item_acknowledged());
  EXPECT_EQ(world.view.waypoints, (std::vector<std::string>{"W(1,2,0)"})) << "nothing touched";
  EXPECT_TRUE(world.window.run_forever);

  g_area = &world.area;
  EXPECT_EQ(links.memo_lines(), (std::vector<std::string>{"W(1,2,0)"}));
  EXPECT_TRUE(links.run_forever_checked());
  EXPECT_EQ(links.waypoint_items().size(), 1u);
  links.set_memo_lines({"W(9,9,0)"});
  EXPECT_EQ(world.view.waypoints, (std::vector<std::string>{"W(9,9,0)"}));
  links.set_run_forever_checked(false);
  EXPECT_FALSE(world.window.run_forever);
  EXPECT_FALSE(links.run_forever_checked());
  g_area = nullptr;
}

}  // namespace
