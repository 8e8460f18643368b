// The beacon bench and the robot bench among the program's windows: the benches' windows
// once made, what the main window, the map and the stage windows ask of them (the adapters
// of bench/links answer through these), and the device events they follow. The program
// makes each bench's window once and hands it here; until then every call finds no bench.
#pragma once

#include <cstdint>
#include <string>

#include "devices/links/device_events.h"

class QWidget;

namespace vz {

class Tdevices_db_form;
class Tdevices_db_robot_form;
class Tusound_rx_form;
class Tvodudoduz_graph_form;
class tdevices_bench;
class trobot_bench;

// The windows the benches reach, looked up at every call (null before they are made).
using oscilloscope_window_getter = Tusound_rx_form* (*)();
using map_window_getter = Tvodudoduz_graph_form* (*)();

// A stage window moved to the right edge of its screen.
void to_screen_right_edge(QWidget& w);

// The benches' windows once made.
void set_beacon_bench_window(Tdevices_db_form* window);
void set_robot_bench_window(Tdevices_db_robot_form* window);
tdevices_bench* beacon_bench();
trobot_bench* robot_bench();

// What the main window, the map and the other bench ask of the beacon bench: shown, the
// print check, and opening the bench for the selected unit (the robot bench for a robot).
bool multitest_bench_shown();
// The bench's window is made (it may be hidden).
bool multitest_bench_exists();
// The program ends: both benches' windows close when shown.
void close_test_benches();
void multitest_bench_check();
void multitest_bench_open(bool selected_is_robot);
// The RSSI test window's verdict is the beacon bench's stage 4; a close before the end
// fails without forcing.
void rssi_stage_result(bool passed, bool ran_to_end);
// A complaint of the test results' workbook, in red on the beacon bench.
void beacon_bench_warn(const std::string& text);
// And of the robot bench: shown, the print check, opening it (false before it is made), its
// test mode, the oscilloscope's stage reports and the device selection's refresh.
bool robot_bench_shown();
void robot_bench_check();
bool robot_bench_open();
bool robot_bench_test_active();
void robot_bench_stage_result(int32_t stage, bool passed, bool go_on);
void robot_bench_mark_test_done(int32_t stage);
void robot_bench_refresh(bool force);

// The device code's interfaces-test and state answers and the selection's news reach the
// beacon bench (the selection's the robot bench too), as device events they listen to.
class multitest_bench_link final {
 public:
  // Registers the benches for the device events they follow.
  void listen(device_event_lists& events);
  void interfaces_test_result(int32_t test, uint8_t result, uint8_t ok, trobot_vodudoduz_parameters* device);
  void refresh_test_benches(bool all);
  void device_state_answer(trobot_vodudoduz_parameters& device);
};

// A selected robot's polling beat reaches the oscilloscope as the beat of the device the
// robot bench's stage reads, and no other window; without the bench's stage it reaches
// nothing.
class robot_bench_oscilloscope_turns final {
 public:
  explicit robot_bench_oscilloscope_turns(oscilloscope_window_getter oscilloscope)
      : oscilloscope_(oscilloscope) {}
  // Registers the bench for the selected robot's beats.
  void listen(device_event_lists& events);
  void selected_robot_turn(trobot_vodudoduz_parameters& robot);

 private:
  oscilloscope_window_getter oscilloscope_;
};

}  // namespace vz
