/*
 * Turns the motion controls held at one moment into movement commands for one robot. Each step
 * merges buttons and arrow keys into a single direction, compares it with the direction of the
 * step before, and sends only on a change, when a repeat is due, or when the last command has to
 * go again. The timing and turn fields change mostly when something is sent, so they describe the
 * last command rather than the last step.
 */
#include "map/window/manual_motion.h"

#include <algorithm>
#include <cmath>

#include "base/util/mono_clock.h"

namespace vz {

namespace {

constexpr double kRepeatS = 1.0;
constexpr double kTurnS = 0.7;
constexpr int kMaxHoldHundredths = 300;

}  // namespace

// With nothing held, direction and turn keep their values, so step can chain calls and the robot
// window's buttons win over the map's.
void held_motion_direction(const motion_buttons& b, int& direction, bool& turn) {
  if (b.left) direction = kMotionLeft, turn = false;
  if (b.right) direction = kMotionRight, turn = false;
  if (b.backward) direction = kMotionBackward, turn = false;
  if (b.forward) direction = kMotionForward, turn = false;
  if (b.left90) direction = kMotionLeft, turn = true;
  if (b.right90) direction = kMotionRight, turn = true;
}

void manual_motion::step(int32_t controlled, const inputs& in) {
  if (!link_.foreground()) {
    keys_focus = false;
    return;
  }
  if (!link_.device_list_exists()) return;
  int direction = kMotionNone;
  bool turn = false;
  held_motion_direction(in.map_buttons, direction, turn);
  held_motion_direction(in.robot_window_buttons, direction, turn);
  if (keys_focus) {
    if (in.keys.left) direction = kMotionLeft, turn = false;
    if (in.keys.right) direction = kMotionRight, turn = false;
    if (in.keys.down) direction = kMotionBackward, turn = false;
    if (in.keys.up) direction = kMotionForward, turn = false;
  }
  motion_target target;
  // Leaving before the state changes keeps last_direction_, so a release missed here still counts
  // as a change once the target is back.
  if (controlled < 0 || !link_.target(controlled, direction, in.manual_power, target)) return;

  const double now = mono_now();
  if (direction != kMotionNone) keys_focus = true;
  // If the last command replaced one still waiting, the next step sends again without waiting out
  // the second.
  const bool due = (direction != kMotionNone && now > last_send_ + kRepeatS) || queued_at_last_send_;
  const bool changed = direction != last_direction_;
  if (changed && direction != kMotionNone) press_start_ = now;
  if (direction != kMotionForward && direction != kMotionBackward) link_.end_manual_preview();
  if (!due && !changed) return;
  last_direction_ = direction;

  movement_control_command c{};
  if (direction == kMotionNone) {
    // Hundredths of a second since the last change of direction: 1.25 s gives 125, and 5 s is
    // capped at 300.
    const int hold =
        press_start_ == 0 ? 0 : std::min(int(std::lround((now - press_start_) * 100)), kMaxHoldHundredths);
    if (!last_turn_active_) {
      c.values[0] = hold;
      c.values[1] = last_sent_direction_ + 1;
      c.assisted = 1;
      link_.send(controlled, c);
    }
    last_turn_active_ = turn_held_before_ = false;
    last_send_ = 0;
    queued_at_last_send_ = false;
    return;
  }
  bool turn_active = false;
  if (turn) {
    turn_active = true;
    if (!turn_held_before_) turn_start_ = now;
    if (now > turn_start_ + kTurnS) turn_active = false;
  }
  c.command = target.device0 ? 1 : 2;
  c.direction = uint8_t(direction);
  if (turn_active) {
    // Power needs only the low seven bits, so bit 7 is free to mark the turn: 60 goes out as 188.
    c.speed = uint8_t(std::clamp(target.left, 0, 100) | 0x80);
    c.values[0] = 90;
  } else {
    c.speed = uint8_t(std::clamp(target.left, 0, 100));
    c.values[0] = target.right;
  }
  c.assisted = (!link_.manual_box() || turn_active) ? 1 : 0;
  queued_at_last_send_ = link_.send(controlled, c);
  last_sent_direction_ = direction;
  last_send_ = now;
  last_turn_active_ = turn_active;
  turn_held_before_ = turn;
}

}  // namespace vz
