/*
 * Hands a robot's parameter block on to the device code's write function.
 */
#include "robots/commands/robot_params_device_writer.h"

#include "devices/blocks/network_blocks.h"

namespace vz {

// The qualified name picks the free function; unqualified, the method would call itself.
void robot_params_device_writer::write_robot_params(trobot_vodudoduz_parameters& robot) {
  ::vz::write_robot_params(robot);
}

}  // namespace vz
