// The robot demonstration's buttons and state, the robots' sound levels and the real-time
// player rows' access.
#include <gtest/gtest.h>

#include "map/control/robot_demo.h"

using namespace vz;

// One button has three outcomes, chosen by the two flags of set_state: running gives pause,
// running and paused gives resume, and neither gives a fresh run.
TEST(robot_demo, start_pauses_a_running_demo_and_resumes_a_paused_one) {
  tdemo_robot_context demo;
  demo.set_state(true, false);
  EXPECT_EQ(demo_start(demo, 100), demo_start_action::pause);
  EXPECT_FALSE(demo.start_allowed);
  // The wait before the next press depends on the action: a pause at 100 allows it after 101, a
  // run at 103 only after 106.
  EXPECT_DOUBLE_EQ(demo.allowed_after, 101);
  demo.set_state(true, true);  // the robot confirmed the pause
  EXPECT_EQ(demo_start(demo, 102), demo_start_action::resume);
  EXPECT_EQ(demo.message, "Robot continues to move");
  demo.set_state(false, false);
  EXPECT_EQ(demo_start(demo, 103), demo_start_action::run);
  EXPECT_EQ(demo.message, "Robot is starting");
  EXPECT_DOUBLE_EQ(demo.allowed_after, 106);
  demo_stop(demo, 110);
  EXPECT_EQ(demo.message, "Robot is stopped");
  EXPECT_DOUBLE_EQ(demo.message_seconds, 5);
}

TEST(robot_demo, button_hits_need_the_panel_and_include_the_edges) {
  tdemo_robot_context demo;
  demo.start_rect = {10, 20, 50, 40};
  demo.stop_rect = {60, 20, 90, 40};
  // The point lies on the button's corner, but the panel is not active yet, so it is no hit.
  EXPECT_FALSE(demo.start_button_hit(10, 20));
  demo.active = demo.start_allowed = demo.stop_button_shown = true;
  EXPECT_TRUE(demo.start_button_hit(10, 20));
  EXPECT_TRUE(demo.start_button_hit(50, 40));
  EXPECT_FALSE(demo.start_button_hit(51, 40));
  EXPECT_TRUE(demo.stop_button_hit(90, 20));
  // Each call decides the flag anew from the position given, so moving from 4.0 to 3.5 clears it
  // again.
  demo.check_start_point(5, -0.83, 4.0);
  EXPECT_TRUE(demo.at_start_point);
  demo.check_start_point(5, -0.83, 3.5);
  EXPECT_FALSE(demo.at_start_point);
  demo.check_start_point(6, -0.83, 4.74);
  EXPECT_FALSE(demo.at_start_point);  // only robot 5 has a starting area
}

// Level 0 has everything on, levels 1 to 3 have one of the three sounds off, and 4 is the whole
// group off whatever the single sounds say.
TEST(robot_demo, sound_levels) {
  struct level_case {
    robot_sound sound;
    int level;
  } cases[] = {{{false, true, true, true}, 4}, {{true, true, true, false}, 3}, {{true, true, false, true}, 2},
               {{true, false, true, true}, 1}, {{true, true, true, true}, 0}};
  for (const level_case& c : cases) EXPECT_EQ(robot_sound_level(&c.sound), c.level);
  // A robot without sound data counts as fully muted.
  EXPECT_EQ(robot_sound_level(nullptr), 4);
  // Level 4 steps to 0: the group on and every sound on.
  const robot_sound all = robot_sound_of_level((4 + 1) % 5);
  EXPECT_TRUE(all.group && all.motors && all.beeps && all.alarms);
  // Every level survives the trip to flags and back. The reverse cannot hold for all flags,
  // because sixteen combinations share five levels.
  for (int level = 0; level <= 4; ++level) {
    const robot_sound s = robot_sound_of_level(level);
    EXPECT_EQ(robot_sound_level(&s), level);
  }
}

// With the first argument false all four row groups are read-only. With it true the last argument
// decides about the second direction, which is locked when that argument is true, while the curve
// rows stay editable.
TEST(robot_demo, player_rows_access) {
  const player_rows_access off = player_rows_read_only(false, true, false);
  EXPECT_TRUE(off.first_rows && off.second_direction && off.curve_rows && off.auto_and_tmin);
  const player_rows_access second = player_rows_read_only(true, true, false);
  EXPECT_FALSE(second.first_rows || second.second_direction || second.curve_rows);
  const player_rows_access automatic = player_rows_read_only(true, true, true);
  EXPECT_TRUE(automatic.second_direction);
  EXPECT_FALSE(automatic.curve_rows);
}
