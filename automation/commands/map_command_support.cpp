/*
 * Turns a request to show a point or a submap's service zone into a scale and a pixel offset for
 * the map view. frame_service_zone carries the zone's corners into the map frame, fits their
 * bounding box to the visible area and calls set_view, which gets the offset from centre_offset
 * and applies it. The view is reached through one shared set of hooks, each tested before its
 * call, so an empty hook leads to a fallback size or to no action.
 */
#include "automation/commands/map_command_support.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "automation/commands/command_text.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/parameter_tree.h"
#include "map/data/submap_model.h"

namespace vz {

map_view_hooks& map_view_command_hooks() {
  static map_view_hooks hooks;
  return hooks;
}

namespace {

bool view_ready() {
  const map_view_hooks& h = map_view_command_hooks();
  return h.ready && h.ready() && h.apply;
}

map_view_size panel_client() {
  const map_view_hooks& h = map_view_command_hooks();
  return h.panel_client ? h.panel_client() : map_view_size{};
}

}  // namespace

tsubmap* working_submap(bool select) {
  tsubmaps_list& list = main_submaps();
  if (tsubmap* s = list.selected()) return s;
  tsubmap* s = list.current_submap();
  if (s && select) list.select_submap(s);
  return s;
}

bool device_position(const trobot_vodudoduz_parameters& d, double& x, double& y) {
  const tvodudoduz_parameter_coordinates_m2* row = d.rows.coordinates;
  if (!row) return false;
  x = row->x_mm / 1000.0;
  y = row->y_mm / 1000.0;
  return true;
}

bool position_live(double x, double y) { return std::fabs(x) <= 1000 && std::fabs(y) <= 1000; }

bool position_unplaced(double x, double y) { return std::fabs(x) < 0.0001 && std::fabs(y) < 0.0001; }

tvector_3d submap_to_map(tsubmap& s, double x, double y) {
  return s.plane().forward_point({x, y, double(s.settings.z_shift)});
}

tvector_3d map_to_submap(tsubmap& s, double x, double y) {
  return s.plane().back_point({x, y, double(s.settings.z_shift)});
}

map_view_size visible_map_area() {
  const map_view_hooks& h = map_view_command_hooks();
  if (!view_ready() || !h.image_inside_window) return {700, 700};
  map_view_size a = h.image_inside_window();
  // Taken off before the fallback test, so an image part 30 pixels high gives -5 and then counts
  // as 700.
  a.height -= 35;
  if (a.width <= 0) a.width = 700;
  if (a.height <= 0) a.height = 700;
  return a;
}

void centre_offset(double scale, double x, double y, int w, int h, double& offset_x, double& offset_y) {
  // The two axes have opposite signs for the half size. At scale 100 the point (2, 1) in an 800 x
  // 600 area gives 200 - 400 = -200 and 100 + 300 = 400.
  offset_x = std::round(x * scale - w * 0.5);
  offset_y = std::round(y * scale + h * 0.5);
}

void set_view(double scale, double cx, double cy) {
  if (!view_ready()) return;
  scale = std::clamp(scale, 1.0, 12800.0);
  const map_view_size area = visible_map_area();
  double ox = 0, oy = 0;
  centre_offset(scale, cx, cy, area.width, area.height, ox, oy);
  map_view_command_hooks().apply(scale, ox, oy, true);
}

bool frame_service_zone(std::string& text) {
  try {
    if (!view_ready()) {
      text = "vodudoduz not ready";
      return false;
    }
    tsubmaps_list& list = main_submaps();
    tsubmap* s = list.selected() ? list.selected() : list.current_submap();
    if (!s) {
      text = "no submap";
      return false;
    }
    // Fewer than three corners enclose no area to frame.
    if (s->service_area.size() <= 2) {
      text = "no service zone on submap " + std::to_string(s->id());
      return false;
    }
    double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300;
    for (const tvector_3d& p : s->service_area) {
      const tvector_3d g = submap_to_map(*s, p.x, p.y);
      min_x = std::min(min_x, g.x), max_x = std::max(max_x, g.x);
      min_y = std::min(min_y, g.y), max_y = std::max(max_y, g.y);
    }
    // At least 0.5 m each way, so a very thin zone cannot cause a division by zero or an extreme
    // scale.
    const double span_x = std::max(max_x - min_x, 0.5), span_y = std::max(max_y - min_y, 0.5);
    const double cx = (min_x + max_x) / 2, cy = (min_y + max_y) / 2;
    const map_view_size area = visible_map_area();
    if (area.width < 50 || area.height < 50) {
      text = "visible map area too small";
      return false;
    }
    // The smaller scale wins so that both sides fit, with 15 % left as margin: 10 x 5 m in 800 x
    // 600 pixels gives 68 and 102, so 68 px/m.
    const double scale = std::clamp(std::min(area.width * 0.85 / span_x, area.height * 0.85 / span_y), 1.0, 12800.0);
    set_view(scale, cx, cy);
    const map_view_size panel = panel_client();
    text = "zone " + fixed_text(span_x, 2) + " x " + fixed_text(span_y, 2) + " m framed at " + fixed_text(scale, 1) +
           " px/m, centre (" + fixed_text(cx, 2) + "," + fixed_text(cy, 2) + ")," + " visible " +
           std::to_string(area.width) + "x" + std::to_string(area.height) + " px (panel " +
           std::to_string(panel.width) + "x" + std::to_string(panel.height) + ")";
    return true;
  } catch (const std::exception& e) {
    text = std::string("exception: ") + e.what();
    return false;
  }
}

}  // namespace vz
