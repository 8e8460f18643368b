// The power monitor: the devices a run takes (the radio statistics' choice), and the state
// answers' supply voltages reaching it whether its window shows or not.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "diagnostics/links/power_monitor_links_on_device_list.h"
#include "diagnostics/links/radio_stat_devices_on_device_list.h"
#include "diagnostics/powermon/powermon_links.h"
#include "diagnostics/powermon/window/power_monitor_form.h"
#include "diagnostics/powermon/window/power_monitor_samples.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tpower_monitor_form> g_window;

}  // namespace

void wire_diag_powermon() {
  static power_monitor_links_on_device_list devices;
  static power_monitor_samples samples([] { return g_window.data(); });
  samples.listen(device_events());
  register_window("Tpower_monitor_form", [](QWidget* main) -> QWidget* {
    g_window = new Tpower_monitor_form(devices, main);
    return g_window;
  });
  window_links().open_window["power_monitor_item"] = [] {
    if (g_window) g_window->open_window();
  };
}

}  // namespace vz
