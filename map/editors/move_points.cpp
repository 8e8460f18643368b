/*
 * Edits a route of centimetre records with the mouse and draws it, and previews a dead-reckoned
 * program with reported segments. Presses are matched to waypoints in screen pixels, change the
 * list and then tell the robot window through the links. Drawing is also part of the editing: each
 * full frame works out which segment the mouse is on, for the next insertion, and whether the
 * chosen waypoint still matches the selection, for the wheel. The preview takes new segments
 * through a one-batch buffer that its draw empties.
 */
#include "map/editors/move_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/util/colors.h"
#include "base/util/text_format.h"
#include "map/editors/map_edit_mode.h"
#include "map/engine/map_canvas.h"
#include "map/engine/pixel_round.h"
#include "map/engine/repaint_request.h"
#include "map/engine/view_plane_ops.h"
#include "map/view/drawitems_list.h"

namespace vz {

namespace {

constexpr color_t kFrozenColour = 0x0040FF;
constexpr color_t kFirstColour = 0xC080FF;
constexpr color_t kColour = 0x0158DC;
constexpr color_t kLastFill = 0xFF8080;
constexpr color_t kPreviewLine = 0x800000;
constexpr color_t kHighlight = 0x00FFFF;
constexpr color_t kLabelColour = 0;
constexpr color_t kHighlightLabel = 0x008F8F;
constexpr double kDotPixels = 0.04 * 128;
constexpr double kHighlightPixels = 0.1 * 128;
constexpr double kInsertDetourPixels = 2;
// Larger than any real detour, so the first pair tested replaces it; if none is tested it still
// fails the pixel limit.
constexpr double kNoDetour = 100500;
constexpr int kHeadingStep = 2;
constexpr double kSameSpot = 0.01;
constexpr double kDemoRingM = 1, kMarkerRingM = 2;
constexpr double kMarkerDotPixels = 0.08 * 128;
constexpr int kPressLeft = 0, kPressRight = 1;
constexpr uint8_t kOdometryMove = 11, kOdometryTurn = 13;
constexpr color_t kSegmentColour = 0x800080;
constexpr double kSegmentDotPixels = 0.06 * 128;

// Rounds to the nearest centimetre. A plain cast would cut 0.29 m, which is 28.999... after the
// multiplication, down to 28.
int to_cm(double metres) { return int(std::lround(metres * 100)); }

}  // namespace

tdrawitem_move_points::tdrawitem_move_points(trobot_map_view* owner, const taffine_transform_map_view& view,
                                             waypoint_route_links& links, int variant)
    : tdrawitem_map_object(owner, {}, 0), variant(variant), view_(view), links_(links) {}

bool tdrawitem_move_points::editing() const { return map_edit_mode_is(kEditRobotPath); }

// The pointer goes into the vector, so it must not be kept across an insertion or a deletion.
tmove_program_item* tdrawitem_move_points::point_at(int index) {
  return index >= 0 && size_t(index) < points.size() ? &points[size_t(index)] : nullptr;
}

void tdrawitem_move_points::append_record(const tmove_program_item& item, bool notify) {
  points.push_back(item);
  if (notify) links_.show_program(0);
}

void tdrawitem_move_points::clear_points(bool notify) {
  points.clear();
  if (!notify) return;
  links_.schedule_path_upload();
  links_.show_program(0);
}

void tdrawitem_move_points::delete_point(int index) {
  if (!point_at(index)) return;
  points.erase(points.begin() + index);
  links_.schedule_path_upload();
  if (!points.empty()) return;
  // The robot must not keep driving a route the operator emptied: it gets the empty
  // program at once.
  links_.show_program(0);
  links_.upload_program();
}

// Puts the new waypoint between the two neighbours that the last draw found under the mouse: for
// the pair 2 and 3 it becomes record 3. Without a usable pair it goes to the end.
void tdrawitem_move_points::insert_waypoint(double x, double y, double z) {
  size_t at = points.size();
  const int a = insert_after_a, b = insert_after_b;
  // The pair dates from an earlier frame and the list may have shrunk since, so both indices are
  // checked against the present size.
  if (a >= 0 && b >= 0 && a != b && size_t(a) < points.size() && size_t(b) < points.size())
    at = size_t(std::min(a, b)) + 1;
  tmove_program_item item{};
  waypoint_init(item);
  item.kind = kWaypointKind;
  item.x = to_cm(x);
  item.y = to_cm(y);
  item.z = to_cm(z);
  item.link = -1;
  points.insert(points.begin() + std::ptrdiff_t(at), item);
  links_.show_program(0);
}

// Equal centimetre values give exactly equal results here, which the label stacking in draw relies
// on when it compares coordinates with ==.
tvector_3d tdrawitem_move_points::position_of(const tmove_program_item& item) const {
  return {double(float(item.x) / 100.0f), double(float(item.y) / 100.0f), double(float(item.z) / 100.0f)};
}

void tdrawitem_move_points::drag_selected(const tvector_3d& p) {
  tmove_program_item* picked = point_at(dragged_index);
  if (!picked || !links_.route_editable()) return;
  tvector_3d target = p;
  if (links_.snap_to_grid()) snap_to_grid(view_, target);
  const tvector_3d old = position_of(*picked);
  // Starting from the old position keeps the component that the view plane does not show.
  tvector_3d moved = old;
  copy_plane_components(target, moved, view_.view_plane());
  // With Ctrl the other waypoints shift by the same distance: if the picked one goes from 100 to
  // 125 cm in x, one at 300 goes to 325. Records of other kinds keep their values.
  if (links_.ctrl_pressed()) {
    const float dx = float(moved.x - old.x), dy = float(moved.y - old.y), dz = float(moved.z - old.z);
    for (size_t i = 0; i < points.size(); ++i) {
      tmove_program_item& w = points[i];
      if (int(i) == dragged_index || w.kind != kWaypointKind) continue;
      const tvector_3d q = position_of(w);
      w.x = to_cm(q.x + dx);
      w.y = to_cm(q.y + dy);
      w.z = to_cm(q.z + dz);
    }
  }
  picked->x = to_cm(moved.x);
  picked->y = to_cm(moved.y);
  picked->z = to_cm(moved.z);
  links_.show_program(1);
  links_.delay_next_snapshot();
  request_map_repaint();
}

// The order round the route is kept and only its start changes: A B C D with index 2 becomes C D A
// B. The index must be that of an existing record; only negative ones are refused here.
void tdrawitem_move_points::rotate_to_first(int index) {
  if (points.size() < 2 || index < 0) return;
  std::rotate(points.begin(), points.begin() + index, points.end());
  links_.show_program(0);
}

// Records that are not waypoints are skipped in the count, but they move to the end together with
// the first waypoint. With fewer than two waypoints nothing changes.
void tdrawitem_move_points::start_from_next() {
  int seen = 0;
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i].kind == kWaypointKind && ++seen == 2) return rotate_to_first(int(i));
}

