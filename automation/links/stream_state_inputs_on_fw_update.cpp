/*
 * Answers the stream state's questions by asking the firmware update code, the RHU notes and the
 * port units at the moment of the call, keeping no copy.
 */
#include "automation/links/stream_state_inputs_on_fw_update.h"

#include "automation/commands/command_families.h"
#include "devices/ports/port_units.h"
#include "devices/records/device_record.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_port_hold.h"
#include "firmware/fw_start.h"
#include "tessaro.h"

namespace vz {

double stream_state_inputs_on_fw_update::idle_mark() { return rhu_awake_rovik_since(); }

bool stream_state_inputs_on_fw_update::fw_update_busy() { return vz::fw_update_busy(); }

bool stream_state_inputs_on_fw_update::fw_port_hold_active() { return vz::fw_port_hold_active(); }

int32_t stream_state_inputs_on_fw_update::fw_flash_indicator_state() { return flash_indicator().state(); }

// The held port's name is first matched to a port unit. With no port units, or no unit on that
// port, the answer is false, the same as for a unit of another type.
bool stream_state_inputs_on_fw_update::fw_held_port_is_rovik_or_modem() {
  tport_units* units = port_units();
  const trobot_vodudoduz_parameters* unit = units ? units->find_port_unit(fw_port_hold_port_name()) : nullptr;
  return unit && (device_type_is_rovik(unit->type_code) || device_type_is_modem(unit->type_code));
}

}  // namespace vz
