// The hints of what lies under the map window's cursor: the rate cell's update counter, a button of the submap row, the device item (its kind, address,
// supply voltage and radio level), a point of a submap's service zone, a point of a
// limiting zone, a waypoint of the robot's route. Each has a hint id of its own, so a move off it withdraws only its hint.
#include "base/state/build_profile.h"
#include "map/editors/map_editors.h"
#include "map/view/device_item.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

constexpr int kDeviceHintId = 71, kZonePointHintId = 72, kSubmapButtonHintId = 73, kUpdateCounterHintId = 74;

}  // namespace

// A hint already pending or shown with the same text is left to run its delay.
void Tvodudoduz_graph_form::point_hint(const std::string& text, int id) {
  if (text.empty())
    show_map_hint(false, "", id);
  else if (hint_.id() != id || hint_.text() != text)
    show_map_hint(true, text, id);
}

void Tvodudoduz_graph_form::map_point_hints(int x, int y) {
  point_hint(rate_cell_rect_.contains(x, y) ? "System update counter" : "", kUpdateCounterHintId);
  point_hint(links_.rows->bar_hint(x, y), kSubmapButtonHintId);
  std::string device;
  for (const auto& item : view_.device_items)
    if (item->drawn_in_frame && !item->position_hidden && item->hit_test(x, y)) {
      device = device_hover_hint(links_.devices->hint_facts(item->address()));
      break;
    }
  point_hint(device, kDeviceHintId);
  std::string point;
  if (view_.editors) {
    const int32_t submap = view_.editors->service_zones->service_zone_hint_at(x, y);
    point = submap >= 0 ? service_zone_point_hint(submap) : view_.editors->limiting_zones->zone_hint_at(x, y);
    // Only a drawn route tells of its waypoints.
    tdrawitem_move_points& route = *view_.editors->waypoints;
    if (point.empty() && route.links().robot_window_exists() && route.links().route_editable() &&
        route.waypoint_near(x, y) > 0)
      point = current_profile().waypoint_hint_text;
  }
  point_hint(point, kZonePointHintId);
}

}  // namespace vz
