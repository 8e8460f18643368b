// The command-file interface in the program: every journal line of the device code (and of
// the areas that journal through it) goes to the event journal; the command-file unit starts
// with the wiring and ends when the message loop quits, its last journal lines written.
#include <QCoreApplication>

#include <QAction>

#include "app/shell/main_menu.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "app/shell/view_menu.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_hooks.h"
#include "automation/commands/router_timings.h"
#include "automation/journal/events_journal.h"
#include "base/settings/global_params.h"
#include "devices/links/device_links.h"
#include "firmware/fw_flash_indicator.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/view/view_selector.h"
#include "map/window/map_window.h"
#include "app/shell/control_handover.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class journal_for_devices final : public automation_link {
 public:
  void journal_write(const std::string& text) override { events_journal_write(text); }
  // Heard only once a command file asked for it.
  void router_timings_done(bool ok, uint8_t bytes, const std::string& name) override {
    if (portion17_hook_armed()) on_portion17_done(ok, bytes, name);
  }
};

// What the device commands reach in the map, the firmware update and the main window.
void plug_device_command_hooks() {
  command_hooks& h = device_command_hooks();
  h.range_matrix_clear = [] { main_range_matrix().clear(); };
  h.clear_map_silent = [] {
    if (Tvodudoduz_graph_form* form = map_window_form()) form->clear_map(true);
  };
  h.flash_band = [] {
    fw_flash_indicator& f = flash_indicator();
    flash_band_facts facts;
    facts.legacy = gparams().flash_band_legacy;
    facts.shown = f.bands_visible();
    facts.progress = f.state() == fw_flash_flashing ? f.percent() : -1;
    return facts;
  };
  h.submap_replace = [](int id, int old_address, int new_address) {
    submap_replace_result r;
    tsubmaps_list& submaps = main_submaps();
    tsubmap* s = submaps.find_submap(id);
    if (!s) return r;
    tsubmap_member* m = s->find_beacon(uint8_t(old_address));
    if (!m) {
      r.kind = submap_replace_result::old_not_member;
      return r;
    }
    if (s->has_beacon(uint8_t(new_address))) {
      r.kind = submap_replace_result::new_is_member;
      return r;
    }
    r.x = m->position.x, r.y = m->position.y, r.h = m->position.z;
    m->address = uint8_t(new_address);
    m->height_write_pending = true;
    s->write_pending = true;
    for (uint8_t& b : s->modem_bytes.further_beacons)
      if (b == old_address) b = uint8_t(new_address);
    for (uint8_t& b : s->starting_beacons)
      if (b == old_address) b = uint8_t(new_address);
    if (s->settings.helper_beacon == old_address) s->settings.helper_beacon = new_address;
    r.frozen = s->frozen();
    // The modem's write of the current submap then carries this one.
    submaps.select_submap(s);
    r.kind = submap_replace_result::done;
    return r;
  };
  h.map_view_exists = [] { return map_view_made() != nullptr; };
  h.heading_of = [](int address) -> std::optional<heading_facts> {
    trobot_map_view* view = map_view_made();
    tdrawitem_ultrasound_beacon_calc* item = view ? view->get_or_create_device_item(address, 0) : nullptr;
    if (!item) return std::nullopt;
    heading_facts f;
    f.state = item->heading_state();
    f.captured = item->imu_reverse;
    f.motion_seen = item->moved;
    f.take_backs = item->control_returns_seen;
    f.control_returns = control_handover().control_returns_count();
    return f;
  };
  h.view_plane = []() -> std::optional<int> {
    trobot_map_view* view = map_view_made();
    if (!view || !view->selector) return std::nullopt;
    return view->transform().view_plane();
  };
  h.click_view_plane = [] {
    trobot_map_view* view = map_view_made();
    if (!view || !view->selector) return;
    bool pressed = true;
    view->selector->click(pressed, 0, 0);
  };
  h.set_flash_band_legacy = [](bool legacy) {
    window_links().firmware->set_flash_band_legacy(legacy);
    if (Tmainform* form = main_form())
      if (tmain_menu* menu = form->mainmenu())
        if (QAction* item = menu->item("flash_band_legacy_item")) item->setChecked(legacy);
  };
}

}  // namespace

void wire_automation() {
  static journal_for_devices journal;
  device_links().automation = &journal;
  plug_device_command_hooks();
  add_command_families(command_handlers());
  set_boot_note_source([] { return main_form() != nullptr; }, [] { return view_parts_report(); });
  command_file_unit_init();
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { command_file_unit_finish(); });
}

}  // namespace vz
