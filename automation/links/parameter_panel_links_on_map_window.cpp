/*
 * Forwards two panel actions: the clear is dropped while the getter gives no map window, the time
 * sync runs regardless.
 */
#include "automation/links/parameter_panel_links_on_map_window.h"

#include "automation/commands/time_sync.h"
#include "map/window/map_window.h"

namespace vz {

void parameter_panel_links_on_map_window::clear_map_silent() {
  if (Tvodudoduz_graph_form* form = form_()) form->clear_map(true);
}

void parameter_panel_links_on_map_window::manual_modem_time_sync() { time_sync_button(); }

}  // namespace vz
