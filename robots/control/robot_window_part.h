// The robot control window is one window built from pieces: the program editor with its
// upload and run control, the commands and settings panel, the telemetry graph. Each piece
// keeps its own widgets and state; the window lays the widgets out and drives every piece
// through this interface (binding, opening, its three timers), and a piece reaches the
// window's shared state through robot_window_frame.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

class robot_window_part {
 public:
  virtual ~robot_window_part() = default;
  // The window was bound to the robot (negative: none).
  virtual void robot_bound(int32_t /*robot_address*/) {}
  // The window was opened (shown) by the operator or the program.
  virtual void window_opened() {}
  // Timer1, 100 ms, while the window is visible.
  virtual void tick_timer1() {}
  // Timer2, 500 ms, also while hidden.
  virtual void tick_timer2(bool /*visible*/) {}
  // Timer3, 500 ms, also while hidden; every second tick has second_tick set.
  virtual void tick_timer3(bool /*visible*/, bool /*second_tick*/) {}
};

// The window's shared state as the pieces see it. GUI thread only.
class robot_window_frame {
 public:
  virtual ~robot_window_frame() = default;
  // The robot shown, 1 to 255; 0 before any binding; negative: none.
  virtual int32_t robot_address() = 0;
  virtual bool window_visible() = 0;
  // 0 stopped, 1 running, 2 paused, 3 stopped by the lidars.
  virtual int32_t run_state() = 0;
  virtual void set_run_state(int32_t state, bool from_telemetry) = 0;
  // Telemetry may not change the run state for the next 3 s (after the operator's
  // run, pause, continue and stop commands).
  virtual void guard_run_state() = 0;
  // The text next to the events log caption; empty clears it.
  virtual void set_progress_text(const std::string& text) = 0;
  // Empties the motors log list and the robot's stored motors log.
  virtual void clear_events() = 0;
  // Clears the telemetry graph.
  virtual void clear_graph() = 0;
};

}  // namespace vz
