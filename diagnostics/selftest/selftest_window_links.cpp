#include "diagnostics/selftest/selftest_window_links.h"

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

selftest_window_link_set& selftest_window_links() {
  static selftest_window_link_set links;
  return links;
}

void reset_selftest_window_links() { selftest_window_links() = {}; }

trobot_vodudoduz_parameters* selftest_list_devices::selected_device() {
  trobots_list* list = robots_list();
  return list ? list->selected_device() : nullptr;
}

bool selftest_list_devices::selected_is_robot() {
  return dynamic_cast<trobot_vodudoduz_parameters_robot*>(selected_device()) != nullptr;
}

}  // namespace vz
