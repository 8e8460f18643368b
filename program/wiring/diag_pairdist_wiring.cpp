// The beacon-pair distance window: the device list's units and the distance factors it
// takes, and its share of the diagnostics and block-answer links laid over those plugged
// before (the polling beats and the receive dumps).
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/device_helpers/device_type_helpers.h"
#include "devices/links/device_links.h"
#include "devices/links/diagnostics_link.h"
#include "devices/params/text_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/pairdist/window/large_distance_form.h"
#include "diagnostics/pairdist/window/pairdist_device_hooks.h"
#include "map/data/submap_model.h"
#include "program/wiring/wiring.h"
#include "devices/records/acoustics.h"

namespace vz {

namespace {

QPointer<Tlarge_distance_form> g_window;
pairdist_diagnostics_link* g_turns = nullptr;
pairdist_block_windows* g_dumps = nullptr;

class pairdist_program_devices final : public pairdist_devices {
 public:
  bool list_exists() override { return robots_list() != nullptr; }
  pair_unit unit_at(int32_t address) override {
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
    if (!d) return {};
    return {true, d->active, d->sleeping, device_type_is_modem_or_tarnex(d->type_code), uint8_t(d->radio_address)};
  }
  float distance_range_factor() override { return main_submaps().distance_range_factor(); }
  float scale_by_speed_of_sound(float metres) override { return vz::scale_by_speed_of_sound(metres); }
  std::string cpu_id_text(uint8_t address) override {
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
    return d && d->rows.cpu_id ? d->rows.cpu_id->cpu_id_text() : std::string();
  }
};

}  // namespace

void wire_diag_pairdist() {
  static pairdist_program_devices devices;
  static pairdist_diagnostics_link turns(*device_links().diagnostics);
  device_links().diagnostics = g_turns = &turns;
  static pairdist_block_windows dumps(*block_windows_link());
  block_windows_link() = g_dumps = &dumps;
  register_window("Tlarge_distance_form", [](QWidget* main) -> QWidget* {
    g_window = new Tlarge_distance_form(devices, main);
    g_turns->set_window(g_window);
    g_dumps->set_window(g_window);
    return g_window;
  });
  window_links().open_window["menu_large_distance_view_item"] = [] {
    if (g_window) g_window->open();
  };
}

}  // namespace vz
