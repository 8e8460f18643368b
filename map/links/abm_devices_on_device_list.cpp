/*
 * Answers questions about the devices by fetching the device list anew through list_ on every call
 * and reading its records on the spot. Nothing is kept between calls, and a null list reads as no
 * devices, no beacon and the switch off.
 */
#include "map/links/abm_devices_on_device_list.h"

#include "base/device_helpers/device_type_helpers.h"
#include "devices/params/choice_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/links/auto_build_links_on_device_list.h"

namespace vz {

std::vector<abm_device_view> abm_devices_on_device_list::devices() {
  std::vector<abm_device_view> out;
  trobots_list* list = list_();
  if (!list) return out;
  for (int a = 0; a < trobots_list::kDeviceCount; ++a) {
    // The index is a slot, not a radio address; empty slots are skipped, while inactive and
    // sleeping records go out with their flags.
    const trobot_vodudoduz_parameters* d = list->device_record(a);
    if (!d) continue;
    out.push_back({device_radio_address(*d), d->active, d->sleeping, !d->identification_incomplete(),
                   device_type_is_beacon(d->type_code) != 0});
  }
  return out;
}

bool abm_devices_on_device_list::has_device(int32_t address) {
  trobots_list* list = list_();
  return list && list->device_by_address(address);
}

bool abm_devices_on_device_list::is_active_beacon(int32_t address) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  return d && d->is_active_beacon();
}

bool abm_devices_on_device_list::modem_auto_build_map_enabled() {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device(0) : nullptr;
  // Slot 0 counts only if it holds a modem other than the hw27 kind; a missing switch row also
  // reads as off.
  if (!d || !device_type_is_modem(d->type_code) || device_type_is_modem_hw27(d->type_code)) return false;
  return d->rows.automatic_map_build_enabled && d->rows.automatic_map_build_enabled->is_enabled();
}

}  // namespace vz
