/*
 * Turns mouse presses into polygon edits and works out where a new vertex enters the outline.
 * polygon_click hit-tests first, then branches on the button, on what the subclass allows and on
 * selected_vertex, which carries the picked-up vertex from one press to the next. Changes go out
 * through the virtual hooks, so a subclass chooses the model polygon and can call back into
 * move_vertex, which needs selected_vertex still set. edit_blocked is asked before a hook runs.
 */
#include "map/editors/polygon_points.h"

#include <cmath>
#include <limits>

#include "map/editors/map_edit_mode.h"
#include "map/engine/repaint_request.h"
#include "map/engine/view_plane_ops.h"

namespace vz {

namespace {

// A squared length, so the shortest edge that enters the foot test is 0.01 plane units long; this
// keeps the division by len2 away from zero.
constexpr double kMinEdgeSquared = 0.0001;
constexpr int kNoticeSeconds = 2;
constexpr int kNoticeSize = 12;
constexpr int kMessageSeconds = 5;

double distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

}  // namespace

int insert_vertex(double x, double y, tvector_3d_array& polygon) {
  const size_t n = polygon.size();
  tvector_3d point{x, y, 0};
  if (n < 3) {
    polygon.push_back(point);
    return int(n);
  }
  auto next = [n](size_t i) { return (i + 1) % n; };
  // The edge whose perpendicular foot lies on it and is nearest to the point.
  int chosen = -1;
  // This stays infinite whenever the first pass chooses nothing, so the second pass can compare
  // its sums against it without a reset.
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < n; ++i) {
    const tvector_3d& a = polygon[i];
    const tvector_3d& b = polygon[next(i)];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 < kMinEdgeSquared) continue;
    const double t = ((x - a.x) * dx + (y - a.y) * dy) / len2;
    const double fx = a.x + t * dx, fy = a.y + t * dy;
    const double len = std::sqrt(len2);
    // The foot is on the edge's line, so it lies between the ends exactly when neither end is
    // farther from it than the edge is long. For a = (0,0), b = (4,0) and the point (5,1), t is
    // 1.25 and the foot (5,0) is 5 from a, so the edge is passed over.
    if (distance(fx, fy, a.x, a.y) > len || distance(fx, fy, b.x, b.y) > len) continue;
    const double d = distance(x, y, fx, fy);
    if (d < best) {
      best = d;
      chosen = int(i);
    }
  }
  if (chosen < 0) {
    // The edge whose two new edges cross none of the others, nearest by the sum of distances.
    for (size_t i = 0; i < n; ++i) {
      const tvector_3d& a = polygon[i];
      const tvector_3d& b = polygon[next(i)];
      bool crosses = false;
      // In a triangle both other edges are neighbours, so nothing is tested and the smallest sum
      // decides.
      for (size_t j = 0; j < n && !crosses; ++j) {
        // The neighbouring edges meet the new ones at a shared vertex, which is no crossing.
        if (j == i || next(j) == i || j == next(i)) continue;
        const tvector_3d& c = polygon[j];
        const tvector_3d& d = polygon[next(j)];
        crosses = segments_intersect(point, a, c, d) || segments_intersect(point, b, c, d);
      }
      if (crosses) continue;
      const double sum = distance(x, y, a.x, a.y) + distance(x, y, b.x, b.y);
      if (sum < best) {
        best = sum;
        chosen = int(i);
      }
    }
  }
  if (chosen < 0) chosen = int(n) - 1;
  // For the closing edge chosen + 1 equals n, which inserts at the end: with 4 vertices and chosen
  // 3 the new index is 4.
  polygon.insert(polygon.begin() + chosen + 1, point);
  return chosen + 1;
}

tdrawitem_polygon_points::tdrawitem_polygon_points(trobot_map_view* owner, const taffine_transform_map_view& view,
                                                   zone_edit_links& links)
    : tdrawitem_map_object(owner, {}, 0), view_(view), links_(links) {}

bool tdrawitem_polygon_points::end_vertex_drag(const tvector_3d& world) {
  if (selected_vertex < 0) return false;
  // The move reads selected_vertex, so the deselection has to come after it.
  move_selected_to_world(world);
  selected_vertex = -1;
  return true;
}

