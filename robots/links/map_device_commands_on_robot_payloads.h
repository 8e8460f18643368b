// The map's commands with the robots' share: the robot window's "Manual" box decides
// whether the map's manual driving is assisted; a device driven through a robot payload
// handler drives each direction with the motor powers of the robot's configuration, and
// passes the manual power on to the robot record of its address, whose robot parameters
// are then written; a reset other than the LIDARs' is noted on the handler, so the
// robot's silence after it is watched.
#pragma once

#include "map/links/map_device_commands_on_device_list.h"

namespace vz {

class trobot_vodudoduz_parameters;

class map_device_commands_on_robot_payloads : public map_device_commands_on_device_list {
 public:
  // manual_box: the robot window's "Manual" box (false while there is no window).
  map_device_commands_on_robot_payloads(map_position_rules& positions, bool (*manual_box)())
      : map_device_commands_on_device_list(positions), manual_box_(manual_box) {}
  bool manual_box() override { return manual_box_(); }
  // A robot payload handler gives each direction the motor powers of its configuration.
  bool target(int32_t address, int direction, int32_t manual_power, motion_target& out) override;
  void set_robot_power(int32_t address, int32_t power) override;
  void reset_robot(int32_t controlled, int32_t power, bool lidars) override;

 private:
  static trobot_vodudoduz_parameters* robot_payload_device(int32_t address);
  bool (*manual_box_)();
};

}  // namespace vz
