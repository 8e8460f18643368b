// The ultrasound self-test window: registered in the creation order, opened from the Tools
// menu, fed with the device list's selection, listening to the device events so that the
// self-receive requests read its choices and it follows the selected unit, and one of the
// windows that take block answers, so that the dumps come back to it.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/state/stand_ins.h"
#include "devices/blocks/debug_block.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "diagnostics/links/selftest_devices_on_device_list.h"
#include "diagnostics/selftest/selftest_window_links.h"
#include "diagnostics/selftest/window/selftest_device_hooks.h"
#include "diagnostics/selftest/window/selftest_window.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tusound_rxself_form> g_selftest_window;

}  // namespace

void wire_diag_selftest() {
  static selftest_devices_on_device_list selection;
  selftest_window_links().devices = &selection;
  register_link_slot(selftest_window_links().bench);
  static selftest_follows_devices diagnostics(nullptr);
  diagnostics.listen(device_events());
  static selftest_block_windows answers(nullptr);
  block_window_listeners().add("self-test window", answers);
  register_window("Tusound_rxself_form", [](QWidget* main) -> QWidget* {
    g_selftest_window = new Tusound_rxself_form(main);
    diagnostics.set_window(g_selftest_window);
    answers.set_window(g_selftest_window);
    return g_selftest_window;
  });
  window_links().open_window["menu_usound_rxself_nchan_item"] = [] {
    if (g_selftest_window) g_selftest_window->open_window(0);
  };
}

bool selftest_window_visible() { return g_selftest_window && g_selftest_window->isVisible(); }

}  // namespace vz
