// The map view's editors and small items in one place: the service-zone and limiting-zone
// editors, the waypoint editor and the robot's dead-reckoned program, the axis set-up, the
// obstacles, the diagnostic labels and the track curves. The map view makes them with its fixed items and puts them in its draw list;
// the map window hands them the presses, moves and releases they need.
#pragma once

#include <memory>

#include "map/editors/limiting_zones.h"
#include "map/editors/move_points.h"
#include "map/editors/service_zones.h"
#include "map/layers/setup_items.h"
#include "map/layers/track_curves.h"

namespace vz {

class trobot_map_view;
class tdrawitems_list;

// What the editors need of the areas around the map; each holds its stand-in until the
// wiring plugs the real one.
struct map_editor_links {
  zone_edit_links* zones = &shared_stand_in<zone_edit_links_stand_in>();
  service_zone_model* service_zones = &shared_stand_in<service_zone_model_stand_in>();
  limiting_zone_model* limiting_zones = &shared_stand_in<limiting_zone_model_stand_in>();
  waypoint_route_links* route = &shared_stand_in<waypoint_route_links_stand_in>();
  odometry_preview_links* odometry = &shared_stand_in<odometry_preview_links_stand_in>();
  axis_setup_source* axes = &shared_stand_in<axis_setup_source_stand_in>();
  obstacles_window* obstacles = &shared_stand_in<obstacles_window_stand_in>();
  track_curve_source* curves = &shared_stand_in<track_curve_source_stand_in>();
};

// The links the next editors are made with; the wiring sets them before the map view makes
// its items.
map_editor_links& editor_links();

class map_editors {
 public:
  // Made once; the items go into the list in draw order.
  map_editors(trobot_map_view& view, tdrawitems_list& items, const map_editor_links& links = editor_links());

  // A press at a panel pixel (button code 0 left, 1 right, 2 middle) offered to the service
  // zones and then the limiting zones; answers whether one of them took it.
  bool zone_press(int x, int y, int button);
  // A move with a picked-up vertex or waypoint drags it.
  void mouse_move(int x, int y);
  // The release puts a picked-up vertex or waypoint down.
  void mouse_up(int x, int y);
  // A vertex or a waypoint is picked up: a press then does not pan the map.
  bool anything_picked_up() const;

  std::unique_ptr<tdrawitem_submaps_service_area_points> service_zones;
  std::unique_ptr<tdrawitem_limiting_zones_points> limiting_zones;
  std::unique_ptr<tdrawitem_move_points> waypoints;
  std::unique_ptr<tdrawitem_move_points_odo> odometry_preview;
  std::unique_ptr<tdrawitem_axis_setup> axis_setup;
  std::unique_ptr<tdrawitem_obstacles_round> obstacles;
  std::unique_ptr<tdrawitem_dbg_draw> labels;
  std::unique_ptr<tdrawitem_us_curves> curves;

 private:
  tvector_3d world_of(int x, int y) const;
  trobot_map_view& view_;
  map_editor_links links_;
};

}  // namespace vz
