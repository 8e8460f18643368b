// Program-wide switches and shared snapshots that several windows read and one or two
// places change: the interface mode and the refresh of what depends on it, the device
// list's two status snapshots, the triple-cases switch, the parameter panel's visibility
// and the state of the robot first-start test. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vz {

// What the switches ask of the rest of the program; the shell, the device list, the
// parameter panels and the windows fill these slots at their initialisation. An empty
// slot is skipped.
struct switch_links {
  std::function<bool()> ctrl_pressed;             // modifier-key tracker
  std::function<void()> release_ctrl_emulation;   // every parameter panel's Ctrl button up
  std::function<int()> interface_mode;            // 0 user, 1 advanced, 2 admin
  std::function<void(int)> store_interface_mode;
  std::function<void(int)> main_window_mode;      // the main window's mode hook
  std::function<void()> devices_refresh;          // re-applies the row rules of the devices
  std::function<void(bool)> panels_above_user;    // tells the parameter panels
  std::function<void()> menu_refresh;             // the main window's menu refresh hook
  // The windows that depend on the mode: ultrasound self-test, device test database,
  // ultrasound receive, gyroscope data, map window, IMU log.
  std::array<std::function<void()>, 6> window_refresh;
  std::function<bool()> robot_first_start_test_setting;
  std::function<void()> end_robot_first_start_test_setting;  // clears it, writes the settings
};
switch_links& switches_links();

// Interface mode.
void interface_mode_changed();      // marks a refresh for the next monitor tick
void apply_interface_mode(int mode);
void advanced_mode_toggle(bool checked);
void refresh_mode_dependents();
// Timer subscriber "SW interface mode monitor" (once a second): windows refresh at most
// once a second however often rows change their applicability.
void interface_mode_monitor();

// The device list's snapshots, written and read whole.
struct selected_device_snapshot {
  bool present = false;    // a device is selected
  bool not_robot = false;
  uint8_t type_code = 0;
  uint8_t hw_variant = 0;
};
struct modem_snapshot {
  bool present = false;
  bool active = false;
  uint8_t address = 0;
  std::string status_text;
  uint8_t type_code = 0;
  int32_t resiliency_mode = 0;         // the "Resiliency mode" row value
  std::function<void()> send_misc_55;  // misc command 55 to device 0
};
void store_selected_device_snapshot(const selected_device_snapshot& s);
selected_device_snapshot read_selected_device_snapshot();
void store_modem_snapshot(const modem_snapshot& s);
modem_snapshot read_modem_snapshot();

// The triple-cases switch; listeners are called in registration order. A call made while
// the listeners run has no effect.
using triple_cases_listener = std::function<void(bool value, bool user_change)>;
void add_triple_cases_listener(triple_cases_listener l);
void set_triple_cases(bool value, bool user_change);
bool triple_cases();

// Parameter panel visibility; a call made while the hook runs has no effect.
void set_parameter_panel_hook(std::function<void(bool)> hook);
void set_parameter_panel_visible(bool visible);
bool parameter_panel_visible();

// Robot first-start test state 0..5.
void init_robot_first_start_test();
void set_robot_first_start_test_state(int state);
int get_robot_first_start_test_state();
void end_robot_first_start_test();

// Back to the initial state (tests).
void reset_switches();

}  // namespace vz
