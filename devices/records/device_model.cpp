#include "devices/records/device_model.h"

#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"

namespace vz {

trobots_list& device_model_start() {
  // Never destroyed: request items and windows refer to the records until exit.
  static trobots_list* list = [] {
    auto* made = new trobots_list();
    trobot_vodudoduz_parameters* main_unit = made->device0();
    main_unit->retranslator_mode = true;
    main_unit->active = true;
    return made;
  }();
  return *list;
}

void device_model_port_opened() {
  trobots_list* list = robots_list();
  if (!list) return;
  trobot_vodudoduz_parameters* main_unit = list->device0();
  main_unit->version_requested_answered = false;
  main_unit->request<trobot_async_getversion>().start();
}

int32_t device_model_modem_watchdog() {
  trobots_list* list = robots_list();
  if (!list || device_links().map_view->stream_capture_on()) return 0;
  list->device0()->request<trobot_async_getversion>().start();
  return 0;
}

}  // namespace vz
