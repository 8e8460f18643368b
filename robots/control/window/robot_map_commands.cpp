/*
 * Extends the list's map commands for devices that carry a robot payload: a power change is also
 * copied to the robot's own record, and a reset is timed on the payload.
 */
#include "robots/control/window/robot_map_commands.h"

#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/payload/robot_payload_base.h"

namespace vz {

trobot_vodudoduz_parameters* robot_map_commands::robot_payload_device(int32_t address) {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d = list && address >= 0 ? list->device_by_address(address) : nullptr;
  // The cast proves the payload's type, which reset_robot's static_cast relies on.
  return d && dynamic_cast<tuser_payload_robot*>(d->user_payload.get()) ? d : nullptr;
}

void robot_map_commands::set_robot_power(int32_t address, int32_t power) {
  list_map_commands::set_robot_power(address, power);
  trobot_vodudoduz_parameters* d = robot_payload_device(address);
  trobot_vodudoduz_parameters_robot* robot = d ? robots_list()->robot_by_address(address) : nullptr;
  if (!robot || !d->rows.left_motor_power || !robot->rows.left_motor_power) return;
  // The base call comes first, and the device's row is then copied to the robot and written.
  robot->rows.left_motor_power->set_value(d->rows.left_motor_power->value());
  write_robot_params(*robot);
}

void robot_map_commands::reset_robot(int32_t controlled, int32_t power, bool lidars) {
  // With lidars set, no device is looked up and no reset time is noted.
  if (trobot_vodudoduz_parameters* d = lidars ? nullptr : robot_payload_device(controlled))
    static_cast<tuser_payload_robot&>(*d->user_payload).set_reset_time(mono_now());
  list_map_commands::reset_robot(controlled, power, lidars);
}

}  // namespace vz
