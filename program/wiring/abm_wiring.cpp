// The map-build assistant's window in the program: made at start-up in its place of the
// window order, opened from the Tools menu's item and, in the automatic-map-build edition,
// by itself once the program runs. Its map side is plugged when the map window exists.
#include "app/shell/main_window_links.h"
#include "base/state/build_profile.h"
#include "map/assistant/window/form/abm_window_in_program.h"
#include "program/wiring/wiring.h"

namespace vz {

void wire_abm_window() {
  register_abm_window();
  window_links().open_window["map_simulator_item"] = &open_abm_window;
  schedule_abm_window_open(current_profile());
}

void plug_abm_window_map(trobot_map_view& view, Tvodudoduz_graph_form& form) { set_abm_window_map(view, form); }

void assistant_reactivate_current_cluster() { abm_window_reactivate_current_cluster(); }

void assistant_drop_beacon(int32_t address) { abm_window_drop_beacon(address); }

}  // namespace vz
