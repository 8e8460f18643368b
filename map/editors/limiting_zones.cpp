/*
 * Lets the user edit zone polygons on the map and paints them over it. A press arrives in world
 * coordinates, is converted to the plane of each zone tried, and goes to the inherited polygon
 * handling, which works on that zone's point list. The zones live in the shared model, which also
 * holds the selection, and edits ask it to schedule an upload. Painting goes the other way, from
 * zone plane to world to screen. During a press, target_ holds the index of the zone being handled
 * and is -1 otherwise.
 */
#include "map/editors/limiting_zones.h"

#include <cmath>

#include "map/editors/map_edit_mode.h"
#include "map/engine/map_canvas.h"
#include "map/engine/view_plane_ops.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr color_t kZoneColour = 0x939505;
constexpr color_t kServiceColour = 0x008000;
constexpr color_t kLidarColour = 0x000080;
constexpr color_t kGreyColour = 0xB0B0B0;
constexpr color_t kKindNoticeColour = 0x1158B8;
constexpr int kSelectedLighten = 60;
constexpr double kOffsetPixels = 3;
constexpr int kServiceLineMode = 2;
constexpr int kLidarLineMode = 3;

}  // namespace

const char* limiting_zone_kind_name(int kind) {
  static constexpr const char* kNames[] = {"No service", "No driving", "Geofencing",     "Service",
                                           "Handover",   "Drawing",    "Track by lidars"};
  // The order of kNames must follow the numeric kinds. Kind 2 gives "Geofencing", while -1 or 7
  // falls outside the seven entries and gives an empty string, not a null pointer.
  return kind >= 0 && kind < int(std::size(kNames)) ? kNames[kind] : "";
}

tdrawitem_limiting_zones_points::tdrawitem_limiting_zones_points(trobot_map_view* owner,
                                                                 const taffine_transform_map_view& view,
                                                                 zone_edit_links& links, limiting_zone_model& model)
    : tdrawitem_polygon_points(owner, view, links), model_(model) {}

bool tdrawitem_limiting_zones_points::delete_allowed() {
  return map_edit_mode_is(kEditLimitingZones) && links_.shift_pressed();
}
bool tdrawitem_limiting_zones_points::popup_allowed() { return map_edit_mode_is(kEditLimitingZones); }
bool tdrawitem_limiting_zones_points::add_allowed() {
  return map_edit_mode_is(kEditLimitingZones) && links_.shift_pressed();
}

void tdrawitem_limiting_zones_points::move_selected_to(double x, double y) {
  limiting_zone* z = model_.zone(target());
  if (!z) return;
  move_vertex(x, y, z->polygon);
  model_.schedule_upload(target());
}

void tdrawitem_limiting_zones_points::move_selected_to_world(const tvector_3d& p) {
  if (!model_.zone(target())) return;
  // Vertices are stored in the zone's own plane, so a world point must be converted before
  // move_selected_to can use it.
  const tvector_3d q = model_.to_plane(target(), p);
  move_selected_to(q.x, q.y);
}

void tdrawitem_limiting_zones_points::add_vertex(double x, double y) {
  limiting_zone* z = model_.zone(target());
  if (!z) return;
  insert_vertex(x, y, z->polygon);
  model_.schedule_upload(target());
}

void tdrawitem_limiting_zones_points::delete_vertex(int index) {
  limiting_zone* z = model_.zone(target());
  if (!z || index < 0 || size_t(index) >= z->polygon.size()) return;
  z->polygon.erase(z->polygon.begin() + index);
  // A press uploads the zone it edited; the vertex menu deletes after its press is over.
  if (target_ < 0) model_.schedule_upload(target());
}

void tdrawitem_limiting_zones_points::clear() {
  limiting_zone* z = model_.zone(target());
  if (!z) return;
  z->polygon.clear();
  model_.schedule_upload(target());
}

// Offers a press to one zone and returns true if it was taken. A selected zone needs edit mode to
// be on already but no vertex under the cursor; an unselected one must be hit on a vertex, and
// that hit switches edit mode on.
bool tdrawitem_limiting_zones_points::try_zone(int index, const tvector_3d& world, int button, bool selected_flag) {
  limiting_zone* z = model_.zone(index);
  if (!z || !z->shown) return false;
  if (selected_flag && !map_edit_mode_is(kEditLimitingZones)) return false;
  const tvector_3d p = model_.to_plane(index, world);
  if (!selected_flag) {
    if (hit_vertex(p.x, p.y, z->polygon) < 0) return false;
    set_map_edit_mode(kEditLimitingZones);
  }
  // Set only around polygon_click and reset before any return, because delete_vertex reads a
  // negative target_ as "no press running" and then schedules the upload itself.
  target_ = index;
  const bool taken = polygon_click(p.x, p.y, z->polygon, button, z->kind == kZoneDrawing);
  target_ = -1;
  if (!taken) return false;
  if (!model_.zones_window_visible() && model_.submap_without_service_zone())
    links_.show_notice(std::string("This is ") + limiting_zone_kind_name(z->kind) +
                           ". zone. To setup service zone select the submap",
                       3, kKindNoticeColour, 12);
  model_.schedule_upload(index);
  return true;
}

