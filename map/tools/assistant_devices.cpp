/*
 * Answers the assistant's questions from the device list, which is fetched through list_ at every
 * call. While there is no list, the answers are an empty vector or false.
 */
#include "map/tools/assistant_devices.h"

#include "base/device_helpers/device_type_helpers.h"
#include "devices/params/choice_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/tools/auto_build_devices.h"

namespace vz {

std::vector<abm_device_view> list_assistant_devices::devices() {
  std::vector<abm_device_view> out;
  trobots_list* list = list_();
  if (!list) return out;
  for (int a = 0; a < trobots_list::kDeviceCount; ++a) {
    const trobot_vodudoduz_parameters* d = list->device_record(a);
    // Slots without a record are skipped, so an index in the result is not a device slot.
    if (!d) continue;
    // The braces fill the view by position, so the values must stay in the order of its fields.
    out.push_back({device_radio_address(*d), d->active, d->sleeping, !d->identification_incomplete(),
                   device_type_is_beacon(d->type_code) != 0});
  }
  return out;
}

bool list_assistant_devices::has_device(int32_t address) {
  trobots_list* list = list_();
  return list && list->device_by_address(address);
}

bool list_assistant_devices::is_active_beacon(int32_t address) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  return d && d->is_active_beacon();
}

bool list_assistant_devices::modem_auto_build_map_enabled() {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device(0) : nullptr;
  // Device 0 has to be a modem, and not of the hw27 kind, before its row is consulted.
  if (!d || !device_type_is_modem(d->type_code) || device_type_is_modem_hw27(d->type_code)) return false;
  // The row may be absent, which counts as disabled.
  return d->rows.automatic_map_build_enabled && d->rows.automatic_map_build_enabled->is_enabled();
}

}  // namespace vz
