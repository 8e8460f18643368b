// The radio test emission and spectrum scan windows: their device list side, the build
// edition and the parameter panel's Default, their places in the window order and their
// main-menu items; device 0's state-data answers and the scan commands' answers reach
// the scan window as device events it listens to.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "devices/links/device_events.h"
#include "diagnostics/links/radio_program_on_build_profile.h"
#include "diagnostics/radio/device_list_radio.h"
#include "diagnostics/radio/radio_links.h"
#include "diagnostics/radio/window/radio_scan_follows_devices.h"
#include "diagnostics/radio/window/radio_scan_form.h"
#include "diagnostics/radio/window/radio_test_form.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tradio_test_form> g_test_window;
QPointer<Tradio_scan_form> g_scan_window;

}  // namespace

void wire_diag_radio() {
  static device_list_radio devices;
  static radio_program_on_build_profile program(&panel_default_action);
  radio_links().devices = &devices;
  radio_links().program = &program;
  static radio_scan_follows_devices diagnostics([] { return g_scan_window.data(); });
  diagnostics.listen(device_events());

  register_window("Tradio_test_form", [](QWidget* main) -> QWidget* {
    g_test_window = new Tradio_test_form(*radio_links().devices, main);
    return g_test_window;
  });
  register_window("Tradio_scan_form", [](QWidget* main) -> QWidget* {
    g_scan_window = new Tradio_scan_form(*radio_links().devices, main);
    return g_scan_window;
  });
  window_links().open_window["menu_radio_test_item"] = [] {
    if (g_test_window) g_test_window->open_window();
  };
  window_links().open_window["menu_radio_freq_scan_item"] = [] {
    if (g_scan_window) g_scan_window->open_window();
  };
}

}  // namespace vz
