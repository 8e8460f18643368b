// The radio registers, beacons list and parameter mismatch windows: made at start-up in
// their window order places; every radio register block read reaches the register window,
// the device check and the selection reach the mismatch
// window, the Tools menu opens the beacons list.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "devices/links/device_events.h"
#include "devices/records/robots_list.h"
#include "diagnostics/links/beacons_list_devices_on_device_list.h"
#include "diagnostics/radioregs/radioregs_links.h"
#include "diagnostics/radioregs/window/beacons_list_form.h"
#include "diagnostics/radioregs/window/dev_err_form.h"
#include "diagnostics/radioregs/window/radio_regs_form.h"
#include "diagnostics/radioregs/window/radioregs_for_program.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tradio_regs_form> g_regs_window;
QPointer<Tbeacons_list_form> g_list_window;
QPointer<Tdev_err_form> g_mismatch_window;

register_window_view& register_view() {
  static register_window_view view([] { return g_regs_window.data(); });
  return view;
}

mismatch_window_view& mismatch_view_of_window() {
  static mismatch_window_view view([] { return g_mismatch_window.data(); });
  return view;
}

}  // namespace

void show_radio_regs_window(bool shown) { register_view().show_window(shown); }

void show_parameter_mismatch(int32_t address) { mismatch_view_of_window().show_for_device(address); }

void wire_diag_radioregs() {
  static beacons_list_devices_on_device_list devices;
  static register_view_follows_reads registers;
  registers.listen(device_events());
  static mismatch_follows_selection diagnostics;
  diagnostics.listen(device_events());
  registers.view = &register_view();
  diagnostics.view = &mismatch_view_of_window();
  mismatch_window_link() = &mismatch_view_of_window();

  register_window("Tradio_regs_form", [](QWidget* main) -> QWidget* {
    g_regs_window = new Tradio_regs_form(main);
    return g_regs_window;
  });
  register_window("Tbeacons_list_form", [](QWidget* main) -> QWidget* {
    g_list_window = new Tbeacons_list_form(devices, main);
    return g_list_window;
  });
  register_window("Tdev_err_form", [](QWidget* main) -> QWidget* {
    g_mismatch_window = new Tdev_err_form(main);
    return g_mismatch_window;
  });
  window_links().open_window["beacons_list_item"] = [] {
    if (g_list_window) g_list_window->open_window();
  };
}

}  // namespace vz
