// The geometry of the submaps: their turns and shifts before they reach the modem, the
// point they turn about, the service area's moves, extent and audible frequencies, the
// floor test and the colours they are drawn in.
#include "map/data/submap_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "base/device_helpers/device_type_helpers.h"
#include "map/data/submap_model.h"
#include "map/view/polled_positions.h"

namespace vz {

namespace {

// Stands in until a real link is installed, so callers need no null test. Screen and map
// coordinates are the same, nothing is nailed, each floor counts as visible, and the frequency of
// -1 reads as unknown.
class no_moves : public submap_moves_links {
 public:
  bool view_exists() override { return false; }
  tvector_3d screen_to_map(double x, double y) override { return {x, y, 0}; }
  tvector_3d map_to_screen(const tvector_3d& p) override { return p; }
  double view_scale() override { return 1; }
  void set_item_position(uint8_t, const tvector_3d&) override {}
  void shift_items(const std::array<bool, 256>&, float, float) override {}
  bool all_floors_shown() override { return true; }
  bool z_visible(int32_t) override { return true; }
  void repaint() override {}
  int32_t nail_kinds(uint8_t) override { return 0; }
  int32_t frequency_hz(uint8_t) override { return -1; }
  void write_submap_params() override {}
  bool ctrl_held() override { return false; }
  void show_notice(const std::string&, int, color_t, int) override {}
  void post_drag_message(const std::string&, int, color_t) override {}
  bool assistant_running() override { return false; }
  bool assistant_in_setup() override { return false; }
  void assistant_set_beacon_position(uint8_t, double, double) override {}
  void place_beacon(uint8_t, double, double) override {}
};

// Only the first points of a service area travel to the modem.
constexpr size_t kServiceAreaPoints = 8;
// A turn of more than this (1/100 degree) snaps to a right angle it crosses.
constexpr int32_t kLargeTurn = 200;
constexpr int32_t kFullTurn = 36000;
// In metres, like the service area coordinates it walks over.
constexpr double kFrequencyGridStep = 0.5;
// The frequency grid covers at most this many steps a side: a service area kilometres out
// (a corrupt record) must not stall the program.
constexpr double kMaxGridSteps = 1000;
// Frequency indexes 0 to 9 are counted; an index outside that range is ignored.
constexpr int kFrequencySlots = 10;

submap_moves_links& moves() { return *submap_moves_link(); }

}  // namespace

submap_moves_links*& submap_moves_link() {
  // Returned by reference so that a program can install its own link by assignment. Function
  // statics make the neutral link ready at the first call, whatever the start-up order. The
  // pointer must not be set to null, since moves() dereferences it unchecked.
  static no_moves neutral;
  static submap_moves_links* link = &neutral;
  return link;
}

color_t submap_light_color(color_t c) { return color_lighten(c, 60); }

color_t submap_fill_colour(color_t c) {
  const hsl h = color_to_hsl(c);
  // Lightness is raised by 80 on a scale of 255 and stops at white, while hue and saturation are
  // kept. A lightness of 0.5 becomes (127.5 + 80) / 255, about 0.81.
  const double lightness = std::min(255.0, h.l * 255.0 + 80.0);
  return hsl_to_color(h.h, h.s, lightness / 255.0);
}

// ---- tsubmap ----

void tsubmap::rotate_point(double& x, double& y, double degrees) {
  // A positive angle turns clockwise when y points up: (1, 0) turned by 90 degrees becomes (0,
  // -1). Both results are computed before either input is overwritten.
  const double a = degrees * std::numbers::pi / 180.0;
  const double nx = y * std::sin(a) + x * std::cos(a);
  const double ny = y * std::cos(a) - x * std::sin(a);
  x = nx;
  y = ny;
}

bool tsubmap::channel_centre(double& x, double& y) {
  // Both outputs are zero when the answer is false, so callers should go by the return value.
  x = y = 0;
  if (!owner_) return false;
  submaps_links& links = owner_->links();
  double sx = 0, sy = 0;
  int32_t counted = 0;
  taffine_transform_submap_plane& p = plane();
  for (const tsubmap_member& m : members_) {
    if (m.address == 0) continue;
    const submaps_links::device_facts f = links.device(m.address);
    if (!f.present || f.robot || f.sleeping || !f.beacon) continue;
    // A channel without a place on the map cannot pull the centre anywhere: left out.
    tvector_3d at;
    if (!links.map_position(m.address, at)) continue;
    // The average is taken in the submap's plane, the coordinates in which its service area and
    // turning point are held.
    const tvector_3d in_plane = p.back_point(at);
    // A beacon weighs as much as its channels, and at least one. Two channels at x = 0 and one at
    // x = 3 give a centre of 1, not 1.5.
    const int32_t channels = std::max(1, f.channel_count);
    sx += channels * in_plane.x;
    sy += channels * in_plane.y;
    counted += channels;
  }
  if (counted == 0) return false;
  x = sx / counted + owner_->pending_move.shift_x;
  y = sy / counted + owner_->pending_move.shift_y;
  return true;
}

void tsubmap::rotation_centre(double& x, double& y) {
  // The submap's own shift is the usual turning point; what follows replaces it only in one
  // special arrangement.
  x = settings.x_shift;
  y = settings.y_shift;
  if (!owner_) return;
  const uint8_t first = starting_beacons[0], second = starting_beacons[1];
  const bool two_channels = awake_channel_count() == 2;
  const bool trilateration_outside = !has_beacon(uint8_t(settings.trilat_start));
  // Two channels hanging off a beacon another submap holds: the submap swings about it.
  if (two_channels && trilateration_outside && owner_->other_submap_with_beacon(second, this) &&
      !owner_->other_submap_with_beacon(first, this)) {
    tvector_3d at;
    if (owner_->links().map_position(second, at)) {
      const tvector_3d in_plane = plane().back_point(at);
      // The member's map position does not yet include the shift still pending, so that is added
      // to match where the submap will be.
      x = in_plane.x + owner_->pending_move.shift_x;
      y = in_plane.y + owner_->pending_move.shift_y;
    } else {
      channel_centre(x, y);
    }
  }
}

void tsubmap::apply_pending_to_service_area() {
  if (!owner_) return;
  const tpending_map_move& move = owner_->pending_move;
  double cx = 0, cy = 0;
  // The centre is found once, before any corner changes, so that all corners turn about the same
  // point.
  if (move.rotation != 0) rotation_centre(cx, cy);
  const size_t n = std::min(service_area.size(), kServiceAreaPoints);
  for (size_t i = 0; i < n; ++i) {
    tvector_3d& p = service_area[i];
    // The shift comes before the turn, because the centre already lies at the shifted place. A
    // corner at (2, 0) with a saved shift of 1 in x goes to (3, 0); turned 90 degrees about (1, 0)
    // it ends at (1, -2).
    p.x += move.saved_x;
    p.y += move.saved_y;
    if (move.rotation != 0) {
      double dx = p.x - cx, dy = p.y - cy;
      rotate_point(dx, dy, move.rotation / 100.0);
      p.x = cx + dx;
      p.y = cy + dy;
    }
  }
  mark_service_area_changed();
}

void tsubmap::shift_service_area(double dx, double dy) {
  const size_t n = std::min(service_area.size(), kServiceAreaPoints);
  for (size_t i = 0; i < n; ++i) {
    service_area[i].x += dx;
    service_area[i].y += dy;
  }
  mark_service_area_changed();
}

void tsubmap::mark_service_area_changed() { service_area_changed = true; }

void tsubmap::set_service_area_owner(const std::string& source) {
  // This flag lets apply_submap_params keep the zone when the modem's answer differs.
  service_area_owner_user = true;
  owner_time = owner_ ? owner_->links().now_days() : 0;
  owner_source = source;
  mark_service_area_changed();
}

void tsubmap::add_outline_point(const tvector_3d& p) { outline_points.push_back(p); }

void tsubmap::extent::take(double x, double y) {
  min_x = std::min(min_x, x);
  min_y = std::min(min_y, y);
  max_x = std::max(max_x, x);
  max_y = std::max(max_y, y);
}

tsubmap::extent tsubmap::service_area_bounds() {
  // The result is also kept in the submap, where the frequency search uses it as a quick test. The
  // corners are taken from the plane to the map first, so a turned or tilted area gets its true
  // extent there.
  bounds = {};
  taffine_transform_submap_plane& p = plane();
  for (const tvector_3d& corner : service_area) {
    const tvector_3d at = p.forward_point({corner.x, corner.y, 0});
    bounds.take(at.x, at.y);
  }
  return bounds;
}

void tsubmap::update_frequency_indexes() {
  for (tsubmap_member& m : members_) {
    const int32_t hz = moves().frequency_hz(m.address);
    // A negative frequency means unknown and must not be matched to the nearest index, or the
    // beacon would be counted as audible.
    m.frequency_index = hz < 0 ? -1 : usound_freq_nearest_index(hz);
  }
}

bool tsubmap::on_visible_floor() {
  submap_moves_links& l = moves();
  if (l.all_floors_shown()) return true;
  bool any_item = false;
  for (const tsubmap_member& m : members_) {
    tvector_3d at;
    if (!owner_ || !owner_->links().map_position(m.address, at)) continue;
    any_item = true;
    // The visibility test takes whole millimetres: 2.5 m is passed as 2500.
    if (l.z_visible(int32_t(std::lround(at.z * 1000)))) return true;
  }
  // The submap's own height decides only if no member has a place on the map; one placed member is
  // enough to set it aside.
  return !any_item && l.z_visible(int32_t(std::lround(settings.z_shift * 1000.0)));
}

// ---- tsubmaps_list: the pending whole-map move ----

bool tsubmaps_list::has_pending_map_move() const {
  const tpending_map_move& m = pending_move;
  // Looks at the move not yet written to the service area. A drag still in pixels does not count
  // until commit_submap_drag turns it into an offset.
  return m.rotation != 0 || m.offset_x != 0 || m.offset_y != 0;
}

void tsubmaps_list::reset_pending_move() {
  tpending_map_move& m = pending_move;
  m.drag_x = m.drag_y = 0;
  // The shift is handed on before it is cleared: the saved values are what
  // apply_pending_to_service_area adds later. The total turn and the offsets stay until
  // apply_pending_rotation.
  m.saved_x = m.shift_x;
  m.saved_y = m.shift_y;
  m.shift_x = m.shift_y = m.shift_z = 0;
  m.rotation_step = 0;
}

void tsubmaps_list::apply_pending_rotation() {
  // The area must take the move before the values are zeroed, or the move is lost. They are zeroed
  // even without a current submap.
  if (tsubmap* s = current_submap()) s->apply_pending_to_service_area();
  pending_move.offset_x = pending_move.offset_y = 0;
  pending_move.rotation = 0;
  pending_move.saved_x = pending_move.saved_y = 0;
  rotation_edited = false;
}

void tsubmaps_list::apply_pending_shift() {
  tsubmap* s = current_submap();
  if (!s || !links_->devices_exist()) return;
  const tpending_map_move& m = pending_move;
  clear_chain_marks();
  s->mark_chain(0);
  // The current submap's settings are shifted by hand here, and its mark is then removed so that
  // shift_marked_submaps does not shift them again.
  s->settings.x_shift += m.shift_x;
  s->settings.y_shift += m.shift_y;
  s->settings.z_shift += m.shift_z;
  // The selected submap's own area takes the shift with the write (the saved shift).
  s->visited = false;
  shift_marked_submaps(m.shift_x, m.shift_y, m.shift_z);
  // Its members move with it on the map, each once with the rest of the chain.
  std::array<bool, 256> marked{};
  for (const tsubmap_member& member : s->members()) marked[member.address] = true;
  // Beacons shared with the chain were already moved by shift_marked_submaps, so they are struck
  // out after all members are entered. With members 1 and 2 here and 2 and 3 in a neighbour, only
  // 1 is still to be moved.
  for (const auto& other : submaps_)
    if (other->visited)
      for (const tsubmap_member& member : other->members()) marked[member.address] = false;
  moves().shift_items(marked, m.shift_x, m.shift_y);
  clear_chain_marks();
  reset_pending_move();
  moves().repaint();
}

bool tsubmaps_list::commit_submap_drag() {
  tsubmap* s = current_submap();
  tpending_map_move& m = pending_move;
  if (!s || !links_->devices_exist() || (m.drag_x == 0 && m.drag_y == 0)) return false;
  const double scale = moves().view_scale();
  // An unusable scale leaves the drag untouched, so it can still be committed later.
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  const float dx = float(m.drag_x / scale), dy = float(m.drag_y / scale);
  // The offsets add up over several drags until the next write, while the shift is used up at once
  // by apply_pending_shift.
  m.offset_x += dx;
  m.offset_y += dy;
  m.shift_x += dx;
  m.shift_y += dy;
  m.drag_x = m.drag_y = 0;
  apply_pending_shift();
  hold_coordinates_packs(kChainMoveHoldChecks);
  moves().write_submap_params();
  return true;
}

void tsubmaps_list::rotate_current_submap(int32_t step) {
  if (!current_submap() || !links_->devices_exist()) return;
  pending_move.rotation_step += step;
  rotation_edited = true;
  // The single step decides, not the sum: 200 turns freely, while 201 may stop at a right angle.
  rotate_step(std::abs(step) > kLargeTurn);
  moves().repaint();
}

void tsubmaps_list::rotate_step(bool large) {
  tsubmap* s = current_submap();
  if (!s) return;
  tpending_map_move& m = pending_move;
  const int32_t current = s->settings.rotation_centideg;
  // A positive step lowers the stored angle but raises the pending rotation, which fits the
  // clockwise sense of rotate_point.
  int32_t next = current - m.rotation_step;
  if (large) {
    // A big step that crosses a right angle stops on it.
    static constexpr int32_t kRightAngles[] = {0, 90, 180, 270, 360, -90, -180, -270, -360};
    // The comparisons are strict, so starting or landing on a right angle is no crossing. From
    // 8900 with a step of -300 the target is 9200; 9000 lies between, so the turn stops there.
    const int32_t lo = std::min(current, next), hi = std::max(current, next);
    for (int32_t k : kRightAngles)
      if (k * 100 > lo && k * 100 < hi) {
        next = k * 100;
        // The step is cut to the turn actually made, here 8900 - 9000 = -100. The service area
        // would otherwise turn further than the submap.
        m.rotation_step = current - next;
        break;
      }
  }
  // The stored angle stays between -35999 and 35999: 36000 becomes 0 and -36100 becomes -100.
  if (next > kFullTurn - 1) next %= kFullTurn;
  if (next < -(kFullTurn - 1)) next = -((-next) % kFullTurn);
  s->settings.rotation_centideg = next;
  // The total must be updated before reset_pending_move, which clears the step.
  m.rotation += m.rotation_step;
  reset_pending_move();
}

void tsubmaps_list::submap_point_to_screen(tsubmap* submap, const tvector_3d& point, double extra_degrees, double& x,
                                           double& y) {
  x = y = 0;
  if (!submap) return;
  // The map window's drag of the submap is still in pixels (y down on the screen).
  const double off_x = pending_move.drag_x, off_y = -pending_move.drag_y;
  tvector_3d p = point;
  // Without a pending turn the point is projected as it is, and extra_degrees has no effect.
  if (pending_move.rotation != 0) {
    taffine_transform_submap_plane& plane = submap->plane();
    tvector_3d in_plane = plane.back_point(point);
    double cx = 0, cy = 0;
    submap->rotation_centre(cx, cy);
    double dx = in_plane.x - cx, dy = in_plane.y - cy;
    tsubmap::rotate_point(dx, dy, pending_move.rotation / 100.0 + extra_degrees);
    in_plane.x = cx + dx;
    in_plane.y = cy + dy;
    p = plane.forward_point(in_plane);
  }
  const tvector_3d s = moves().map_to_screen(p);
  x = s.x + off_x;
  y = s.y + off_y;
}

int32_t tsubmaps_list::max_frequencies_in_service_areas() {
  bounds = {};
  for (auto& s : submaps_) {
    s->update_frequency_indexes();
    const tsubmap::extent e = s->service_area_bounds();
    // A minimum above the maximum marks an empty extent, which must not stretch the common bounds.
    if (e.min_x > e.max_x) continue;
    bounds.take(e.min_x, e.min_y);
    bounds.take(e.max_x, e.max_y);
  }
  // One sum tests all four limits, since a NaN or infinity in any of them makes it non-finite. The
  // loops below could not be bounded with such limits.
  if (bounds.min_x > bounds.max_x || !std::isfinite(bounds.min_x + bounds.max_x + bounds.min_y + bounds.max_y))
    return 0;
  // An area 100 m wide is sampled each 0.5 m, in 200 steps; one 2000 m wide gets a 2 m step to
  // stay within a thousand.
  const double step_x = std::max(kFrequencyGridStep, (bounds.max_x - bounds.min_x) / kMaxGridSteps);
  const double step_y = std::max(kFrequencyGridStep, (bounds.max_y - bounds.min_y) / kMaxGridSteps);
  int32_t best = 0;
  for (double x = bounds.min_x; x < bounds.max_x; x += step_x)
    for (double y = bounds.min_y; y < bounds.max_y; y += step_y) {
      std::array<bool, kFrequencySlots> heard{};
      for (auto& s : submaps_) {
        // The cheap box test spares most of the polygon work. It relies on the bounds filled by
        // the first loop, and fewer than three points enclose nothing.
        if (!s->bounds.contains(x, y) || s->service_area.size() < 3) continue;
        // The service area is held in plane coordinates, so the map sample is taken there before
        // the polygon test.
        const tvector_3d in_plane = s->plane().back_point({x, y, 0});
        if (!point_in_polygon(in_plane.x, in_plane.y, s->service_area)) continue;
        for (const tsubmap_member& m : s->members())
          if (m.frequency_index >= 0 && m.frequency_index < kFrequencySlots) heard[size_t(m.frequency_index)] = true;
      }
      // Slots are flags, so beacons sharing a frequency count once. The result is the largest
      // number of different frequencies found at a single sample.
      best = std::max(best, int32_t(std::count(heard.begin(), heard.end(), true)));
    }
  return best;
}

}  // namespace vz
