// Loading a map file onto the devices in the program: the load reaches the device list and
// the device requests, the dialogs, the map window's notice, marks and load button, the
// journal, the actions log and the settings; the periodic system check retries the beacons
// a load waits for and performs the reload that follows a map erase; a played-back log
// takes its map file into the program without writing to the devices.

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/actions_log.h"
#include "base/settings/global_params.h"
#include "base/util/message_dlg.h"
#include "devices/blocks/network_blocks.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "live/log/loggers.h"
#include "map/data/map_project_file.h"
#include "map/data/submap_model.h"
#include "map/files/map_load.h"
#include "map/links/load_map_form_links_on_device_list.h"
#include "map/links/map_load_devices_on_device_list.h"
#include "map/tools/load_map_form.h"
#include "map/view/map_view.h"
#include "program/links/map_load_links_on_program.h"
#include "program/wiring/wiring.h"

namespace vz {

// The map window's "Load map" opens the loading window with the window's load mode: a new
// map erases the chosen beacons from the modem's map first, a merged one is written on top.
void open_map_loading_window(int32_t load_option) {
  static Tload_map_form* form = [] {
    auto* f = new Tload_map_form();
    static load_map_form_links_on_device_list links(&robots_list);
    f->set_links(&links);
    return f;
  }();
  form->open_for_map_loading(0, load_option);
}

void settle_map_erase_reload() { settle_map_erase_reload(map_load(), robots_list()); }

void wire_map_load() {
  static map_load_devices_on_device_list devices(&robots_list);
  static map_load_links_on_program links;
  map_load().set_devices(&devices);
  map_load().set_links(&links);
}

}  // namespace vz
