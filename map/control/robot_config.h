// The robot configuration text file as the robot search reads it: after the robot's
// marker line, the master rovik's section gives the master address, the band, the system
// profile, the radio profile and the radio channel, the slave rovik's section the slave
// address. Every test is a case-sensitive substring test. The reader never throws: a
// value that is not a whole number ends the reading with "invalid value at line n".
#pragma once

#include <cstdint>
#include <string>

namespace vz {

struct robot_config_values {
  bool found = false;  // the marker line was met
  std::string robot_name;
  int32_t master = -1, slave = -1;
  int32_t band = -1, profile = -1, radio_profile = -1, radio_channel = -1;
};

// False with the error text when a value cannot be converted.
bool read_robot_config(const std::string& text, robot_config_values& out, std::string& error);

}  // namespace vz
