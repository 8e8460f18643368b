#include "diagnostics/listener/listener_links.h"

#include "devices/records/robots_list.h"

namespace vz {

listener_link_set& listener_links() {
  static listener_link_set links;
  return links;
}

void reset_listener_links() { listener_links() = listener_link_set{}; }

bool listener_list_devices::list_exists() { return robots_list() != nullptr; }

trobot_vodudoduz_parameters* listener_list_devices::selected_device() {
  trobots_list* list = robots_list();
  return list ? list->selected_device() : nullptr;
}

bool listener_list_devices::selected_is_robot() {
  trobots_list* list = robots_list();
  return list && list->selected_is_robot();
}

trobot_vodudoduz_parameters* listener_list_devices::device0() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

}  // namespace vz
