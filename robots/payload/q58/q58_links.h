// What the q58 handler needs of the device list and the map window: the robot's power
// state handed to the device list, the map window's controlled robot (the address of the
// mobile beacon on it) and the robot's firmware version as its robot record knows it. The
// wiring plugs the program's; until it does, and in tests, a named stand-in takes the calls.
#pragma once

#include <cstdint>
#include <string>

#include "base/state/stand_ins.h"

namespace vz {

class q58_robot_host {
 public:
  virtual ~q58_robot_host() = default;
  // Sets the power rows and status bits of the robot carrying the mobile beacon at the
  // address (V, A, %).
  virtual void set_robot_power_state(int32_t address, double voltage, double current, double capacity,
                                     uint8_t status_bits) = 0;
  // The map window's controlled robot; below 0 when there is none.
  virtual int32_t controlled_robot() = 0;
  // The firmware version text of the robot carrying the mobile beacon at the address;
  // empty while it is not known.
  virtual std::string robot_firmware_text(int32_t address) = 0;
};

class q58_robot_host_stand_in : public q58_robot_host, public stand_in {
 public:
  q58_robot_host_stand_in() : stand_in("q58 robots -> device list and map window") {}
  void set_robot_power_state(int32_t, double, double, double, uint8_t) override {}
  int32_t controlled_robot() override { return -1; }
  std::string robot_firmware_text(int32_t) override { return {}; }
};

// The program's link; starts at the shared stand-in.
q58_robot_host*& q58_host_link();

}  // namespace vz