void tdrawitem_move_points::start_from_last() {
  // The test comes before the decrement, so the unsigned index stops at 0 without wrapping, and an
  // empty list is never entered.
  for (size_t i = points.size(); i-- > 0;)
    if (points[i].kind == kWaypointKind) return rotate_to_first(int(i));
}

void tdrawitem_move_points::reverse() {
  std::reverse(points.begin(), points.end());
  links_.show_program(0);
}

int tdrawitem_move_points::waypoint_near(int x, int y) const {
  for (const tmove_program_item& w : points) {
    const tvector_3d s = view_.forward_point(position_of(w));
    if (near_on_screen(s.x, s.y, x, y)) return 1;
  }
  return -1;
}

// Both points are compared on the screen, so the reach is the same at every zoom. Where several
// records are in reach the first in the list wins, not the nearest.
int tdrawitem_move_points::index_near(const tvector_3d& p) const {
  const tvector_3d sp = view_.forward_point(p);
  for (size_t i = 0; i < points.size(); ++i) {
    const tvector_3d s = view_.forward_point(position_of(points[i]));
    if (near_on_screen(s.x, s.y, sp.x, sp.y)) return int(i);
  }
  return -1;
}

// The index must be valid, as it is not checked. The position is handed over too, because draw
// later matches the selection by place.
void tdrawitem_move_points::select(int index) {
  current_index = index;
  const tvector_3d p = position_of(points[size_t(index)]);
  links_.select_waypoint(index, p.x, p.y);
}

// Answers true when the edit must stop, after telling the operator why.
bool tdrawitem_move_points::refuse_frozen() {
  if (!links_.frozen()) return false;
  links_.show_notice("Zones and path are frozen", 2, kFrozenColour, 12);
  return true;
}

