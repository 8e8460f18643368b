// The robot demonstration the map's demo buttons show and start, the robots' sound level
// the sound switch steps through, and which real-time player rows may be edited.
#pragma once

#include <string>
#include <vector>

namespace vz {

struct screen_rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class tdemo_robot_context {
 public:
  int state = 0;  // 0 stopped, 1 running, 2 paused
  bool start_allowed = false;
  double allowed_after = 0;  // mono seconds, 0 none
  bool active = false, stop_button_shown = false;
  screen_rect start_rect, stop_rect;
  bool at_start_point = false;
  std::string message;
  double message_seconds = 0;

  void set_message(const std::string& text, double seconds);
  void set_state(bool running, bool paused) { state = !running ? 0 : paused ? 2 : 1; }
  // The start stays disabled for the seconds.
  void set_pending(double seconds, double now) {
    start_allowed = false;
    allowed_after = now + seconds;
  }
  // Only robot 5 has a starting area: within 1 m of (-0.83, 4.74).
  void check_start_point(int address, double x, double y);
  // Edges included.
  bool start_button_hit(int x, int y) const;
  bool stop_button_hit(int x, int y) const;
};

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
