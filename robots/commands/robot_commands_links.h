// What the robot window's commands and settings need of the rest of the program: the
// device list, the map window (manual driving, its stop and IMU zeroing, its power box)
// and the window's deferred program start. The wiring plugs them; until it does, and in
// tests, named stand-ins take the calls and answer "none".
#pragma once

#include <cstdint>

#include "base/state/stand_ins.h"

namespace vz {

class trobots_list;

// The six motion buttons of the robot window, held while their mouse button is down.
struct held_motion_buttons {
  bool left = false, right = false, backward = false, forward = false, left90 = false, right90 = false;
};

class robot_commands_devices {
 public:
  virtual ~robot_commands_devices() = default;
  virtual trobots_list* device_list() = 0;
};

class robot_commands_map {
 public:
  virtual ~robot_commands_map() = default;
  virtual bool exists() = 0;
  // The map window is setting its own controls (its change handlers are quiet meanwhile).
  virtual bool updating() = 0;
  // The robot the map drives (its radio address; negative: none).
  virtual int32_t controlled_robot() = 0;
  // One evaluation of the manual driving with the robot window's held buttons.
  virtual void manual_motor_control(const held_motion_buttons& held) = 0;
  virtual void stop_movement() = 0;
  virtual void zero_imu() = 0;
  // The keyboard focus goes to the map's robot panel, so that the arrow keys drive.
  virtual void focus_robot_panel() = 0;
  // The manual power goes into the map's power box and from there to the robot.
  virtual void manual_power_changed(int32_t power) = 0;
  virtual void power_edit_editable() = 0;
};

// The robot window's start request: its next 100 ms tick starts the robot's program from
// its start.
class robot_start_request {
 public:
  virtual ~robot_start_request() = default;
  virtual void raise_start_request() = 0;
};

class robot_commands_devices_stand_in : public robot_commands_devices, public stand_in {
 public:
  robot_commands_devices_stand_in() : stand_in("robot commands -> device list") {}
  trobots_list* device_list() override { return nullptr; }
};

class robot_commands_map_stand_in : public robot_commands_map, public stand_in {
 public:
  robot_commands_map_stand_in() : stand_in("robot commands -> map window") {}
  bool exists() override { return false; }
  bool updating() override { return false; }
  int32_t controlled_robot() override { return -1; }
  void manual_motor_control(const held_motion_buttons&) override {}
  void stop_movement() override {}
  void zero_imu() override {}
  void focus_robot_panel() override {}
  void manual_power_changed(int32_t) override {}
  void power_edit_editable() override {}
};

class robot_start_request_stand_in : public robot_start_request, public stand_in {
 public:
  robot_start_request_stand_in() : stand_in("robot commands -> robot window's program start") {}
  void raise_start_request() override {}
};

struct robot_commands_link_set {
  robot_commands_devices* devices;
  robot_commands_map* map;
  robot_start_request* start;
};

robot_commands_link_set& robot_commands_links();
void reset_robot_commands_links();

}  // namespace vz
