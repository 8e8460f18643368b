// The drag of a stationary beacon, or of a whole submap by one of its positions, with the
// mouse. A press becomes a drag after a short hold; the drop moves the chain of submaps
// the beacon belongs to, unless beacons nailed to the floor plan or to the ether forbid it.
// One program-wide instance; GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vz {

class tsubmap;

class tdragging_beacon {
 public:
  // Flags bit 0: the press was on a submap's position, not on the device item.
  static constexpr int32_t kSubmapPress = 1;
  // A press turns into a drag after this hold (seconds), and a drop waits as long.
  static constexpr double kHoldSeconds = 0.3;

  int32_t dragged = -1, dragged_key = 0;
  int32_t pressed = -1, pressed_key = 0;
  double press_time = 0;  // mono_now() seconds
  double press_x = 0, press_y = 0;  // screen pixels
  bool ctrl_at_press = false;
  int32_t press_flags = 0;
  int32_t dragged_submap = -1;  // with kSubmapPress
  struct deferred {
    int32_t beacon = -1;
    double dx = 0, dy = 0;  // screen pixels
    bool pending = false;
  } deferred_move;

  // Only for an address the map shows; (x, y) is the press point of a submap press, else
  // the item's own place on the screen is.
  void press(int32_t address, int32_t key, double x, double y, int32_t flags, int32_t submap = -1);
  // Once the hold passed: the drag starts (not for a mobile beacon, not on a frozen map).
  void start_after_hold();
  // The dragged beacon (or its chain) may not move: the drag ends with a message.
  void check_beacon_move();
  bool refuse_submap_move();
  bool refuse_submap_rotation();
  // The mouse was let go at (x, y) screen pixels.
  void drop(double x, double y);
  // After the submaps were read back: a drop that had to wait is applied.
  void apply_deferred_move();
  void stop() { dragged = pressed = -1; }
  bool is_dragging() const { return dragged >= 0; }
  bool active() const { return dragged >= 0; }
  // The refusal message: "Can't move submap - beacon n5 is nailed to ether" and its kin.
  static std::string refusal_text(const std::vector<uint8_t>& beacons, bool rotation, const std::string& reason);

 private:
  bool refuse(const std::vector<uint8_t>& beacons, bool rotation, const std::string& reason);
};

tdragging_beacon& beacon_drag();

}  // namespace vz
