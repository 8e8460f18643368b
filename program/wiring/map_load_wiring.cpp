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
#include "map/tools/load_map_form.h"
#include "map/view/map_view.h"
#include "map/links/map_load_devices_on_device_list.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class map_load_links_for_program final : public map_load_links {
 public:
  void error_dialog(const std::string& text) override { message_dlg(text, dlg_error, btn_ok); }
  void map_notice(const std::string& text, int seconds, uint32_t colour, int font_size) override {
    device_links().map_view->show_notice(text, seconds, colour, font_size);
  }
  void journal(const std::string& line) override { device_links().automation->journal_write(line); }
  void actions_log_load_map(const std::string& path) override { log_action_load_map(path); }
  void clear_map_marks() override { clear_map_window_marks(); }
  void enable_load_button(bool enabled) override { enable_map_load_button(enabled); }
  void log_map_links() override { log_map_file_link(); }
  bool no_wake() override { return gparams().loadmap_no_wake; }
  bool force_classic_nia() override { return gparams().mapload_force_classic_nia; }
  bool modem_radio_always() override { return gparams().mapload_modem_radio_always; }
};

}  // namespace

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
  static map_load_links_for_program links;
  map_load().set_devices(&devices);
  map_load().set_links(&links);
}

}  // namespace vz
