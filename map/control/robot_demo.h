// The robot demonstration the map's demo buttons show and start, the robots' sound level
// the sound switch steps through, and which real-time player rows may be edited.
#pragma once

#include <string>
#include <vector>

#include "devices/checks/demo_robot_context.h"

namespace vz {

// What the start button asks of the robot, by the demo's state.
enum class demo_start_action { pause, resume, run };
demo_start_action demo_start(tdemo_robot_context& demo, double now);
// The stop button: the demo waits 3 s and says so.
void demo_stop(tdemo_robot_context& demo, double now);

// One robot's sound rows.
struct robot_sound {
  bool group = true, motors = true, beeps = true, alarms = true;
};
// 4 none (or the group off), 3 no alarms, 2 alarms only, 1 no motor sound, 0 all.
int robot_sound_level(const robot_sound* first_active);
robot_sound robot_sound_of_level(int level);

// The real-time player rows' read-only states: a player enabled, b "RTP_2" on, d "RTP_2 Auto".
struct player_rows_access {
  bool first_rows, auto_and_tmin, second_direction, curve_rows;  // read-only when true
};
player_rows_access player_rows_read_only(bool a, bool b, bool d);

}  // namespace vz
