// The robot control window as the map's top buttons and the main menu reach it: the robot
// edition needs the robots build and the window; the assistant's program goes up only when
// it reads, after the map shows it; a run binds the window to the given robot; the menu
// item shows the robot the map controls. Without the window nothing happens.
#include "robots/links/robot_panels_source_on_robot_window.h"

#include <gtest/gtest.h>

#include "tests/robots/control/window/robot_window_fixture.h"

using namespace vz;

namespace {

Trobot_odo_form* the_window = nullptr;
robot_program_area* the_program = nullptr;
tvodudoduz_profile* the_profile = nullptr;
Trobot_odo_form* window_of_test() { return the_window; }
robot_program_area* program_of_test() { return the_program; }
tvodudoduz_profile& profile_of_test() { return *the_profile; }
Tvodudoduz_graph_form* no_map_window() { return nullptr; }
trobots_list* no_list() { return nullptr; }

struct controlled_map : robot_control_map_stand_in {
  int32_t controlled = -1;
  int32_t controlled_robot() override { return controlled; }
};

class robot_panels_source_on_robot_window_test : public robotwindowtest::robot_window_with_program {
 protected:
  void SetUp() override {
    robot_control_links().map = &map;
    the_window = &window;
    the_program = &world.area;
    the_profile = &robots_build;
  }
  void TearDown() override {
    no_window();
    the_profile = nullptr;
  }
  // The window gone: the program piece goes with it.
  void no_window() {
    the_window = nullptr;
    the_program = nullptr;
  }
  std::vector<tmove_program_item>& map_points() { return world.map.editor.points; }

  tvodudoduz_profile_kubrel2 robots_build;
  controlled_map map;
  robot_panels_source_on_robot_window on_map{&window_of_test, &program_of_test, &no_map_window, &no_list,
                                             &profile_of_test};
};

TEST_F(robot_panels_source_on_robot_window_test, the_robot_edition_is_the_robots_build_with_its_window_made) {
  tvodudoduz_profile_general general;
  tvodudoduz_profile_distance_meter meter;
  struct row {
    tvodudoduz_profile* profile;
    bool window;
    bool edition;
  } rows[] = {{&robots_build, true, true},
              {&robots_build, false, false},
              {&general, true, false},
              {&meter, true, false}};
  for (const row& r : rows) {
    the_profile = r.profile;
    the_window = r.window ? &window : nullptr;
    EXPECT_EQ(on_map.robot_edition(), r.edition) << r.profile->mode_name() << " window " << r.window;
  }
}

TEST_F(robot_panels_source_on_robot_window_test,
       the_assistants_program_goes_up_only_when_it_reads_and_after_the_map_shows_it) {
  on_map.upload_program({"W(100,200,0)", "F(50)", "W(-30,40,0)"});
  EXPECT_EQ(world.area.memo_lines(), (std::vector<std::string>{"W(100,200,0)", "F(50)", "W(-30,40,0)"}));
  ASSERT_EQ(map_points().size(), 3u) << "the map shows the program";
  EXPECT_EQ(map_points()[2].x, -30);
  ASSERT_EQ(world.area.uploaded_items().size(), 3u) << "and it went up";
  EXPECT_TRUE(world.dialogs.errors.empty());

  // A program that does not read: one error, the map keeps its path, nothing goes up.
  const std::vector<tmove_program_item> uploaded = world.area.uploaded_items();
  on_map.upload_program({"W(1,2,0)", "Q(7)"});
  EXPECT_EQ(world.dialogs.errors, (std::vector<std::string>{"Can not parse line: \r\nQ(7)"}));
  EXPECT_EQ(map_points().size(), 3u);
  EXPECT_EQ(world.area.uploaded_items().size(), uploaded.size());

  no_window();
  on_map.upload_program({"W(5,6,0)"});  // nowhere to go
  EXPECT_EQ(map_points().size(), 3u);
}

TEST_F(robot_panels_source_on_robot_window_test,
       a_run_binds_the_window_to_the_given_robot_and_starts_its_program) {
  window.set_robot(4);
  world.view.waypoints = {"W(1,2,0)"};
  ASSERT_TRUE(on_map.run_program(-1));
  EXPECT_EQ(window.robot_address(), 4) << "no robot given: the window keeps its own";
  EXPECT_EQ(world.frame.states_taken, (std::vector<int32_t>{1}));
  EXPECT_EQ(world.frame.cleared_events, 1);

  ASSERT_TRUE(on_map.run_program(9));
  EXPECT_EQ(window.robot_address(), 9);
  EXPECT_EQ(world.frame.cleared_events, 2);

  // The map's run button runs the robot the map controls, none without the map window.
  on_map.run_robot_program();
  EXPECT_EQ(window.robot_address(), 9);
  EXPECT_EQ(world.frame.cleared_events, 3);

  no_window();
  EXPECT_FALSE(on_map.run_program(9));
  EXPECT_EQ(world.frame.cleared_events, 3);
}

TEST_F(robot_panels_source_on_robot_window_test, the_menu_item_shows_the_robot_the_map_controls) {
  struct row {
    int32_t bound, controlled, shown;
  } rows[] = {{4, 7, 7}, {7, 7, 7}, {4, -1, 4}, {0, 12, 12}};
  for (const row& r : rows) {
    window.hide();
    window.set_robot(r.bound);
    map.controlled = r.controlled;
    on_map.open_from_menu();
    EXPECT_EQ(window.robot_address(), r.shown) << r.bound << " " << r.controlled;
    EXPECT_TRUE(window.isVisible()) << r.bound << " " << r.controlled;
    EXPECT_EQ(on_map.robot_window_visible(), true);
  }
  window.hide();
  EXPECT_FALSE(on_map.robot_window_visible());

  no_window();
  map.controlled = 3;
  on_map.open_from_menu();  // no window: nothing to show
  EXPECT_FALSE(on_map.robot_window_visible());
}

}  // namespace
