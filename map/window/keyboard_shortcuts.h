// The map window's keyboard shortcuts: polled from the keys held down, on every key press
// and release and on every main tick, rather than bound to one control's key events, so
// that they work whichever control has the focus (but never while an edit takes typing). Most act on every poll while their keys are
// held; a few act once per press; the player's arrow keys and the submap rotation repeat
// after a delay. This file decides which actions one poll runs; the window runs them.
#pragma once

#include <array>
#include <vector>

namespace vz {

// Keys held down, as the shortcut poll reads them (the toolkit has no query of one key).
class key_state_source {
 public:
  virtual ~key_state_source() = default;
  virtual bool key_down(int qt_key) = 0;
  virtual bool ctrl() = 0;
  virtual bool shift() = 0;
  virtual bool alt() = 0;
  virtual bool foreground() = 0;
  // The poll has read the keys: a key pressed and released since the previous poll no
  // longer counts as down.
  virtual void polled() {}
};

enum class shortcut : int {
  player_previous_fix,  // the player's transport buttons (Down, Left, Right, Up)
  player_previous_frame,
  player_next_frame,
  player_next_fix,
  toggle_player,        // the Ctrl+Z chord
  escape,               // every poll while held
  continue_movement,    // Shift+P
  radio_statistics,     // Ctrl+Shift+R: every poll while held
  clear_map,            // M alone, or Ctrl+M
  stop_robot,           // Ctrl+S
  pause_movement,       // Ctrl+P
  dots_timeout_enter,   // Ctrl+T
  screenshot,           // Ctrl+W
  undo,                 // Ctrl+Z
  redo,                 // Ctrl+Y
  rotate_submap_back,   // Ctrl+Up: one hundredth of a degree back
  rotate_submap_on,     // Ctrl+Down
  full_map_switch,      // Ctrl+Space
  release_ctrl_emulation,
  oscilloscope_freeze,  // F12, once per press, also in the background
  selftest_window,      // Shift+B
  test_bench,           // Shift+T: the bench of the selected unit
  test_modem,           // Shift+F2 .. Shift+F6: a unit of the kind onto the bench
  test_robot,
  test_lumetor,
  test_gravik_lumetor,
  test_gravik_rx,
  reactivate_cluster,   // Ctrl+N
  battery_test_window,  // Shift+A
  accel_calibration_pause,  // Shift+Space, once per press
};

// What the poll needs of the window besides the keys.
struct shortcut_context {
  bool foreground = true;  // the program has the foreground
  bool player_mode = false;
  bool submap_selected = false;
  double now = 0;  // monotonic seconds
};

class keyboard_shortcuts {
 public:
  static constexpr double kPlayerRepeat = 0.4, kRotateRepeat = 0.5;
  // The actions of one poll, in the order they run.
  std::vector<shortcut> poll(key_state_source& keys, const shortcut_context& c);

 private:
  bool chord_latch_ = false, undo_latch_ = false, redo_latch_ = false, space_latch_ = false, f12_latch_ = false;
  bool shift_space_latch_ = false;
  std::array<bool, 4> player_down_{};
  std::array<double, 4> player_time_{};
  bool rotate_idle_ = true;
  double rotate_time_ = 0;
};

}  // namespace vz
