// Driving one robot by hand: a held motion button (of the map window or the robot window)
// or, once the robot panel has the keys, an arrow key becomes a stream of movement
// commands: one at once, then one a second while held, one at each change of direction,
// and a stop carrying the hold time and the last direction when released. A 90° turn
// button sends the turn command during its first 0.7 s; released within them, no stop
// follows. One evaluation runs on every main tick and at once from the buttons' handlers.
#pragma once

#include <cstdint>

#include "devices/requests/control_requests.h"

namespace vz {

// Directions as the commands carry them.
constexpr int kMotionNone = -1, kMotionForward = 0, kMotionBackward = 1, kMotionRight = 2, kMotionLeft = 3;

// The six motion controls of one window, held while their mouse button is down on them.
struct motion_buttons {
  bool left = false, right = false, backward = false, forward = false, left90 = false, right90 = false;
};
// The arrow keys held now.
struct motion_keys {
  bool left = false, right = false, down = false, up = false;
};

// Later held controls override earlier ones: left, right, backward, forward, left 90°,
// right 90° (the last two with the turn flag).
void held_motion_direction(const motion_buttons& b, int& direction, bool& turn);

// The robot the commands go to, as the device list finds it.
struct motion_target {
  bool device0 = false;  // the unit on the main port itself (an odometry board)
  int32_t power = 100;   // the power the commands carry (1..100)
  // Motor powers of the held direction: both the power, unless the robot's configuration
  // gives the direction powers of its own.
  int32_t left = 100, right = 100;
};

// What the motion needs of the device list, the robot window and the request queue.
class manual_motion_link {
 public:
  virtual ~manual_motion_link() = default;
  virtual bool foreground() = 0;
  virtual bool device_list_exists() = 0;
  // The active, awake record at the address (255: device 0 when it is an odometry board),
  // with its powers for the direction: device 0 drives with the map's manual power, a robot
  // reached by radio with its own power row; false when there is none.
  virtual bool target(int32_t address, int direction, int32_t manual_power, motion_target& out) = 0;
  // The robot window's "Manual" box is ticked.
  virtual bool manual_box() = 0;
  // Queues the command (a queued one of the robot is replaced); answers whether the
  // robot's request still waited in the queue when it was replaced.
  virtual bool send(int32_t address, const movement_control_command& c) = 0;
  // The robot window's path preview ends (turns and releases).
  virtual void end_manual_preview() = 0;
};

class manual_motion {
 public:
  struct inputs {
    motion_buttons map_buttons, robot_window_buttons;
    motion_keys keys;
    int32_t manual_power = 100;  // the map window's power edit (1..100)
  };

  explicit manual_motion(manual_motion_link& link) : link_(link) {}

  // One evaluation of the held controls for the controlled robot (-1 none).
  void step(int32_t controlled, const inputs& in);

  int last_direction() const { return last_direction_; }
  void forget_direction() { last_direction_ = kMotionNone; }
  bool keys_focus = false;

 private:
  manual_motion_link& link_;
  int last_direction_ = kMotionNone;
  double last_send_ = 0;      // mono seconds; 0 after a release
  double press_start_ = 0;
  int last_sent_direction_ = 0;
  double turn_start_ = 0;
  bool last_turn_active_ = false;
  bool turn_held_before_ = false;
  bool queued_at_last_send_ = false;
};

}  // namespace vz