// A right press opens the menu and picks the waypoint up. A left press puts down, picks up, adds
// or deletes, depending on Shift, the edit mode and what it hits. Only adding and deleting reach
// the snapshot at the end; the other cases return earlier.
void tdrawitem_move_points::mouse_down_at(const tvector_3d& p, int button) {
  if (!links_.robot_window_exists() || !links_.route_editable()) return;
  const int hit = index_near(p);
  if (button == kPressRight) {
    if (hit < 0) return;
    set_map_edit_mode(kEditRobotPath);
    if (refuse_frozen()) return;
    // Deselecting the submap leaves the zone mode on: the waypoint mode is set again.
    links_.deselect_submap();
    set_map_edit_mode(kEditRobotPath);
    links_.open_waypoint_popup(hit);
    links_.refresh_robot_window();
    select(hit);
    dragged_index = hit;
    return;
  }
  const bool shift_in_mode = links_.shift_pressed() && editing();
  // Only a Shift press on a waypoint in waypoint mode goes to the else branch and deletes; Shift
  // on an empty spot stays here and adds.
  if (!shift_in_mode || hit < 0) {
    if (point_at(dragged_index)) {
      // The release of the last drag was missed: this press puts the waypoint down.
      if (!refuse_frozen()) {
        links_.refresh_robot_window();
        drag_selected(p);
      }
      // Cleared even when frozen, so the waypoint stays where it was but no longer follows the
      // mouse.
      dragged_index = -1;
      return;
    }
    if (hit >= 0) {
      links_.deselect_submap();
      set_map_edit_mode(kEditRobotPath);
      links_.refresh_robot_window();
      if (refuse_frozen()) return;
      dragged_index = hit;
      select(hit);
      links_.schedule_path_upload();
      return;
    }
    if (!shift_in_mode || refuse_frozen()) return;
    links_.refresh_robot_window();
    tvector_3d q = p;
    if (links_.snap_to_grid()) snap_to_grid(view_, q);
    insert_waypoint(q.x, q.y, q.z);
  } else {
    if (refuse_frozen()) return;
    delete_point(hit);
    links_.show_program(0);
    links_.refresh_robot_window();
  }
  links_.record_path_snapshot();
  links_.schedule_path_upload();
}

// Relies on current_matched from the last frame, so a waypoint that the robot window no longer has
// selected at that place is not turned.
bool tdrawitem_move_points::wheel(int delta) {
  tmove_program_item* w = point_at(current_index);
  if (!w || !current_matched || !links_.ctrl_pressed() || !w->directed) return false;
  const int step = delta > 0 ? kHeadingStep : -kHeadingStep;
  // The remainder of a negative number is negative in C++, so 360 is added before the second one:
  // 1 - 2 = -1 becomes 359.
  w->heading = ((w->heading + step) % 360 + 360) % 360;
  links_.show_program(1);
  return true;
}

