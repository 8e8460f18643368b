// Chains of submaps: submaps that share a beacon move as one, so a shared beacon stays
// where each of its submaps expects it. The walks mark the submaps of a chain; the moves
// shift every marked submap, its service area and its members on the map.
#include <algorithm>
#include <cmath>

#include "map/data/submap_geometry.h"
#include "map/data/submap_model.h"
#include "map/view/polled_positions.h"

namespace vz {

namespace {

// The link is looked up on each call, so a link installed later takes effect here too.
submap_moves_links& moves() { return *submap_moves_link(); }

}  // namespace

// ---- walks ----

namespace {

// Marks the submap at a level; submaps holding one of its members are walked one level
// deeper (with tracking_only, only those used for tracking and awake), and a submap met
// again keeps the lowest level it was reached at.
void walk_chain(tsubmap& submap, int32_t level, bool tracking_only) {
  // Marking before the walk goes deeper is what ends it when submaps share beacons in a ring. The
  // starting submap is marked even if it would fail the tracking test, which applies only to the
  // submaps reached from it.
  submap.visited = true;
  submap.depth = level;
  tsubmaps_list* list = submap.owner();
  if (!list) return;
  for (size_t i = 0; i < submap.members().size(); ++i) {
    const uint8_t address = submap.members()[i].address;
    for (int32_t k = 0; k < list->count(); ++k) {
      tsubmap* s = list->at(k);
      if (s->visited) {
        s->depth = std::min(s->depth, level + 1);
      } else if ((!tracking_only || s->is_tracking()) && s->has_beacon(address)) {
        walk_chain(*s, level + 1, tracking_only);
      }
    }
  }
}

}  // namespace

// Marks are not cleared first. The caller starts with clear_chain_marks, or deliberately leaves
// marks standing, because the walk does not enter a submap that is already marked.
void tsubmap::mark_chain(int32_t level) { walk_chain(*this, level, false); }

void tsubmap::mark_tracking_chain(int32_t level) { walk_chain(*this, level, true); }

void tsubmap::mark_follow_chain() {
  // This walk has its own mark, so it can run while the visited marks of another walk stand. A
  // submap marked beforehand acts as a barrier: follow_selected_submap marks the selected one so
  // that the walk cannot pass through it.
  visited2 = true;
  if (!owner_) return;
  for (size_t i = 0; i < members_.size(); ++i) {
    const uint8_t address = members_[i].address;
    for (int32_t k = 0; k < owner_->count(); ++k) {
      tsubmap* s = owner_->at(k);
      if (!s->visited2 && s->is_tracking() && s->has_beacon(address)) s->mark_follow_chain();
    }
  }
}

// The visited2 marks are left alone; follow_selected_submap resets those itself.
void tsubmaps_list::clear_chain_marks() {
  for (auto& s : submaps_) {
    s->visited = false;
    s->depth = 0;
  }
}

namespace {

// Members of the marked submaps nailed of a requested kind, each once, in list order.
std::vector<uint8_t> nailed_of_marked(const tsubmaps_list& list, int32_t kinds, int32_t skip) {
  std::vector<uint8_t> out;
  for (int32_t k = 0; k < list.count(); ++k) {
    const tsubmap* s = list.at(k);
    if (!s->visited) continue;
    for (const tsubmap_member& m : s->members()) {
      // Addresses are bytes and skip is a wider signed number, so passing -1 leaves no member out.
      if (m.address == skip || std::find(out.begin(), out.end(), m.address) != out.end()) continue;
      // The kinds are bit flags: a beacon qualifies when it has at least one of the requested
      // kinds.
      if (moves().nail_kinds(m.address) & kinds) out.push_back(m.address);
    }
  }
  return out;
}

}  // namespace

std::vector<uint8_t> tsubmaps_list::collect_nailed_in_chain(uint8_t address, int32_t kinds) {
  clear_chain_marks();
  tsubmap* first = first_submap_with_beacon(address);
  // A beacon that belongs to no submap has no chain, so only its own nails are looked at.
  if (!first) return (moves().nail_kinds(address) & kinds) ? std::vector<uint8_t>{address} : std::vector<uint8_t>{};
  first->mark_chain(0);
  std::vector<uint8_t> out = nailed_of_marked(*this, kinds, -1);
  clear_chain_marks();
  return out;
}

std::vector<uint8_t> tsubmaps_list::collect_nailed_for_rotation(tsubmap* submap, uint8_t pivot, int32_t kinds) {
  clear_chain_marks();
  if (!submap) return {};
  // The turning submap is marked without walking from it, so that the pivot is not followed. With
  // members 5 and 6 and pivot 5, a submap holding 6 is walked, while one sharing just 5 stays out
  // unless another link leads to it.
  submap->visited = true;
  for (const tsubmap_member& m : submap->members()) {
    if (m.address == pivot) continue;
    // The visited test is repeated for each submap because one mark_chain call may already have
    // marked several later in the list.
    for (auto& s : submaps_)
      if (!s->visited && s->has_beacon(m.address)) s->mark_chain(1);
  }
  std::vector<uint8_t> out = nailed_of_marked(*this, kinds, pivot);
  clear_chain_marks();
  return out;
}

bool tsubmaps_list::chain_has_nailed(tsubmap* submap, int32_t kinds) {
  // Marks are wiped on entry and again before returning, so this must not be called between
  // marking a chain and shifting it.
  clear_chain_marks();
  if (!submap) return false;
  submap->visited = true;
  for (const tsubmap_member& m : submap->members())
    for (auto& s : submaps_)
      if (!s->visited && s->has_beacon(m.address)) s->mark_chain(1);
  const bool found = !nailed_of_marked(*this, kinds, -1).empty();
  clear_chain_marks();
  return found;
}

// ---- moves ----

void tsubmaps_list::shift_marked_submaps(float dx, float dy, float dz) {
  // Members are gathered in a table by address and shifted in one call after the loop. A beacon
  // shared by two marked submaps therefore moves once, not twice.
  std::array<bool, 256> members{};
  for (auto& s : submaps_) {
    if (!s->visited) continue;
    s->settings.x_shift += dx;
    s->settings.y_shift += dy;
    s->settings.z_shift += dz;
    s->shift_service_area(dx, dy);
    s->position_edited = true;
    for (const tsubmap_member& m : s->members()) members[m.address] = true;
  }
  moves().shift_items(members, dx, dy);
}

bool tsubmaps_list::move_chain(uint8_t address, double dx_px, double dy_px) {
  submap_moves_links& l = moves();
  // The hold is set before the checks, so it applies even when the move is then refused.
  hold_coordinates_packs(kChainMoveHoldChecks);
  // Subtracting the map point of the screen origin cancels the view's own offset and leaves just
  // the displacement.
  const tvector_3d a = l.screen_to_map(dx_px, dy_px), b = l.screen_to_map(0, 0);
  const float dx = float(a.x - b.x), dy = float(a.y - b.y);
  tsubmap* first = first_submap_with_beacon(address);
  if (!first || !std::isfinite(dx) || !std::isfinite(dy)) return false;
  clear_chain_marks();
  first->mark_chain(0);
  // The marks must stand until the shift is done, since it picks its submaps by them; the write
  // comes last so that it can carry the new shifts.
  shift_marked_submaps(dx, dy, 0);
  clear_chain_marks();
  l.write_submap_params();
  l.repaint();
  return true;
}

void tsubmaps_list::follow_floorplan_drag(double dx_px, double dy_px) {
  submap_moves_links& l = moves();
  hold_coordinates_packs(kChainMoveHoldChecks);
  const double scale = l.view_scale();
  if (!(scale > 0) || !std::isfinite(scale)) return;
  // Screen y runs down and map y runs up, hence the sign. At scale 100, a drag of 50 px right and
  // 20 px down gives +0.5 and -0.2.
  const double dx = dx_px / scale, dy = -dy_px / scale;
  // Each submap is judged by its own chain before any is moved. The collected list is needed
  // because chain_has_nailed clears the marks every time. A chain with an ether nail stays put
  // even if it also has a floor plan nail.
  std::vector<tsubmap*> following;
  for (auto& s : submaps_)
    if (chain_has_nailed(s.get(), kNailFloorPlan) && !chain_has_nailed(s.get(), kNailEther)) following.push_back(s.get());
  for (tsubmap* s : following) {
    s->settings.x_shift += float(dx);
    s->settings.y_shift += float(dy);
    s->shift_service_area(dx, dy);
    s->position_edited = true;
  }
  if (following.empty()) return;
  l.write_submap_params();
  l.repaint();
}

void tsubmaps_list::follow_selected_submap() {
  tsubmap* s = selected_;
  if (!s) return;
  submap_moves_links& l = moves();
  clear_chain_marks();
  s->mark_tracking_chain(0);
  std::array<bool, 256> moved_beacon{};
  // The selected submap starts in the list of moved ones, so the loop below leaves it where it is.
  std::vector<tsubmap*> moved_submaps{s};
  for (const tsubmap_member& m : s->members()) {
    if (m.address == s->starting_beacons[0]) continue;
    tvector_3d at;
    if (!links_->map_position(m.address, at)) continue;
    // The marks are rebuilt for each member, so that visited2 names just the submaps hanging on
    // this one. The selected submap must be marked again before the walks start.
    for (auto& other : submaps_) other->visited2 = false;
    s->visited2 = true;
    for (auto& other : submaps_)
      if (other.get() != s && other->is_tracking() && !other->visited2 && other->has_beacon(m.address))
        other->mark_follow_chain();
    double sx = 0, sy = 0;
    // Going to the screen with the pending drag and turn, then back to the map without them, gives
    // the place this member is heading for. The difference from its present place is what its
    // neighbours must follow.
    submap_point_to_screen(s, at, 0, sx, sy);
    const tvector_3d projected = l.screen_to_map(sx, sy);
    const double dx = projected.x - at.x, dy = projected.y - at.y;
    if (dx == 0 && dy == 0) continue;
    for (auto& other : submaps_) {
      tsubmap* t = other.get();
      // A submap reached through two members follows the first that displaces it; a second shift
      // would add up.
      if (!t->visited2 || std::find(moved_submaps.begin(), moved_submaps.end(), t) != moved_submaps.end()) continue;
      moved_submaps.push_back(t);
      t->settings.x_shift += float(dx);
      t->settings.y_shift += float(dy);
      t->shift_service_area(dx, dy);
      for (const tsubmap_member& tm : t->members()) {
        tvector_3d p;
        // The check by address keeps a beacon shared by several following submaps from being
        // displaced more than once.
        if (moved_beacon[tm.address] || !links_->map_position(tm.address, p)) continue;
        moved_beacon[tm.address] = true;
        l.set_item_position(tm.address, {p.x + dx, p.y + dy, p.z});
      }
    }
  }
  for (auto& other : submaps_) other->visited2 = false;
  clear_chain_marks();
  l.repaint();
}

}  // namespace vz
