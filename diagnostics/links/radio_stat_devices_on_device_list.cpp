/*
 * Reads the device list given at construction, or else asks for the program's list at each call,
 * so a list made later is still found. Without a list the result is empty.
 */
#include "diagnostics/links/radio_stat_devices_on_device_list.h"

#include "devices/checks/check_helpers.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

bool radio_stat_devices_on_device_list::list_exists() { return (list_ ? list_ : robots_list()) != nullptr; }

std::vector<uint8_t> radio_stat_devices_on_device_list::present_addresses() {
  std::vector<uint8_t> out;
  trobots_list* list = list_ ? list_ : robots_list();
  if (!list) return out;
  // Device 0, the unit on the main port, is never counted.
  for (int a = 1; a < trobots_list::kDeviceCount; ++a) {
    const trobot_vodudoduz_parameters* d = list->device_record(a);
    // The null test must come first. Sleeping, inactive and external units are left out, and the
    // rest keep the list's order.
    if (d && d->active && !d->sleeping && !is_ext_unit(d)) out.push_back(uint8_t(checks::address_row(*d)));
  }
  return out;
}

}  // namespace vz