int tdrawitem_polygon_points::hit_vertex(double x, double y, const tvector_3d_array& polygon) const {
  for (size_t i = 0; i < polygon.size(); ++i)
    if (near_in_world(view_, polygon[i].x, polygon[i].y, x, y)) return int(i);
  return -1;
}

bool tdrawitem_polygon_points::polygon_click(double x, double y, tvector_3d_array& polygon, int button, bool force) {
  const int hit = hit_vertex(x, y, polygon);
  if (button == kZoneButtonRight) {
    // edit_blocked comes last because it shows notices: a press that would do nothing anyway must
    // not raise one.
    if (!popup_allowed() || hit < 0 || edit_blocked(force)) return false;
    links_.open_vertex_popup(*this, hit);
    return true;
  }
  // Tested before the pick-up below, which starts from the same press on a vertex and would
  // otherwise win.
  if (delete_allowed() && hit >= 0) {
    if (edit_blocked(force)) return false;
    delete_vertex(hit);
    return true;
  }
  if (selected_vertex < 0) {
    if (hit < 0) {
      if (!add_allowed() || edit_blocked(force)) return false;
      if (snap_allowed()) snap_pair_to_grid(x, y, grid_step(view_.scale()));
      add_vertex(x, y);
      return true;
    }
    if (edit_blocked(force)) return false;
    selected_vertex = hit;
    return true;
  }
  if (!edit_blocked(force)) {
    move_selected_to(x, y);
    selected_vertex = -1;
  }
  return false;
}

bool tdrawitem_polygon_points::edit_blocked(bool force) {
  if (!force && links_.map_frozen()) {
    links_.show_notice("Map is frozen", kNoticeSeconds, kRefusalColour, kNoticeSize);
    const bool limiting = map_edit_mode_is(kEditLimitingZones), service = map_edit_mode_is(kEditServiceZone);
    if (limiting) {
      links_.post_message(kSlotSubmapZoneHint, "To setup submap service zone select the submap button",
                          kMessageSeconds, kRefusalColour);
      links_.post_message(kSlotGeofencingFrozen, "Map is frozen - can't setup geofencing zone. Unfreeze the map",
                          kMessageSeconds, kRefusalColour);
    } else if (service) {
      links_.post_message(kSlotSubmapZoneHint, "To setup geofencing zone select the modem button", kMessageSeconds,
                          kRefusalColour);
      links_.post_message(kSlotGeofencingFrozen, "Map is frozen - can't setup submap service zone. Unfreeze the map",
                          kMessageSeconds, kRefusalColour);
    }
    if ((limiting || service) && links_.active_robot_exists())
      links_.post_message(kSlotWaypointsHint, "To setup robot waypoints select robot control panel", kMessageSeconds,
                          kRefusalColour);
    return true;
  }
  if (links_.zones_frozen()) {
    links_.show_notice("Zones are frozen", kNoticeSeconds, kRefusalColour, kNoticeSize);
    return true;
  }
  return false;
}

void tdrawitem_polygon_points::move_vertex(double x, double y, tvector_3d_array& polygon) {
  // The index can outlive its vertex, since a polygon may shrink while one is picked up.
  if (polygon.empty() || selected_vertex < 0 || size_t(selected_vertex) >= polygon.size()) return;
  if (snap_allowed()) snap_pair_to_grid(x, y, grid_step(view_.scale()));
  tvector_3d& picked = polygon[size_t(selected_vertex)];
  if (links_.ctrl_pressed()) {
    // The offset is fixed before the loop, because the loop moves picked as well. With picked at
    // (1,1) and the target (3,2) the offset is (2,1), and a vertex at (5,5) goes to (7,6).
    const double dx = x - picked.x, dy = y - picked.y;
    for (tvector_3d& v : polygon) {
      v.x += dx;
      v.y += dy;
    }
    links_.release_ctrl_emulation();
  } else {
    picked.x = x;
    picked.y = y;
  }
  request_map_repaint();
}

}  // namespace vz
