/*
 * Looks devices up in the program's device list and hands out pointers to its records, which
 * callers can change directly. Each method copes with a missing list: lookups give null, the
 * collection is empty, and a selection is ignored.
 */
#include "diagnostics/links/rxosc_devices_on_device_list.h"

#include "base/device_helpers/device_type_helpers.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

trobot_vodudoduz_parameters* rxosc_devices_on_device_list::selected_device() {
  trobots_list* list = robots_list();
  return list ? list->selected_device() : nullptr;
}

trobot_vodudoduz_parameters* rxosc_devices_on_device_list::device0() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

trobot_vodudoduz_parameters* rxosc_devices_on_device_list::find_device_by_address(int32_t a) {
  trobots_list* list = robots_list();
  return list ? list->find_device_by_address(a) : nullptr;
}

std::vector<trobot_vodudoduz_parameters*> rxosc_devices_on_device_list::awake_beacons_and_roviks() {
  std::vector<trobot_vodudoduz_parameters*> out;
  trobots_list* list = robots_list();
  if (!list) return out;
  // Starts at 1, so device 0 is not collected; the result is in rising order of address.
  for (int a = 1; a < trobots_list::kDeviceCount; ++a) {
    trobot_vodudoduz_parameters* d = list->awake_device_by_address(a);
    // The null test guards the type checks, as an address may have no awake device. Awake devices
    // of other types, such as a modem, are skipped.
    if (d && (device_type_is_beacon(d->type_code) || device_type_is_rovik(d->type_code))) out.push_back(d);
  }
  return out;
}

void rxosc_devices_on_device_list::select_device(trobot_vodudoduz_parameters& device) {
  if (trobots_list* list = robots_list()) list->set_selected_device(&device);
}

}  // namespace vz
