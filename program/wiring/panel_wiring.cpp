// The parameter panel: made with the main window's windows and docked at its right edge,
// bound to the device list once the device model has started, shown and hidden through
// the program's panel switch, and told of the interface mode.
#include "app/panel/panel_host.h"
#include "app/shell/main_window_links.h"
#include "app/shell/startup.h"
#include "base/util/switches.h"
#include "devices/records/robots_list.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

parameter_panel_host& host() {
  static parameter_panel_host panel(&robots_list);
  return panel;
}

}  // namespace

bool panel_default_action(trobot_vodudoduz_parameters& device) { return host().default_action(device); }

void wire_parameter_panel() {
  start_links().panels = &host();
  window_links().panels = &host();
  switches_links().panels = &host();
  set_parameter_panel_hook([](bool visible) { host().set_visible(visible); });
}

}  // namespace vz
