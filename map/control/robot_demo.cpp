/*
 * Sets the demo's waiting time and message for the start and stop buttons, and converts a robot's
 * four sound flags to one level and back.
 */
#include "map/control/robot_demo.h"

namespace vz {

demo_start_action demo_start(tdemo_robot_context& demo, double now) {
  if (demo.state == 1) {
    demo.set_pending(1, now);
    return demo_start_action::pause;
  }
  if (demo.state == 2) {
    demo.set_pending(1, now);
    demo.set_message("Robot continues to move", 5);
    return demo_start_action::resume;
  }
  demo.set_pending(3, now);
  demo.set_message("Robot is starting", 5);
  return demo_start_action::run;
}

void demo_stop(tdemo_robot_context& demo, double now) {
  demo.set_pending(3, now);
  demo.set_message("Robot is stopped", 5);
}

int robot_sound_level(const robot_sound* r) {
  // The broadest switch that is off decides, so beeps off with motors on still gives 2.
  if (!r || !r->group) return 4;
  if (!r->alarms) return 3;
  if (!r->beeps) return 2;
  if (!r->motors) return 1;
  return 0;
}

robot_sound robot_sound_of_level(int level) {
  return {level != 4, level < 1, level < 2, level < 3};
}

player_rows_access player_rows_read_only(bool a, bool b, bool d) {
  return {!a, true, !(a && b && !d), !(a && b)};
}

}  // namespace vz
