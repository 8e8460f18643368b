// Program-wide switches and shared snapshots that several windows read and one or two
// places change: the interface mode and the refresh of what depends on it, the device
// list's two status snapshots, the triple-cases switch, the parameter panel's visibility
// and the state of the robot first-start test. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/state/stand_ins.h"

namespace vz {

// What the interface-mode switch asks of the shell: the Ctrl key and the main window's
// menus.
class interface_mode_shell {
 public:
  virtual bool ctrl_pressed() = 0;               // modifier-key tracker
  virtual void main_window_mode(int mode) = 0;   // the main window's mode hook
  virtual void menu_refresh() = 0;               // the main window's menu refresh hook

 protected:
  ~interface_mode_shell() = default;
};

// What it asks of the parameter panels.
class interface_mode_panels {
 public:
  virtual void release_ctrl_emulation() = 0;  // every panel's Ctrl button up
  virtual void above_user(bool above) = 0;

 protected:
  ~interface_mode_panels() = default;
};

class interface_mode_shell_stand_in : public interface_mode_shell, public stand_in {
 public:
  interface_mode_shell_stand_in() : stand_in("interface mode -> main window, modifier keys") {}
  bool ctrl_pressed() override { return false; }
  void main_window_mode(int) override {}
  void menu_refresh() override {}
};

class interface_mode_panels_stand_in : public interface_mode_panels, public stand_in {
 public:
  interface_mode_panels_stand_in() : stand_in("interface mode -> parameter panels") {}
  void release_ctrl_emulation() override {}
  void above_user(bool) override {}
};

// The switch's links; each holds its stand-in until the wiring plugs the part's own. The
// mode itself is the global state's; the device list and the windows that follow the
// mode refresh through the mode refresh hooks (async_queue_db.h).
struct switch_links {
  interface_mode_shell* shell = &shared_stand_in<interface_mode_shell_stand_in>();
  interface_mode_panels* panels = &shared_stand_in<interface_mode_panels_stand_in>();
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
  bool selfcal_flag = false;  // the device's amplifier self-calibration flag is set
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

// Robot first-start test state 0..5; it starts from the setting robot_first_start_test,
// and its end clears the setting and writes the settings file.
void init_robot_first_start_test();
void set_robot_first_start_test_state(int state);
int get_robot_first_start_test_state();
void end_robot_first_start_test();

// Back to the initial state (tests).
void reset_switches();

}  // namespace vz
