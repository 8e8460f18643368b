/*
 * Extends the device list's commands for devices whose payload handler is a robot's. The base
 * class does its part in each command and the robot's share is added around it: motor powers are
 * replaced after the target is worked out, the manual power is copied to the robot record after it
 * is set, and the reset time is noted before the base's reset runs.
 */
#include "robots/links/map_device_commands_on_robot_payloads.h"

#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/payload/robot_payload_base.h"

namespace vz {

trobot_vodudoduz_parameters* map_device_commands_on_robot_payloads::robot_payload_device(int32_t address) {
  trobot_vodudoduz_parameters* d = controlled_record(address);
  return d && dynamic_cast<tuser_payload_robot*>(d->user_payload.get()) ? d : nullptr;
}

bool map_device_commands_on_robot_payloads::target(int32_t address, int direction, int32_t manual_power,
                                                   motion_target& out) {
  if (!map_device_commands_on_device_list::target(address, direction, manual_power, out)) return false;
  const trobot_vodudoduz_parameters* d = motion_record(address);
  // Replaces the powers the base has just filled in; a device without a robot handler keeps the
  // base's.
  if (const auto* robot = d ? dynamic_cast<const tuser_payload_robot*>(d->user_payload.get()) : nullptr)
    robot->get_manual_power(direction, out.power, out.left, out.right);
  return true;
}

void map_device_commands_on_robot_payloads::set_robot_power(int32_t address, int32_t power) {
  map_device_commands_on_device_list::set_robot_power(address, power);
  trobot_vodudoduz_parameters* d = robot_payload_device(address);
  trobot_vodudoduz_parameters_robot* robot = d ? robots_list()->robot_by_address(address) : nullptr;
  if (!robot || !d->rows.left_motor_power || !robot->rows.left_motor_power) return;
  // Takes the value from the device's row, not from the power argument, so the robot record
  // matches what the device record holds after the base call.
  robot->rows.left_motor_power->set_value(d->rows.left_motor_power->value());
  write_robot_params(*robot);
}

void map_device_commands_on_robot_payloads::reset_robot(int32_t controlled, int32_t power, bool lidars) {
  // The lookup has already checked the handler's type, which is what makes the static_cast below
  // valid.
  if (trobot_vodudoduz_parameters* d = lidars ? nullptr : robot_payload_device(controlled))
    static_cast<tuser_payload_robot&>(*d->user_payload).set_reset_time(mono_now());
  map_device_commands_on_device_list::reset_robot(controlled, power, lidars);
}

}  // namespace vz
