// The map-build assistant's model in the program: made at wiring, it reads the device list,
// takes the stream's raw distances and fusion records from the live data, and once the map
// exists it steers the map view's focus and shows its progress tree in the map window. The
// assistant window's own handlers (samples, orientation, restarts, the build's end) stand
// in until that window is part of the program.

#include "devices/records/robots_list.h"
#include "live/live_links.h"
#include "map/assistant/abm_assistant.h"
#include "map/assistant/abm_map_view_on_map_view.h"
#include "map/assistant/window/abm_progress_tree_view.h"
#include "map/links/abm_devices_on_device_list.h"
#include "map/links/live_assistant_on_map_build.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "program/wiring/wiring.h"

namespace vz {

void wire_assistant() {
  tabm_assistant& a = make_abm_assistant();
  static abm_devices_on_device_list devices(&robots_list);
  a.links.devices = &devices;
  static live_assistant_on_map_build feeds;
  live_links().assistant = &feeds;
  register_link_slot(a.links.window);
}

void plug_assistant_map_window(trobot_map_view& view, Tvodudoduz_graph_form& form) {
  tabm_assistant& a = make_abm_assistant();
  static abm_map_view_on_map_view* map_view = nullptr;
  if (!map_view) map_view = new abm_map_view_on_map_view(view);
  a.links.map_view = map_view;
  if (abm_progress_tree_view* tree = form.progress_tree()) a.links.progress_view = tree;
  plug_abm_window_map(view, form);
}

}  // namespace vz
