/*
 * Answers the listener window from the program's device list, fetched anew at each call; until
 * that list exists the device getters give null and selected_is_robot() gives false.
 */
#include "diagnostics/links/listener_devices_on_device_list.h"

#include "devices/records/robots_list.h"

namespace vz {

bool listener_devices_on_device_list::list_exists() { return robots_list() != nullptr; }

trobot_vodudoduz_parameters* listener_devices_on_device_list::selected_device() {
  trobots_list* list = robots_list();
  return list ? list->selected_device() : nullptr;
}

bool listener_devices_on_device_list::selected_is_robot() {
  trobots_list* list = robots_list();
  return list && list->selected_is_robot();
}

trobot_vodudoduz_parameters* listener_devices_on_device_list::device0() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

}  // namespace vz
