// The beacon bench and the robot bench among the program's windows: which bench a stage
// window's report goes to, the stage windows they open and read, the map window's Wi-Fi
// countdown and test shortcuts, and the device code's answers. The program makes each
// bench's window once and hands it here; until then every call finds no bench.
#pragma once

#include <string>

#include "bench/multitest/devices_bench_links.h"
#include "bench/robot/robot_bench_links.h"
#include "devices/links/device_events.h"
#include "diagnostics/rxosc/rxosc_links.h"
#include "diagnostics/selfcal/selfcal_links.h"
#include "diagnostics/selftest/selftest_window_links.h"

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

// The self-calibration, self-test and receive oscilloscope windows in the beacon bench's
// stages, at the right edge of the screen.
class bench_stage_windows final : public devices_bench_windows {
 public:
  explicit bench_stage_windows(oscilloscope_window_getter oscilloscope) : oscilloscope_(oscilloscope) {}
  void open_self_calibration() override;
  void open_self_test() override;
  selftest_reading self_test() override;
  void open_oscilloscope(int32_t kind, int32_t stage, int32_t direction, bool start_channel_test) override;
  oscilloscope_reading oscilloscope() override;
  void oscilloscope_setup_again() override;

 private:
  oscilloscope_window_getter oscilloscope_;
};

// The map window counts the Wi-Fi stage down.
class bench_map final : public devices_bench_map {
 public:
  explicit bench_map(map_window_getter map) : map_(map) {}
  void set_wifi_countdown(int32_t half_seconds) override;

 private:
  map_window_getter map_;
};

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

class selfcal_to_bench final : public selfcal_bench {
 public:
  void stage_result(int32_t stage, bool passed, bool result_present) override;
};

class selftest_to_bench final : public selftest_bench {
 public:
  void stage_result(int32_t stage, bool passed, bool result_present) override;
  std::string session_folder() override;
  bool test_mode_active() override;
  bool bench_visible() override;
};

// The oscilloscope's reports go to the beacon bench when it shows, else to the robot bench.
class rxosc_to_benches final : public rxosc_benches {
 public:
  bool device_bench_visible() override;
  bool robot_bench_visible() override;
  void stage_result(int32_t test_kind, bool passed, bool finished) override;
  void configure_test_devices(trobot_vodudoduz_parameters& device, trobot_vodudoduz_parameters* beacon) override;
  void mark_test_done(int32_t test_kind) override;
  std::string result_folder() override;
};

// The receive oscilloscope in the robot bench's stages, and the map window's player.
class robot_bench_stage_windows final : public robot_bench_windows {
 public:
  robot_bench_stage_windows(oscilloscope_window_getter oscilloscope, map_window_getter map)
      : oscilloscope_(oscilloscope), map_(map) {}
  void open_oscilloscope(const robot_oscilloscope_stage& s) override;
  robot_oscilloscope_reading oscilloscope() override;
  void set_single_tx(bool on) override;
  int32_t reference_address() override;
  void set_reference_address(int32_t address) override;
  void realtime_player_off() override;

 private:
  oscilloscope_window_getter oscilloscope_;
  map_window_getter map_;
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
