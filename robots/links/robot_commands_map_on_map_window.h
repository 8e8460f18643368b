// The map window as the robot window's commands reach it: the controlled robot, manual
// driving with the robot window's held buttons, stop, IMU zeroing and the manual power in
// the map's power box. The window is looked up at every call: without it the commands send
// nothing.
#pragma once

#include <cstdint>

#include "map/window/map_window_answers.h"
#include "robots/commands/robot_commands_links.h"

namespace vz {

class robot_commands_map_on_map_window final : public robot_commands_map {
 public:
  explicit robot_commands_map_on_map_window(map_form_getter form) : form_(form) {}
  bool exists() override { return form_() != nullptr; }
  bool updating() override { return false; }
  int32_t controlled_robot() override;
  void manual_motor_control(const held_motion_buttons& held) override;
  void stop_movement() override;
  void zero_imu() override;
  void focus_robot_panel() override {}
  void manual_power_changed(int32_t power) override;
  void power_edit_editable() override {}

 private:
  map_form_getter form_;
};

}  // namespace vz
