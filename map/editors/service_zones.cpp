/*
 * Binds the shared polygon rules to a submap's zone in the model and paints the zones. A press
 * goes from mouse_click through try_submap, which converts the world point to the submap's plane
 * and points target_ at that submap while polygon_click runs; the edit hooks find their polygon
 * through target(). Adding, deleting and clearing mark the submap changed and then write the
 * parameters. Drawing fills screen_vertices, which service_zone_hint_at reads later, and records
 * upright and level edges so that a later edge over the same pixels is set aside.
 */
#include "map/editors/service_zones.h"

#include <algorithm>
#include <cmath>

#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "map/editors/map_edit_mode.h"
#include "map/engine/map_canvas.h"
#include "map/engine/pixel_round.h"
#include "map/engine/view_plane_ops.h"

namespace vz {

namespace {

constexpr color_t kSleepingColour = 0x808080;
constexpr color_t kZoneColour = 0x008000;
constexpr color_t kNearbyColour = 0x808000;
constexpr color_t kInactiveColour = 0xB0B0B0;
constexpr color_t kHandoverBase = 0x939505;
constexpr float kHandoverBlend = 0.3f;
constexpr double kSelectedLightness = 80.0 / 255.0;
constexpr int kOverlapShift = 3;
constexpr color_t kZOnlyColour = 0x0040FF;
constexpr int kNoMarker = -1;

// The ends may come in either order, and spans that merely touch do not count: 0..10 against
// 10..20 compares 10 < 10, while 10..0 against 5..20 compares 5 < 10 and overlaps.
bool spans_overlap(double a0, double a1, double b0, double b1) {
  return std::max(std::min(a0, a1), std::min(b0, b1)) < std::min(std::max(a0, a1), std::max(b0, b1));
}

}  // namespace

tdrawitem_submaps_service_area_points::tdrawitem_submaps_service_area_points(trobot_map_view* owner,
                                                                             const taffine_transform_map_view& view,
                                                                             zone_edit_links& links,
                                                                             service_zone_model& model)
    : tdrawitem_polygon_points(owner, view, links), model_(model) {}

// Shift is what separates deleting from picking up, as polygon_click asks this before it selects a
// vertex.
bool tdrawitem_submaps_service_area_points::delete_allowed() {
  return map_edit_mode_is(kEditServiceZone) && links_.shift_pressed();
}
bool tdrawitem_submaps_service_area_points::popup_allowed() { return map_edit_mode_is(kEditServiceZone); }
bool tdrawitem_submaps_service_area_points::add_allowed() {
  return map_edit_mode_is(kEditServiceZone) && links_.shift_pressed();
}

void tdrawitem_submaps_service_area_points::move_selected_to(double x, double y) {
  const int s = target();
  if (s < 0) return;
  move_vertex(x, y, model_.polygon(s));
}

void tdrawitem_submaps_service_area_points::move_selected_to_world(const tvector_3d& p) {
  const int s = target();
  if (s < 0) return;
  const tvector_3d q = model_.to_plane(s, p);
  move_selected_to(q.x, q.y);
}

void tdrawitem_submaps_service_area_points::add_vertex(double x, double y) {
  const int s = target();
  if (s < 0) return;
  tvector_3d_array& polygon = model_.polygon(s);
  // Tested before the insertion, so a zone that already has 8 vertices stays as it is and nothing
  // is marked or written.
  if (polygon.size() >= size_t(kMaxServiceZoneVertices)) {
    message_dlg(ml_string(s_msg_maximum_service_area_points) + std::to_string(kMaxServiceZoneVertices), dlg_warning,
                btn_ok);
    return;
  }
  insert_vertex(x, y, polygon);
  model_.mark_changed(s);
  model_.write_submap_params();
}

void tdrawitem_submaps_service_area_points::clear() {
  const int s = target();
  if (s < 0) return;
  model_.polygon(s).clear();
  model_.mark_changed(s);
  model_.write_submap_params();
}

void tdrawitem_submaps_service_area_points::delete_vertex(int index) {
  const int s = target();
  if (s < 0) return;
  tvector_3d_array& polygon = model_.polygon(s);
  // An index out of range ends here, before anything is marked or written.
  if (index < 0 || size_t(index) >= polygon.size()) return;
  polygon.erase(polygon.begin() + index);
  model_.mark_changed(s);
  model_.write_submap_params();
}

bool tdrawitem_submaps_service_area_points::try_submap(int index, const tvector_3d& world, int button,
                                                       bool selected_flag) {
  if (index < 0 || index >= model_.submap_count()) return false;
  if (!model_.on_visible_floor(index) || !model_.plane_parallel_to_view(index)) return false;
  const bool shift = links_.shift_pressed();
  // With Shift the press can add or delete a vertex, and both need the service-zone mode; hidden
  // zones are switched on before the edit is tried.
  if (selected_flag && shift) {
    if (!map_edit_mode_is(kEditServiceZone)) return false;
    if (!model_.zones_visible()) model_.show_zones();
  }
  if (!model_.active(index)) return false;
  const tvector_3d p = model_.to_plane(index, world);
  // The rules' edits go to the submap tried, which becomes the selected one when it takes
  // the press.
  target_ = index;
  const bool taken = polygon_click(p.x, p.y, model_.polygon(index), button, false);
  // Reset at once: the release of a drag reaches move_selected_to outside a press, and target()
  // must then fall back to the selected submap.
  target_ = -1;
  if (taken) {
    model_.set_owner_mouse(index);
    model_.journal("ZONE OWNER: submap " + std::to_string(model_.submap_id(index)) +
                   " zone shaped by MOUSE - protected from modem read-back");
  }
  return taken;
}

bool tdrawitem_submaps_service_area_points::mouse_click(const tvector_3d& world, int button) {
  const int selected = model_.selected_index();
  // The selected submap is tried first, so where two zones have a vertex at the same place it gets
  // the press before the others.
  if (selected >= 0 && try_submap(selected, world, button, true)) return true;
  // Without this stop a Shift press that the selected submap did not take would go on to the
  // others, and the first suitable one could gain a vertex.
  if (links_.shift_pressed()) return false;
  for (int i = 0; i < model_.submap_count(); ++i) {
    if (i == selected || !try_submap(i, world, button, false)) continue;
    // Later moves resolve target() to the selected submap, so without this a vertex just picked up
    // would be moved in another zone or not at all.
    model_.select(i);
    return true;
  }
  return false;
}

int tdrawitem_submaps_service_area_points::service_zone_hint_at(int x, int y) {
  if (model_.assistant_visible()) return -1;
  // The outer index doubles as the submap index, which holds because draw keeps an empty list for
  // a submap it skips.
  for (size_t i = 0; i < screen_vertices.size(); ++i)
    for (const tvector_3d& v : screen_vertices[i])
      if (near_on_screen(v.x, v.y, x, y)) return model_.submap_id(int(i));
  return -1;
}

void tdrawitem_submaps_service_area_points::draw(map_canvas& canvas, int draw_mode) {
  if (draw_mode != 0) return;
  vertical_.clear();
  horizontal_.clear();
  // A negative count would become a huge size_t, hence the clamp. Assigning fresh lists also drops
  // the points of the previous frame, to which draw_zone would otherwise append.
  screen_vertices.assign(size_t(std::max(0, model_.submap_count())), {});
  for (int i = 0; i < model_.submap_count(); ++i)
    if (model_.active(i) && model_.on_visible_floor(i)) draw_zone(canvas, i);
  vertical_.clear();
  horizontal_.clear();
}

void tdrawitem_submaps_service_area_points::draw_zone(map_canvas& c, int index) {
  const tvector_3d_array& polygon = model_.polygon(index);
  const service_zone_look look = model_.look(index);
  if (look.single_member && look.member_position_hidden) return;
  color_t colour = look.sleeping ? kSleepingColour : kZoneColour;
  if (polygon.empty()) {
    // The reach is drawn in the plain sleeping or zone colour; the highlights below apply to
    // outlines.
    draw_coverage(c, index, colour, look.line_style, look.emphasised ? 2 : 1);
    return;
  }
  // The first match wins, so a pair highlight hides the nearby, listed and selected colours.
  // Inactive zones override whatever was chosen here.
  if (look.pair_highlight) {
    colour = *look.pair_highlight;
  } else if (look.nearby_of_selected) {
    colour = kNearbyColour;
  } else if (look.listed_by_selected_zone) {
    if (!handover_colour_) handover_colour_ = color_blend(kHandoverBase, links_.background_colour(), kHandoverBlend);
    colour = *handover_colour_;
  } else if (look.selected && !look.sleeping) {
    hsl h = color_to_hsl(colour);
    // The plain zone colour goes from a lightness of about 0.25 to 0.56; the cap keeps a sum
    // within the range hsl_to_color gets.
    h.l = std::min(1.0, h.l + kSelectedLightness);
    colour = hsl_to_color(h.h, h.s, h.l);
  }
  int marker = kMarkerDisc;
  if (!model_.zones_active()) {
    colour = kInactiveColour;
    marker = kMarkerSquare;
  }
  pen.line_style = look.line_style;
  pen.line_thickness = look.emphasised ? 2 : 1;

  tvector_3d_array& screen = screen_vertices[size_t(index)];
  // These points stay unshifted; the shifts below touch the pen and the local x and y, so hit
  // tests use the true vertex places.
  for (const tvector_3d& v : polygon) screen.push_back(c.transform.forward_point(model_.vertex_world(index, v)));

  pen.outline_begin(int(screen.size()));
  for (size_t k = 0; k < screen.size(); ++k) {
    double x = screen[k].x, y = screen[k].y;
    if (k > 0) {
      // The start is read from the pen and not from screen, because an earlier shift may have
      // moved the drawn point.
      const double px = pen.outline_last_x, py = pen.outline_last_y;
      const int column = round_pixel(px), row = round_pixel(py);
      if (column == round_pixel(x)) {
        const bool overlaps = std::any_of(vertical_.begin(), vertical_.end(), [&](const edge_record& e) {
          return e.line == column && spans_overlap(e.from, e.to, py, y);
        });
        if (overlaps) {
          // Both ends move together, so the edge stays upright. If column 101 already holds
          // 10..60, an edge over 40..90 overlaps and is drawn at 98; on column 100 it would go to
          // 103.
          const double shift = column % 2 != 0 ? -kOverlapShift : kOverlapShift;
          pen.outline_last_x += shift;
          x += shift;
        } else {
          vertical_.push_back({column, py, y});
        }
      } else if (row == round_pixel(y)) {
        const bool overlaps = std::any_of(horizontal_.begin(), horizontal_.end(), [&](const edge_record& e) {
          return e.line == row && spans_overlap(e.from, e.to, px, x);
        });
        if (overlaps) {
          const double shift = row % 2 != 0 ? -kOverlapShift : kOverlapShift;
          pen.outline_last_y += shift;
          y += shift;
        } else {
          horizontal_.push_back({row, px, x});
        }
      }
      // The previous vertex gets its mark this late because the shift above may still move it. The
      // final vertex has no later pass through the loop, so outline_vertex is handed its marker
      // directly.
      pen.outline_mark_last(c, colour, marker);
    }
    const bool last = k + 1 == screen.size();
    pen.outline_vertex(c, false, x, y, colour, last ? marker : kNoMarker, kOutlineStyledLine);
  }
  pen.outline_close(c, false, kOutlineStyledLine);
  // The pen is a member that outlasts this zone, so the style and thickness set above are put
  // back.
  pen.line_style = kLineSolid;
  pen.line_thickness = 1;
  if (!look.plane_parallel) draw_side_box(c, index, look, pen.outline_colour);

  // A one-beacon submap that serves heights only says so beside its zone in the top view.
  if (look.single_member && look.only_for_z && screen.size() >= 3 && view_plane_is_xy(c.transform)) {
    double left = screen[0].x, right = left, top = screen[0].y, bottom = top;
    for (const tvector_3d& s : screen) {
      left = std::min(left, s.x), right = std::max(right, s.x);
      top = std::min(top, s.y), bottom = std::max(bottom, s.y);
    }
    if (right - left > 0) {
      // The top margin is larger to leave room for the caption. With left 100 and top 200 the
      // frame's corner is at (70,150) and the text starts at (80,160), 10 pixels inside it.
      const int l = round_pixel(left) - 30, t = round_pixel(top) - 50, r = round_pixel(right) + 30,
                b = round_pixel(bottom) + 30;
      constexpr int kDashed = kLineDashed, kThick = 5;
      c.map_line(l, t, r, t, kZOnlyColour, kDashed, kThick);
      c.map_line(r, t, r, b, kZOnlyColour, kDashed, kThick);
      c.map_line(r, b, l, b, kZOnlyColour, kDashed, kThick);
      c.map_line(l, b, l, t, kZOnlyColour, kDashed, kThick);
      c.text_px(round_pixel(left) - 20, round_pixel(top) - 40, "Z coordinate only", kZOnlyColour, true);
    }
  }
}

void tdrawitem_submaps_service_area_points::draw_side_box(map_canvas& c, int index, const service_zone_look& look,
                                                          color_t colour) {
  const tvector_3d_array& polygon = model_.polygon(index);
  // Needs at least one vertex; draw_zone returns earlier for an empty polygon.
  double x0 = polygon[0].x, x1 = x0, y0 = polygon[0].y, y1 = y0;
  for (const tvector_3d& v : polygon) {
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
  }
  // The order runs round the rectangle that stands on the bounding box's diagonal: two low
  // corners, then two high ones. So 0 to 3 is a height edge and 3 to 2 the top edge, the pair
  // measured below.
  const tvector_3d corner[4] = {{x0, y0, look.z_low}, {x1, y1, look.z_low}, {x1, y1, look.z_high}, {x0, y0, look.z_high}};
  tvector_3d s[4];
  for (int i = 0; i < 4; ++i) s[i] = c.transform.forward_point(model_.plane_to_world(index, corner[i]));
  // Drawn only where it shows as an upright rectangle (within a degree).
  const double vx = s[3].x - s[0].x, vy = s[3].y - s[0].y, tx = s[2].x - s[3].x, ty = s[2].y - s[3].y;
  const double lengths = std::hypot(vx, vy) * std::hypot(tx, ty);
  // Written as a negation so that a NaN is turned away along with zero, before the division.
  if (!(lengths > 0)) return;
  // Rounding can push the cosine slightly past 1 or -1, where acos would give NaN, hence the
  // clamp.
  const double angle = std::acos(std::clamp((vx * tx + vy * ty) / lengths, -1.0, 1.0)) * 180 / M_PI;
  if (std::abs(angle - 90) >= 1) return;
  for (int i = 0; i < 4; ++i)
    c.map_line(s[i].x, s[i].y, s[(i + 1) % 4].x, s[(i + 1) % 4].y, colour, kLineSolid, 1);
}

void tdrawitem_submaps_service_area_points::draw_coverage(map_canvas& c, int index, color_t colour, uint8_t style,
                                                          int thickness) {
  const service_zone_coverage cover = model_.coverage(index);
  if (cover.no_coverage) return;
  constexpr size_t kMaxCentres = 10;
  std::vector<tvector_2d> centres;
  std::vector<pixel_point> pixels;
  for (const auto& m : cover.members) {
    // Members are taken in order without gaps, so index i means the same member in centres, pixels
    // and cover.members.
    if (centres.size() == kMaxCentres) break;
    const pixel_point p = c.world_to_pixel(m.position);
    pixels.push_back(p);
    centres.push_back({double(p.x), double(p.y)});
  }
  const double range = cover.max_distance_m;
  const bool saved_thin = thin_outline;
  // The circle call takes no thickness, so the choice is set through this shared flag and restored
  // after the loop.
  thin_outline = thickness < 2;
  // A height of -1 means no point was reported; a skipped circle keeps it, and the joining line is
  // then left out.
  tvector_3d reported[2] = {{0, 0, -1}, {0, 0, -1}};
  for (size_t i = 0; i < centres.size(); ++i) {
    const double gap = cover.members[i].height_gap;
    // A height gap that uses up the range leaves no circle at this level. A range of 0 with no gap
    // ends here too, as 0 >= -0.01.
    if (gap >= range - 0.01) continue;
    // The range is the slant distance, so the radius on the map is the other leg of a right
    // triangle: range 30 and gap 18 give 24.
    const double radius = gap == 0 ? range : std::sqrt(range * range - gap * gap);
    tvector_3d out{0, 0, -1};
    clipped_circle_px(c, pixels[i].x, pixels[i].y, radius, colour, centres, int(i), cover.reference, out);
    if (i < 2) reported[i] = out;
  }
  thin_outline = saved_thin;
  if (reported[0].z > 0 && reported[1].z > 0)
    c.map_line(reported[0].x, reported[0].y, reported[1].x, reported[1].y, colour, style, thickness);
}

}  // namespace vz
