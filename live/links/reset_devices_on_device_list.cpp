/*
 * Reads the answers straight from the device records. False means that the list, the device or its
 * row is missing, and the out parameters then keep their old values.
 */
#include "live/links/reset_devices_on_device_list.h"

#include "base/util/mono_clock.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/robots_list.h"

namespace vz {

bool reset_devices_on_device_list::device0_address(int32_t& address) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0 || !d0->rows.device_address) return false;
  address = d0->rows.device_address->value();
  return true;
}

bool reset_devices_on_device_list::uptime(int32_t address, bool main_unit, double& uptime_s, double& changed_s_ago) {
  trobots_list* list = list_();
  if (!list) return false;
  // For the main unit the address is ignored; otherwise one below 1 is refused, so address 0 does
  // not stand for device 0.
  const trobot_vodudoduz_parameters* d = main_unit ? list->device0() : address >= 1 ? list->device(address) : nullptr;
  if (!d || !d->rows.time_from_reset) return false;
  const tvodudoduz_parameter_time& time = *d->rows.time_from_reset;
  uptime_s = time.device_seconds;
  // With changed_at 100 and the clock at 103.5 this gives 3.5 s; uptime_s is not advanced by that
  // age.
  changed_s_ago = mono_now() - time.changed_at;
  return true;
}

}  // namespace vz
