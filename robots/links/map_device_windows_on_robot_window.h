// The robot control window as the map's device menu and shortcuts reach it: the robot the
// map controls, its path cleared, its program run, the window opened, the manual power and
// parameters shown, and the stop button clicked. The other windows of the menu (position
// averaging, a beacon's status and calibration, the coordinates) belong to the areas that
// make them, which complete this class.
#pragma once

#include "map/window/map_window_links.h"

namespace vz {

class Trobot_odo_form;
class robot_commands_panel;
class robot_program_area;

class map_device_windows_on_robot_window : public map_device_windows {
 public:
  struct getters {
    Trobot_odo_form* (*window)() = nullptr;
    robot_program_area* (*program)() = nullptr;
    robot_commands_panel* (*commands)() = nullptr;
    // Binds the window to the robot (negative: keeps it) and runs its program; false
    // without the window.
    bool (*run_program)(int32_t address) = nullptr;
  };
  // The windows are looked up at every call: they are made after the map's links are set
  // and may be gone before them.
  explicit map_device_windows_on_robot_window(getters g) : get_(g) {}

  void robot_controlled(int32_t address) override;
  void clear_robot_path(int32_t address) override;
  bool run_robot_program(int32_t address) override;
  void open_robot_panel() override;
  void show_robot_power(int32_t power) override;
  void show_robot_parameters() override;
  bool robot_window_stop() override;

 private:
  getters get_;
};

}  // namespace vz