// The selected zone gets the press first, then the zones in index order until one takes it and
// becomes selected. Only if none does can a shift press in edit mode, with nothing selected, start
// a new zone.
bool tdrawitem_limiting_zones_points::mouse_click(const tvector_3d& world, int button) {
  const int selected = model_.selected_index();
  int code = button;
  if (selected >= 0 && model_.zone(selected)) {
    if (try_zone(selected, world, code, true)) {
      if (owner()) owner()->pressed = false;
      return true;
    }
    // Only the first zone tried sees the real button; later ones get kZoneButtonLeft.
    code = kZoneButtonLeft;
  }
  for (int i = 0; i < model_.zone_count(); ++i) {
    if (try_zone(i, world, code, false)) {
      model_.select(i);
      return true;
    }
    code = kZoneButtonLeft;
  }
  if (map_edit_mode_is(kEditLimitingZones) && model_.selected_index() < 0 && links_.shift_pressed()) {
    const int added = model_.add_zone();
    // Passes the original button, since code may have been replaced above, and true for
    // selected_flag, so a zone without vertices is not rejected by the hit test.
    if (added >= 0) return try_zone(added, world, button, true);
  }
  return false;
}

// A double click on a vertex of the selected zone ends its selection; anywhere else, taken stays
// false.
void tdrawitem_limiting_zones_points::double_click(int x, int y, bool& taken) {
  taken = false;
  const int s = model_.selected_index();
  limiting_zone* z = model_.zone(s);
  if (!z) return;
  const tvector_3d p = model_.to_plane(s, view_.back_point({double(x), double(y), 0}));
  if (hit_vertex(p.x, p.y, z->polygon) < 0) return;
  model_.select(-1);
  taken = true;
}

std::string tdrawitem_limiting_zones_points::zone_hint_at(int x, int y) {
  for (int i = 0; i < model_.zone_count(); ++i) {
    const limiting_zone* z = model_.zone(i);
    if (!z || !z->shown) continue;
    for (const tvector_3d& v : z->polygon) {
      const tvector_3d s = view_.forward_point(model_.to_world(i, v));
      // The comparison is made in screen pixels, and the first match in index order wins. Ids are
      // shown from one, so id 0 reads "Zone 1".
      if (near_on_screen(s.x, s.y, x, y))
        return std::string(limiting_zone_kind_name(z->kind)) + " zone (" + "Zone " + std::to_string(z->id + 1) + ")" +
               " point";
    }
  }
  return {};
}

void tdrawitem_limiting_zones_points::draw(map_canvas& canvas, int draw_mode) {
  if (draw_mode != 0 || !model_.drawing_allowed()) return;
  for (int i = 0; i < model_.zone_count(); ++i) {
    const limiting_zone* z = model_.zone(i);
    if (z && z->shown) draw_zone(canvas, i);
  }
}

void tdrawitem_limiting_zones_points::offset_outline(map_canvas& c, const limiting_zone& z, int index,
                                                     double offset_m, color_t colour) {
  const tvector_3d_array& p = z.polygon;
  if (p.size() < 2) return;
  auto edge = [&](const tvector_3d& a, const tvector_3d& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    // Two coinciding points have no direction, and the division below would be by zero.
    if (len <= 0) return;
    // The edge direction turned a quarter turn and scaled to offset_m. From (0,0) to (10,0) with
    // offset 3 this gives (0,-3), so the side depends on the order of the vertices.
    const double nx = dy / len * offset_m, ny = -dx / len * offset_m;
    c.line_at(model_.to_world(index, {a.x + nx, a.y + ny, a.z}), model_.to_world(index, {b.x + nx, b.y + ny, b.z}),
              colour, 1);
  };
  for (size_t i = 1; i < p.size(); ++i) edge(p[i - 1], p[i]);
  if (z.is_closed()) edge(p.back(), p.front());
}

void tdrawitem_limiting_zones_points::draw_zone(map_canvas& c, int index) {
  // Dereferenced unchecked: the caller must have made sure the zone exists, as draw does.
  limiting_zone& z = *model_.zone(index);
  // Dividing by the scale keeps the gap at three pixels at any zoom: at scale 50 it is 0.06 plane
  // units.
  const double three_pixels = kOffsetPixels / c.transform.scale();
  color_t colour = kZoneColour;
  int line_mode = kOutlineStyledLine;
  switch (z.kind) {
    case kZoneGeofencing:
      if (z.binding_mode == 1) {
        // A zone bound to an address is a circle, not a polygon, so its points are dropped. A
        // radius_cm of 250 draws as 2.5, and nothing is drawn while no position is found.
        z.polygon.clear();
        tvector_3d centre;
        if (model_.bound_position(z.bound_address, centre))
          c.circle_at(centre, z.radius_cm / 100.0, kZoneColour, false, false);
        return;
      }
      offset_outline(c, z, index, three_pixels, kZoneColour);
      break;
    case kZoneService:
      if (!model_.auto_build_enabled()) return;
      colour = kServiceColour;
      line_mode = kServiceLineMode;
      offset_outline(c, z, index, three_pixels, kServiceColour);
      break;
    case kZoneDrawing:
      colour = model_.zones_window_visible() && index != model_.selected_index() ? kGreyColour : z.own_colour;
      line_mode = z.own_line_width;
      break;
    case kZoneLidarTrack:
      colour = kLidarColour;
      line_mode = kLidarLineMode;
      offset_outline(c, z, index, z.offset_m, kLidarColour);
      break;
    default: break;
  }
  if (index == model_.selected_index()) colour = color_lighten(colour, kSelectedLighten);
  int marker = kMarkerDisc;
  // Comes after the selection highlight so that a disabled zone stays grey even when selected.
  if (!z.enabled) {
    colour = kGreyColour;
    marker = kMarkerSquare;
  }
  pen.outline_begin(int(z.polygon.size()));
  for (const tvector_3d& v : z.polygon) {
    const tvector_3d s = c.transform.forward_point(model_.to_world(index, v));
    pen.outline_vertex(c, false, s.x, s.y, colour, marker, line_mode);
  }
  if (z.is_closed()) pen.outline_close(c, false, line_mode);
}

}  // namespace vz