void tdrawitem_move_points::draw(map_canvas& c, int draw_mode) {
  if (draw_mode != 0 || top_layer || !links_.robot_window_exists() || !links_.route_editable()) return;
  const double scale = c.transform.scale();
  // Pixel sizes are divided by the scale to keep dots equally large on the screen at any zoom:
  // 5.12 pixels at scale 64 is 0.08 map units.
  const double dot = kDotPixels / scale;
  // The segment nearest to the mouse, by the detour a point on it would make.
  tvector_3d mouse{};
  int mx = 0, my = 0;
  const bool have_mouse = links_.mouse_position(mx, my);
  if (have_mouse) {
    mouse = c.transform.back_point({double(mx), double(my), 0});
    mouse.z = 0;
  }
  double best = kNoDetour;
  int best_a = -1, best_b = -1;
  // The detour is the way from a to b through the mouse, less the direct way. It is 0 on the
  // segment and grows away from it: for a (0,0), b (4,0) and the mouse at (0,3) it is 3 + 5 - 4 =
  // 4.
  auto test_pair = [&](int a, int b) {
    if (!have_mouse) return;
    const tvector_3d pa = position_of(points[size_t(a)]), pb = position_of(points[size_t(b)]);
    const double mu = plane_u(c.transform, mouse), mv = plane_v(c.transform, mouse);
    const double au = plane_u(c.transform, pa), av = plane_v(c.transform, pa);
    const double bu = plane_u(c.transform, pb), bv = plane_v(c.transform, pb);
    const double detour = std::hypot(mu - au, mv - av) + std::hypot(mu - bu, mv - bv) - std::hypot(au - bu, av - bv);
    if (detour < best) best = detour, best_a = a, best_b = b;
  };

  // The other robots' routes in grey under this one.
  for (const std::vector<tvector_3d>& route : links_.other_routes())
    for (size_t i = 0; i < route.size(); ++i) {
      c.circle_at(route[i], dot, kColourGrey, true, false);
      if (i > 0) c.line_at(route[i - 1], route[i], kColourGrey, 1);
    }
  bool demo_stopped = false, demo_at_start = false;
  const bool demo = links_.demo_shown(demo_stopped, demo_at_start);

  const bool grey = variant == 1;
  for (size_t i = 0; i < points.size(); ++i) {
    const tmove_program_item& w = points[i];
    const tvector_3d p = position_of(w);
    const color_t colour = grey ? kColourGrey : i == 0 ? kFirstColour : kColour;
    const color_t fill = grey ? kColourGrey : i + 1 == points.size() ? kLastFill : colour;
    // The heading is an angle in the XY plane, counted from the x axis towards y, so other views
    // show no arrow.
    if (w.directed && view_plane_is_xy(c.transform)) {
      const double h = w.heading * M_PI / 180, length = 4 * dot;
      const tvector_3d tip{p.x + length * std::cos(h), p.y + length * std::sin(h), p.z};
      c.line_at(p, tip, fill, 1);
      for (int a = 0; a < 360; a += 5) {
        const double r = a * M_PI / 180;
        const tvector_3d rim{p.x + dot * std::cos(r), p.y + dot * std::sin(r), p.z};
        // The arrow is filled by lines from the rim to the tip. The tip is 4 dot radii out, and
        // the limit of 3.75 admits only rim points within about 68 degrees of the heading; the
        // nearest is 3 radii away.
        if (std::hypot(rim.x - tip.x, rim.y - tip.y) <= length - 0.25 * dot) c.line_at(rim, tip, fill, 1);
      }
    }
    // Two records on one spot would look like one dot, so each gets a second dot beside it. Height
    // is ignored.
    const bool twin = std::any_of(points.begin(), points.end(), [&](const tmove_program_item& o) {
      return &o != &w && o.x == w.x && o.y == w.y;
    });
    if (twin) c.circle_at({p.x + 1.3 * dot, p.y, p.z}, dot, grey ? kColourGrey : kColour, true, false);
    c.circle_at(p, dot, fill, true, false);
    if (i == 0 && demo && demo_stopped)
      c.circle_at(p, kDemoRingM, demo_at_start ? kColourGreen : kColourRed, false, false);
    if (i > 0) {
      c.line_at(position_of(points[i - 1]), p, colour, 1);
      test_pair(int(i) - 1, int(i));
    }
  }
  if (!points.empty()) {
    // Drawn again on top, since later lines and dots may have covered it. On a route of one point
    // it also replaces the last-point fill.
    c.circle_at(position_of(points[0]), dot, grey ? kColourGrey : kFirstColour, true, false);
    // With two points the closing line would only repeat the segment already drawn.
    if (links_.path_loops() && points.size() > 2) {
      c.line_at(position_of(points.back()), position_of(points[0]), grey ? kColourGrey : kColour, 1);
      test_pair(int(points.size()) - 1, 0);
    }
  }
  insert_after_a = best_a;
  insert_after_b = best_b;
  // The limit is in pixels: a detour of 0.03 at scale 50 is 1.5 and keeps the pair, one of 0.05 is
  // 2.5 and drops it, so the next waypoint is appended.
  if (best * scale >= kInsertDetourPixels) {
    insert_after_a = insert_after_b = -1;
  } else if (best_a >= 0 && links_.shift_pressed() && editing()) {
    c.line_at(position_of(points[size_t(best_a)]), position_of(points[size_t(best_b)]), kPreviewLine, 1);
  }

  // Labels, stacked where waypoints share a spot.
  current_matched = false;
  const waypoint_selection sel = links_.selection();
  std::vector<std::pair<tvector_3d, int>> blocks;  // a spot and the next free line there
  for (size_t i = 0; i < points.size(); ++i) {
    const tmove_program_item& w = points[i];
    const tvector_3d p = position_of(w);
    bool highlighted = false;
    // A waypoint being dragged is left out, and the selection must lie within 0.01 of it, so a
    // stale selection neither highlights it nor lets the wheel turn it.
    if (int(i) != dragged_index && sel.index >= 0 && std::abs(p.x - sel.x) < kSameSpot &&
        std::abs(p.y - sel.y) < kSameSpot && int(i) == current_index) {
      current_matched = true;
      highlighted = sel.blink_on;
    }
    int link = -1;
    std::string label = "W " + int_to_str_pad2(int(i) + 1);
    // Marker numbers count from 0 but are shown from 1; odd ones get a green dot, even ones a blue
    // dot.
    if (links_.path_marker_at(w.x, w.y, link) && link >= 0) {
      c.circle_at(p, kMarkerRingM, kColourGreen, false, false);
      c.circle_at(p, kMarkerDotPixels / scale, link % 2 != 0 ? kColourGreen : kColourBlue, true, false);
      label = "M " + int_to_str_pad2(link + 1);
    }
    std::vector<std::string> lines = {label};
    if (view_plane_is_xy(c.transform)) {
      lines.push_back("X=" + float_to_text(p.x, 3, false));
      lines.push_back("Y=" + float_to_text(p.y, 3, false));
      lines.push_back("Z=" + float_to_text(p.z, 3, false));
    }
    if (w.directed) lines.push_back("Ang=" + std::to_string(w.heading));
    if (w.qr) lines.push_back("QR");
    if (w.message) lines.push_back("MSG" + float_to_text(w.value, 1, false));
    // Offsets are in tenths of a line. A block of four lines from 16 ends at 56, so a second one
    // on the same spot starts at 59.
    int first_line = 16;
    for (auto& [spot, next] : blocks) {
      if (plane_u(c.transform, spot) == plane_u(c.transform, p) &&
          plane_v(c.transform, spot) == plane_v(c.transform, p)) {
        first_line = next + 3;  // 0.3 of a line below the earlier block
        break;
      }
    }
    int y = first_line;
    for (const std::string& line : lines) {
      if (!demo) c.text_at(p, line, 0, y, highlighted ? kHighlightLabel : kLabelColour, true);
      y += 10;
    }
    blocks.push_back({p, y});
    // The results are filled separately and may be fewer than the records, hence the size check.
    if (w.qr && i < qr_results.size() && !qr_results[i].texts.empty()) {
      const waypoint_qr_result& qr = qr_results[i];
      // A failed read shows only its first text, in red.
      const size_t shown = qr.read_ok ? qr.texts.size() : 1;
      for (size_t k = 0; k < shown; ++k)
        c.text_at_aligned(p, "QR code: " + qr.texts[k], 0, -16 - 16 * int(k),
                          qr.read_ok ? kColourGreen : kColourRed, kTextBeginsAtPoint);
    }
    if (highlighted) c.circle_at(p, kHighlightPixels / scale, kHighlight, true, false);
  }
}

