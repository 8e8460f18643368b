/*
 * Creates the map's editors and small items and passes mouse input on to them. A panel pixel is
 * first turned into a map point; a press then goes to the zone editors, while moves and releases
 * go to whichever editor holds a vertex or waypoint. The pick-up state lives in the editors
 * themselves, as an index of 0 or more, and is read afresh at each event.
 */
#include "map/editors/map_editors.h"

#include "map/view/map_view.h"

namespace vz {

map_editor_links& editor_links() {
  static map_editor_links links;
  return links;
}

map_editors::map_editors(trobot_map_view& view, tdrawitems_list& items, const map_editor_links& links)
    : view_(view), links_(links) {
  const taffine_transform_map_view& t = view.transform();
  curves = std::make_unique<tdrawitem_us_curves>(&view, *view.main_robot, *links.curves);
  service_zones = std::make_unique<tdrawitem_submaps_service_area_points>(&view, t, *links.zones, *links.service_zones);
  limiting_zones = std::make_unique<tdrawitem_limiting_zones_points>(&view, t, *links.zones, *links.limiting_zones);
  waypoints = std::make_unique<tdrawitem_move_points>(&view, t, *links.route);
  odometry_preview = std::make_unique<tdrawitem_move_points_odo>(&view, *links.odometry);
  axis_setup = std::make_unique<tdrawitem_axis_setup>(&view, *links.axes);
  obstacles = std::make_unique<tdrawitem_obstacles_round>(&view, *links.obstacles);
  labels = std::make_unique<tdrawitem_dbg_draw>(&view);
  for (tdrawitem* item :
       std::initializer_list<tdrawitem*>{curves.get(), service_zones.get(), limiting_zones.get(), waypoints.get(),
                                         odometry_preview.get(), axis_setup.get(), obstacles.get(), labels.get()})
    items.add(item);
}

tvector_3d map_editors::world_of(int x, int y) const {
  return view_.transform().back_point({double(x), double(y), 0});
}

bool map_editors::zone_press(int x, int y, int button) {
  const tvector_3d p = world_of(x, y);
  // A press that the service zones take never reaches the limiting zones.
  return service_zones->mouse_click(p, button) || limiting_zones->mouse_click(p, button);
}

void map_editors::mouse_move(int x, int y) {
  const tvector_3d p = world_of(x, y);
  if (waypoints->dragged_index >= 0) waypoints->drag_selected(p);
  if (service_zones->selected_vertex >= 0) service_zones->move_selected_to_world(p);
  if (limiting_zones->selected_vertex >= 0) limiting_zones->move_selected_to_world(p);
}

void map_editors::mouse_up(int x, int y) {
  const tvector_3d p = world_of(x, y);
  if (waypoints->dragged_index >= 0) {
    // The last drag needs dragged_index, so it comes before the reset.
    waypoints->drag_selected(p);
    waypoints->dragged_index = -1;
  }
  // The submap parameters are written only when end_vertex_drag answers true.
  if (service_zones->end_vertex_drag(p)) links_.service_zones->write_submap_params();
  limiting_zones->end_vertex_drag(p);
}

bool map_editors::anything_picked_up() const {
  return waypoints->dragged_index >= 0 || service_zones->selected_vertex >= 0 || limiting_zones->selected_vertex >= 0;
}

}  // namespace vz
