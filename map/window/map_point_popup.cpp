/*
 * Builds the menu for a right-pressed zone vertex or route waypoint and runs the chosen item on
 * the editor behind it. The context holds plain pointers and an index, so the editor has to
 * outlive it, and a waypoint is looked up again at each use because the route may have changed
 * while the menu was open. Route changes end with show_program(0).
 */
#include "map/window/map_point_popup.h"

#include <cmath>
#include <limits>

#include "base/strings/string_table.h"
#include "map/editors/move_points.h"
#include "map/editors/polygon_points.h"

namespace vz {

point_popup_context vertex_popup(tdrawitem_polygon_points& zone, int index) { return {1, &zone, nullptr, index}; }

point_popup_context waypoint_popup(tdrawitem_move_points& route, int index) { return {2, nullptr, &route, index}; }

// The checks at the top also guard the code below: in mode 2 the waypoint is known to exist when
// its directed mark is read.
std::vector<point_popup_entry> point_popup_entries(const point_popup_context& c) {
  std::vector<point_popup_entry> out;
  if (c.mode == 1 && !c.zone) return out;
  if (c.mode == 2 && (!c.route || !c.route->point_at(c.index))) return out;
  if (c.mode != 1 && c.mode != 2) return out;
  out.push_back({point_popup_item::clear_point, ml_string(s_sdbf_menu_clear_point)});
  out.push_back({point_popup_item::clear_all_points, ml_string(s_sdbf_menu_clear_all_points)});
  if (c.mode == 2) {
    out.push_back({point_popup_item::directed_waypoint, "Waypoint with direction", true,
                   c.route->point_at(c.index)->directed != 0});
    out.push_back({point_popup_item::waypoint_coordinates, "Set wayppint coordinates"});
    out.push_back({point_popup_item::save_path, "Save path"});
  }
  return out;
}

bool point_popup_run(const point_popup_context& c, point_popup_item item) {
  if (c.mode == 1 && c.zone) {
    switch (item) {
      case point_popup_item::clear_point: c.zone->delete_vertex(c.index); return true;
      case point_popup_item::clear_all_points: c.zone->clear(); return true;
      case point_popup_item::directed_waypoint:
      case point_popup_item::waypoint_coordinates:
      case point_popup_item::save_path: return false;
    }
    return false;
  }
  if (c.mode != 2 || !c.route) return false;
  // From here a case that breaks has changed the route and goes on to show_program; a case that
  // returns has not.
  tdrawitem_move_points& route = *c.route;
  switch (item) {
    case point_popup_item::save_path:
      // Saving changes nothing on the map.
      route.links().save_path();
      return false;
    case point_popup_item::waypoint_coordinates: return false;
    case point_popup_item::clear_point:
      // The index names the point the menu was opened on; a route changed since then by
      // fewer points leaves nothing to clear.
      if (!route.point_at(c.index)) return false;
      route.delete_point(c.index);
      break;
    case point_popup_item::clear_all_points: route.clear_points(true); break;
    case point_popup_item::directed_waypoint: {
      tmove_program_item* w = route.point_at(c.index);
      if (!w) return false;
      // Any non-zero mark counts as directed and becomes 0, so the menu's tick and this switch
      // agree.
      w->directed = w->directed ? 0 : 1;
      break;
    }
  }
  route.links().show_program(0);
  return true;
}

tmove_program_item* point_popup_waypoint(const point_popup_context& c) {
  return c.mode == 2 && c.route ? c.route->point_at(c.index) : nullptr;
}

bool point_popup_set_coordinates(const point_popup_context& c, double x, double y, double z) {
  tmove_program_item* w = point_popup_waypoint(c);
  if (!w) return false;
  // Centimetres are kept as 32-bit integers: a value beyond them would wrap.
  constexpr double kLimit = double(std::numeric_limits<int32_t>::max()) / 100;
  // All three values are tested before the first is stored, so a bad z cannot leave a half-moved
  // waypoint. NaN needs the isfinite test, as it compares false with the limit. The limit is
  // 21474836.47 m either way.
  for (double v : {x, y, z})
    if (!std::isfinite(v) || std::fabs(v) > kLimit) return false;
  // Metres become whole centimetres, rounded to the nearest: 1.234 is stored as 123.
  w->x = int32_t(std::lround(x * 100));
  w->y = int32_t(std::lround(y * 100));
  w->z = int32_t(std::lround(z * 100));
  c.route->links().show_program(0);
  return true;
}

}  // namespace vz
