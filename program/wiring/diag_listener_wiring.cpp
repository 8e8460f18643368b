// The ultrasound listener window: registered in the creation order, opened from the Tools
// menu, listening to the polling beats of the selected device, which ask for its dumps, and
// one of the windows that take block answers, so that the dumps come back to it.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "devices/blocks/debug_block.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "diagnostics/links/listener_devices_on_device_list.h"
#include "diagnostics/listener/listener_links.h"
#include "diagnostics/listener/window/listener_device_hooks.h"
#include "diagnostics/listener/window/usound_rx_listener_form.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tusound_rx_listener_form> g_listener_window;

}  // namespace

void wire_diag_listener() {
  static listener_devices_on_device_list devices;
  listener_links().devices = &devices;
  static listener_follows_devices diagnostics;
  diagnostics.listen(device_events());
  static listener_block_windows answers;
  block_window_listeners().add("ultrasound listener", answers);
  register_window("Tusound_rx_listener_form", [](QWidget* main) -> QWidget* {
    g_listener_window = new Tusound_rx_listener_form(main);
    diagnostics.set_window(g_listener_window);
    answers.set_window(g_listener_window);
    return g_listener_window;
  });
  window_links().open_window["menu_usound_listener_item"] = [] {
    if (g_listener_window) g_listener_window->open_window();
  };
}

}  // namespace vz
