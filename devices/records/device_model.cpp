#include "devices/records/device_model.h"

#include <memory>

#include "base/strings/string_table.h"
#include "base/util/switches.h"

#include "devices/blocks/network_blocks.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/modem_requests.h"

namespace vz {

namespace {

// Device captions and hints follow the language. The updater asks for the program's list
// when the language changes instead of keeping one: the global updater list outlives
// any list.
class trobots_list_lang_updator : public tlang_updator {
 public:
  void update() override {
    if (trobots_list* list = robots_list()) list->refresh_all_buttons();
  }
};

}  // namespace

trobots_list& device_model_start() {
  // Never destroyed: request items and windows refer to the records until exit.
  static trobots_list* list = [] {
    auto* made = new trobots_list();
    language_updaters().add(std::make_unique<trobots_list_lang_updator>());
    add_triple_cases_listener([](bool, bool user_change) { write_router_params_hook(user_change); });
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
  // The routed-list read between version reads also matters to the library: six version
  // reads of the unit on the port in a row make it reopen the port.
  trobot_vodudoduz_parameters* main_unit = list->device0();
  main_unit->request<trobot_async_getversion>().start();
  main_unit->request<trobot_async_read_routed_devices_list>().start();
  return 0;
}

}  // namespace vz
