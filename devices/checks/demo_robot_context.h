// The robot demonstration: one context for the whole program. The map window draws and
// presses its Start and Stop buttons and keeps its program state; the system check reads
// that state, says which units are ready, settles the robot at its starting area and posts
// the message the buttons left for it. Both must see the same object, or a Start pressed on
// the map is never seen by the check (and the other way round).
#pragma once

#include <string>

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
  // Robot 5 stands inside its starting area.
  bool at_start_point = false;
  // The check's settling at the start: ready to go, and when the robot has stood long enough
  // (day-based date-time, 0 none).
  bool ready = false;
  double settle_time = 0;
  // A message for the check to post (green) for its seconds, 0 when none waits.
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

}  // namespace vz
