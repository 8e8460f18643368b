// The beacon-pair distance window: the device list's units and the distance factors it
// takes, the polling beats that let it ask the pair's receiving beacon for dumps (only
// while the receive oscilloscopes are hidden, as they own the dumps while they show),
// and the receive dumps reaching it over the block-answer link plugged before.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/debug_block.h"
#include "devices/links/device_links.h"
#include "devices/links/diagnostics_link.h"
#include "devices/params/text_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/signal_dump_requests.h"
#include "diagnostics/pairdist/window/large_distance_form.h"
#include "map/data/submap_model.h"
#include "program/wiring/wiring.h"
#include "robots/motion/acoustics.h"

namespace vz {

namespace {

QPointer<Tlarge_distance_form> g_window;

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

class pairdist_turns final : public diagnostics_pass_on {
 public:
  using diagnostics_pass_on::diagnostics_pass_on;
  void device_turn(trobot_vodudoduz_parameters& device) override {
    if (g_window && g_window->isVisible() && !device_links().diagnostics->ultrasound_receive_windows_visible())
      g_window->request_measurement(device);
    next_.device_turn(device);
  }
};

class pairdist_dumps final : public block_windows_pass_on {
 public:
  using block_windows_pass_on::block_windows_pass_on;
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override {
    if (g_window && g_window->isVisible() && kind == signal_kind::receive && d.radio_address >= 0 &&
        d.radio_address <= 255) {
      if (const auto* request = d.find_request<trobot_async_ultrasound_rcv_data_read>())
        g_window->take_rcv_dump(uint8_t(d.radio_address), request->options, data, samples, length);
    }
    next_.signal_frame(d, kind, samples, length, data);
  }
};

}  // namespace

void wire_diag_pairdist() {
  static pairdist_program_devices devices;
  static pairdist_turns turns(*device_links().diagnostics);
  device_links().diagnostics = &turns;
  static pairdist_dumps dumps(*block_windows_link());
  block_windows_link() = &dumps;
  register_window("Tlarge_distance_form", [](QWidget* main) -> QWidget* {
    g_window = new Tlarge_distance_form(devices, main);
    return g_window;
  });
  window_links().open_window["menu_large_distance_view_item"] = [] {
    if (g_window) g_window->open();
  };
}

}  // namespace vz
