/*
 * Passes the current interface mode to the map window at each refresh, and does nothing while
 * there is no window.
 */
#include "map/links/mode_dependent_on_map_window.h"

#include "base/state/global_state.h"
#include "map/window/map_window.h"

namespace vz {

void mode_dependent_on_map_window::refresh_for_mode() {
  if (Tvodudoduz_graph_form* f = form_()) f->show_admin_controls(get_interface_mode());
}

}  // namespace vz
