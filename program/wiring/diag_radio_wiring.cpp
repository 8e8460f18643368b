// The radio test emission and spectrum scan windows: their device list side, the build
// edition and the parameter panel's Default, their places in the window order and their
// main-menu items; device 0's state-data answers and the scan commands' answers reach
// the scan window through the device code's diagnostics link.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/state/build_profile.h"
#include "devices/links/device_links.h"
#include "diagnostics/radio/device_list_radio.h"
#include "diagnostics/radio/radio_links.h"
#include "diagnostics/radio/window/radio_scan_form.h"
#include "diagnostics/radio/window/radio_test_form.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class program_for_radio final : public radio_program {
 public:
  bool radio_test_build() override {
    return dynamic_cast<const tvodudoduz_profile_radio_test*>(&current_profile()) != nullptr;
  }
  bool default_settings(trobot_vodudoduz_parameters& device) override { return panel_default_action(device); }
};

QPointer<Tradio_test_form> g_test_window;
QPointer<Tradio_scan_form> g_scan_window;

// Takes the scan's share of the diagnostics link and hands everything on to the link
// that was plugged before, so the other diagnostic windows keep theirs.
class diagnostics_with_radio_scan final : public diagnostics_pass_on {
 public:
  using diagnostics_pass_on::diagnostics_pass_on;
  void radio_scan_started(bool ok) override {
    if (g_scan_window) {
      if (ok) {
        g_scan_window->scan_acknowledged();
      } else {
        g_scan_window->advance_scan_point();
      }
    }
    next_.radio_scan_started(ok);
  }
  void radio_scan_sample(int32_t rssi_dbm) override {
    if (g_scan_window && g_scan_window->isVisible()) g_scan_window->scan_sample(rssi_dbm);
    next_.radio_scan_sample(rssi_dbm);
  }
};

}  // namespace

void wire_diag_radio() {
  static device_list_radio devices;
  static program_for_radio program;
  radio_links().devices = &devices;
  radio_links().program = &program;
  device_link_set& links = device_links();
  static diagnostics_with_radio_scan diagnostics(*links.diagnostics);
  links.diagnostics = &diagnostics;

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
