// The mobile beacon status log: made at start-up, fed every location-quality record while
// it shows, opened from the map's device popup and following the device list's selection
// of a mobile beacon while it shows.
#include <QPointer>
#include <QWidget>

#include "app/shell/window_registry.h"
#include "devices/links/device_links.h"
#include "devices/links/diagnostics_link.h"
#include "devices/records/device_record.h"
#include "diagnostics/rovikstatus/window/rovik_status_form.h"
#include "live/live_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Trovik_status_form> g_status;

class status_reports final : public live_status_windows {
 public:
  void rovik_status(int32_t address, double time, uint8_t status_byte) override {
    if (g_status) g_status->add_status(address, time, status_byte);
  }
};

class status_follows_selection final : public diagnostics_pass_on {
 public:
  using diagnostics_pass_on::diagnostics_pass_on;
  void rovik_status_follow(const trobot_vodudoduz_parameters& device) override {
    if (g_status && g_status->isVisible()) g_status->open_for_device(device.radio_address);
    next_.rovik_status_follow(device);
  }
};

}  // namespace

void open_rovik_status_window(int32_t address) {
  if (g_status) g_status->open_for_device(address);
}

void wire_diag_rovikstatus() {
  static status_reports reports;
  live_links().status_windows = &reports;
  static status_follows_selection follow(*device_links().diagnostics);
  device_links().diagnostics = &follow;
  register_window("Trovik_status_form", [](QWidget* main) -> QWidget* {
    g_status = new Trovik_status_form(main);
    return g_status;
  });
}

}  // namespace vz
