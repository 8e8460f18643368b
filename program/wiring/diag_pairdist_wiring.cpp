// The beacon-pair distance window: the device list's units and the distance factors it
// takes, the polling beats it listens to, and the block answers it takes (the receive
// dumps).
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "diagnostics/links/pairdist_devices_on_device_list.h"
#include "diagnostics/pairdist/window/large_distance_form.h"
#include "diagnostics/pairdist/window/pairdist_device_hooks.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tlarge_distance_form> g_window;
pairdist_follows_devices* g_turns = nullptr;
pairdist_block_windows* g_dumps = nullptr;

}  // namespace

void wire_diag_pairdist() {
  static pairdist_devices_on_device_list devices;
  static pairdist_follows_devices turns;
  turns.listen(device_events());
  g_turns = &turns;
  static pairdist_block_windows dumps;
  block_window_listeners().add("beacon-pair distance window", dumps);
  g_dumps = &dumps;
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
