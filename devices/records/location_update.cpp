/*
 * Reads the update mode from device 0's parameter row and sends the manual update only when that
 * mode is 2. Mode 2 also implies an active modem, which is why device0() is dereferenced without a
 * test.
 */
#include "devices/records/location_update.h"

#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "wire/misc_commands.h"

namespace vz {

int32_t location_update_mode(const trobots_list& list) {
  if (!list.modem_present()) return -1;
  const tvodudoduz_parameter_enum* mode = list.device0()->rows.location_update_mode;
  if (!mode) return -1;
  // The row's second choice is the triggered update.
  return !mode->not_applicable && mode->value() == 1 ? 2 : 0;
}

bool request_location_update(trobots_list& list) {
  if (location_update_mode(list) != 2) return false;
  return send_misc_command(*list.device0(), tessaro::protocol::misc::kUpdateLocation, nullptr, 0, 0);
}

}  // namespace vz
