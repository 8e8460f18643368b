// The robot window's commands and settings: the robot parameter block goes out as the device
// code builds it from the rows, and the commands find the robots in the program's device
// list. The map window's share and the window's program start still stand in.
#include "devices/records/robots_list.h"
#include "program/wiring/wiring.h"
#include "robots/commands/robot_commands_links.h"
#include "robots/commands/robot_params_device_writer.h"

namespace vz {

namespace {

class program_device_list final : public robot_commands_devices {
 public:
  trobots_list* device_list() override { return robots_list(); }
};

}  // namespace

void wire_robot_commands() {
  static robot_params_device_writer writer;
  static program_device_list devices;
  robot_params_link() = &writer;
  robot_commands_link_set& l = robot_commands_links();
  l.devices = &devices;
  // The map window's share and the start request are plugged by the robot control
  // window's wiring.
}

}  // namespace vz