tdrawitem_move_points_odo::tdrawitem_move_points_odo(trobot_map_view* owner, odometry_preview_links& links)
    : tdrawitem_map_object(owner, {}, 0), links_(links) {}

void tdrawitem_move_points_odo::clear_program() {
  program_points.clear();
  segments.clear();
  incoming_ready = false;
}

// Refuses a new batch while one still waits for a frame, so no batch that was accepted here is
// overwritten by the next offer.
bool tdrawitem_move_points_odo::offer_segments(const std::vector<odometry_segment>& offered) {
  if (incoming_ready) return false;
  incoming_segments = offered;
  incoming_ready = true;
  return true;
}

// An empty batch marked as ready makes the next draw clear the segments. It replaces a batch still
// waiting, and offers are refused until that draw.
void tdrawitem_move_points_odo::program_started() {
  incoming_segments.clear();
  incoming_ready = true;
}

void tdrawitem_move_points_odo::draw(map_canvas& c, int draw_mode) {
  if (draw_mode != 0) return;
  // Taken over before the robot check, so the buffer is freed even when nothing gets drawn.
  if (incoming_ready) {
    segments = incoming_segments;
    incoming_ready = false;
  }
  if (!links_.any_robot_active()) return;
  const double scale = c.transform.scale();
  double x0, y0, angle;
  links_.odometry_origin(x0, y0, angle);
  const double a = angle * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
  bool first = true;
  tvector_3d previous;
  for (const tmove_program_item& item : program_points) {
    if (item.kind != kOdometryMove && item.kind != kOdometryTurn) continue;
    const double x = item.x / 100.0, y = item.y / 100.0;
    // Turns the point by the origin's angle, then adds the origin in metres. With the origin at
    // (100, 200) cm and 90 degrees, a record at (100, 0) cm lands on (1, 3).
    const tvector_3d p{ca * x - sa * y + x0 / 100, sa * x + ca * y + y0 / 100, 0};
    c.circle_at(p, kDotPixels / scale, kColourGrey, true, false);
    if (!first) c.line_at(previous, p, kColourGrey, 1);
    previous = p;
    first = false;
  }
  // These are drawn as they come, without the odometry turn and shift used above.
  for (const odometry_segment& s : segments) {
    c.line_at(s.start, s.end, kSegmentColour, 1);
    c.circle_at(s.start, kSegmentDotPixels / scale, kSegmentColour, true, false);
    c.circle_at(s.end, kSegmentDotPixels / scale, kSegmentColour, false, false);
  }
}

void tdrawitem_move_points::mouse_down(int x, int y, int button, bool& taken) {
  taken = false;
  // Every button but the right one counts as a left press, the middle one included.
  mouse_down_at(view_.back_point({double(x), double(y), 0}), button == kRightButton ? kPressRight : kPressLeft);
}

}  // namespace vz
