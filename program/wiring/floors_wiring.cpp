// The floors' links to the map view and the map window.

#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"
#include "map/links/floor_plan_links_on_map_window.h"
#include "map/links/floors_modem_on_device0.h"
#include "map/window/map_window_links.h"

namespace vz {

void plug_floors_window_links(map_window_links& links) {
  // The robots_list function is passed, not its result. The object is built once, and later calls
  // plug the same one.
  static map_floor_plans_on_floors_and_device_list plans(floors_list(), &robots_list);
  links.floors = &plans;
}

void plug_floors_view_links(map_view_links& links) {
  static map_floors_on_floors_list view_floors(floors_list());
  links.floors = &view_floors;
}

void plug_floors_map(trobot_map_view& view, Tvodudoduz_graph_form& form) {
  // The host is built from the view and form of the first call; a later call with another pair
  // would still plug that first host.
  static floor_plan_host_on_map_window host(&robots_list, view, form, main_submaps());
  floors_list().set_host(&host);
}

}  // namespace vz
