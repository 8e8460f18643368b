/*
 * Reads the selection from the program's device list and tells a robot by its record's class.
 */
#include "diagnostics/links/selftest_devices_on_device_list.h"

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

trobot_vodudoduz_parameters* selftest_devices_on_device_list::selected_device() {
  trobots_list* list = robots_list();
  return list ? list->selected_device() : nullptr;
}

bool selftest_devices_on_device_list::selected_is_robot() {
  // With no list or no selection the cast gets null and yields null, so the answer is false.
  return dynamic_cast<trobot_vodudoduz_parameters_robot*>(selected_device()) != nullptr;
}

}  // namespace vz
