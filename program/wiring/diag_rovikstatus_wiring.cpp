// The mobile beacon status log: made at start-up, fed every location-quality record while
// it shows, opened from the map's device popup and following the device list's selection
// of a mobile beacon while it shows. The mobile beacon log view: made at start-up, filled
// by the log player from the extended engine lines of the log it loads for playing.
#include <QPointer>
#include <QWidget>

#include "app/shell/window_registry.h"
#include "devices/links/device_events.h"
#include "devices/records/device_record.h"
#include "diagnostics/links/live_status_windows_on_status_window.h"
#include "diagnostics/links/playback_log_view_on_log_view_window.h"
#include "diagnostics/rovikstatus/window/rovik_log_view_form.h"
#include "diagnostics/rovikstatus/window/rovik_status_form.h"
#include "live/live_links.h"
#include "live/playback/playback_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Trovik_status_form> g_status;
QPointer<Trovik_log_view_form> g_log_view;

}  // namespace

void open_rovik_log_view_window() {
  if (g_log_view) g_log_view->open_window();
}

void open_rovik_status_window(int32_t address) {
  if (g_status) g_status->open_for_device(address);
}

void wire_diag_rovikstatus() {
  static live_status_windows_on_status_window reports([]() -> Trovik_status_form* { return g_status; });
  live_links().status_windows = &reports;
  device_events().mobile_beacon_selected.add("mobile beacon status window",
                                             [](const trobot_vodudoduz_parameters& device) {
                                               if (g_status) g_status->follow_device(device.radio_address);
                                             });
  register_window("Trovik_status_form", [](QWidget* main) -> QWidget* {
    g_status = new Trovik_status_form(main);
    return g_status;
  });
  static playback_log_view_on_log_view_window lines([]() -> Trovik_log_view_form* { return g_log_view; });
  playback_links().log_view = &lines;
  register_window("Trovik_log_view_form", [](QWidget* main) -> QWidget* {
    g_log_view = new Trovik_log_view_form(main);
    return g_log_view;
  });
}

}  // namespace vz
