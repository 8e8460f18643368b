/*
 * Keeps the membership of beacons in clusters and the bookkeeping around it: origins, reference
 * beacons, confirmations, merges and the map's focus list. Beacons flow from the device list
 * through collect_beacon into the first cluster, and the progress tree is rebuilt when one was
 * new. Clusters live on the heap behind unique pointers, so their addresses survive growth of the
 * list, while merges name them by id and are dropped separately from the clusters.
 */
#include "map/assistant/abm_clusters.h"

#include <algorithm>
#include <cmath>

#include "map/assistant/assistant_links.h"

namespace vz {

// Cluster 1 starts at (0, 0) and cluster 3 at (20, 0). The anchor copies the origin member, which
// therefore has to stay declared before it.
tabm_beacons_cluster::tabm_beacons_cluster(tabm_beacons_clusters* owner, int32_t id)
    : owner(owner), id(id), origin{(id - 1) * kAbmClusterSpacing, 0}, anchor(origin) {
  location_quality.cluster = this;
}

int32_t tabm_beacons_cluster::beacon_index(int32_t address) const {
  for (size_t i = 0; i < beacons.size(); ++i)
    if (beacons[i].address == address) return int32_t(i);
  return -1;
}

bool tabm_beacons_cluster::add_beacon(int32_t address) {
  if (has_beacon(address)) return false;
  tabm_cluster_beacon b;
  b.address = address;
  beacons.push_back(b);
  // The new beacon has no position yet and does not count here; the call pulls the anchor onto the
  // corner of the beacons already placed.
  recompute_origin(true);
  return true;
}

bool tabm_beacons_cluster::remove_beacon(int32_t address) {
  const int32_t i = beacon_index(address);
  if (i < 0) {
    recompute_origin(false);
    return false;
  }
  beacons.erase(beacons.begin() + i);
  // A reference must be a member, so it is released together with the beacon.
  if (reference_address == address) reference_address = -1;
  return true;
}

tvector_2d tabm_beacons_cluster::centre() const {
  double sx = 0, sy = 0;
  int n = 0;
  for (const tabm_cluster_beacon& b : beacons) {
    if (b.position_unknown) continue;
    sx += b.position.x, sy += b.position.y, ++n;
  }
  // With no placed beacon the divisor becomes 1 and the centre is (0, 0) instead of a division by
  // zero.
  const double d = n ? n : 1;
  return {sx / d, sy / d};
}

float tabm_beacons_cluster::farthest_beacon_distance(const tvector_3d& p) const {
  float best = 0;
  for (const tabm_cluster_beacon& b : beacons)
    if (!b.position_unknown) best = std::max(best, float(vector_3d_distance(p, b.position, kDistance3d)));
  return best;
}

float tabm_beacons_cluster::nearest_beacon_distance(const tvector_3d& p) const {
  float best = float(kAbmNoValue);
  for (const tabm_cluster_beacon& b : beacons)
    if (!b.position_unknown) best = std::min(best, float(vector_3d_distance(p, b.position, kDistance3d)));
  return best;
}

// The origin is the lower corner of the placed beacons' bounding box. The smallest x and y are
// searched independently, so it need not coincide with a beacon: (1, 5) and (4, 2) give (1, 2).
// Coordinates have to lie below kAbmNoValue for the search to find them.
void tabm_beacons_cluster::recompute_origin(bool move_anchor) {
  double x = kAbmNoValue, y = kAbmNoValue;
  bool any = false;
  for (const tabm_cluster_beacon& b : beacons) {
    if (b.position_unknown) continue;
    any = true;
    if (b.position.x < x) x = b.position.x;
    if (b.position.y < y) y = b.position.y;
  }
  // A cluster whose beacons are all unplaced keeps its starting place apart from the others.
  if (!any) return;
  origin = {x, y};
  if (move_anchor) anchor = origin;
}

// True for a cluster without beacons, so a caller that needs members has to check for them as
// well.
bool tabm_beacons_cluster::all_confirmed() const {
  return std::all_of(beacons.begin(), beacons.end(), [](const tabm_cluster_beacon& b) { return b.confirmed; });
}

bool tabm_beacons_cluster::all_approached() const {
  return std::all_of(beacons.begin(), beacons.end(), [](const tabm_cluster_beacon& b) { return b.approached; });
}

bool tabm_beacons_cluster::is_merged() const {
  if (!owner) return false;
  return std::any_of(owner->merges.begin(), owner->merges.end(),
                     [this](const tabm_merge_record& m) { return m.cluster_a == id || m.cluster_b == id; });
}

// The first cluster in the list counts as anchored without being rotated. The test is by place in
// the list, so when the first one is removed its successor takes over that role.
bool tabm_beacons_cluster::is_anchored() const {
  return rotated || (owner && owner->count() > 0 && &owner->at(0) == this);
}

void tabm_beacons_cluster::clear_confirmations() {
  for (tabm_cluster_beacon& b : beacons) b.confirmed = false;
}

void tabm_beacons_cluster::clear_approaches() {
  for (tabm_cluster_beacon& b : beacons) b.approached = false;
}

void tabm_beacons_cluster::focus_on_cluster() {
  if (owner) owner->focus_on_clusters(id, id);
}

// ---- the list ----

bool tabm_beacons_clusters::collected(int32_t address) const {
  if (address < 0 || address > 255) return false;
  // Eight words of 32 bits cover addresses 0 to 255: address 70 is bit 6 of word 2.
  return (collected_addresses[size_t(address) / 32] >> (address % 32)) & 1u;
}

void tabm_beacons_clusters::mark_collected(int32_t address) {
  if (address < 0 || address > 255) return;
  collected_addresses[size_t(address) / 32] |= 1u << (address % 32);
}

// A marked address is refused even if it is in no cluster any more, so a beacon taken out later
// does not come back by itself. One that was placed by hand is refused without being marked.
bool tabm_beacons_clusters::collect_beacon(int32_t address) {
  if (address < 0 || address > 255 || collected(address)) return false;
  // A beacon the operator already placed in some cluster stays where it is: it is never
  // taken into the first cluster a second time.
  if (cluster_of_beacon(address)) return false;
  mark_collected(address);
  tabm_beacons_cluster& target = clusters.empty() ? add_cluster() : at(0);
  target.add_beacon(address);
  return true;
}

// Gaps are not filled: ids 1 and 3 give 4, and an empty list gives 1. Once the cluster with the
// highest id is gone its id is handed out again, so merges that name it have to be removed first.
int32_t tabm_beacons_clusters::next_id() const {
  int32_t largest = 0;
  for (const auto& c : clusters) largest = std::max(largest, c->id);
  return largest + 1;
}

tabm_beacons_cluster& tabm_beacons_clusters::add_cluster() {
  clusters.push_back(std::make_unique<tabm_beacons_cluster>(this, next_id()));
  return *clusters.back();
}

// Not a pure query: a reference whose device is gone or no longer an active beacon is released on
// the way. The search stops at the first hit, so stale references in later clusters stay until a
// later call.
tabm_beacons_cluster* tabm_beacons_clusters::cluster_without_reference() {
  for (const auto& c : clusters) {
    if (c->reference_address < 0) return c.get();
    if (!links().devices->has_device(c->reference_address) ||
        !links().devices->is_active_beacon(c->reference_address)) {
      c->reference_address = -1;
      return c.get();
    }
  }
  return nullptr;
}

// Expects a real address, since -1 would match the first cluster that has no reference.
int32_t tabm_beacons_clusters::cluster_index_of_reference(int32_t address) const {
  for (size_t i = 0; i < clusters.size(); ++i)
    if (clusters[i]->reference_address == address) return int32_t(i);
  return -1;
}

// The strict comparison keeps the earlier cluster on a tie. An empty list gives id -1 with
// kAbmNoValue as the count.
std::pair<int32_t, int32_t> tabm_beacons_clusters::smallest_cluster() const {
  std::pair<int32_t, int32_t> best{int32_t(kAbmNoValue), -1};
  for (const auto& c : clusters)
    if (int32_t(c->beacons.size()) < best.first) best = {int32_t(c->beacons.size()), c->id};
  return best;
}

std::pair<int32_t, int32_t> tabm_beacons_clusters::largest_cluster() const {
  // Starting below zero lets a cluster with no beacons still win over the empty result.
  std::pair<int32_t, int32_t> best{-1, -1};
  for (const auto& c : clusters)
    if (int32_t(c->beacons.size()) > best.first) best = {int32_t(c->beacons.size()), c->id};
  return best;
}

tabm_beacons_cluster* tabm_beacons_clusters::cluster_of_beacon(int32_t address) const {
  for (const auto& c : clusters)
    if (c->has_beacon(address)) return c.get();
  return nullptr;
}

tabm_beacons_cluster* tabm_beacons_clusters::cluster_by_id(int32_t id) const {
  for (const auto& c : clusters)
    if (c->id == id) return c.get();
  return nullptr;
}

bool tabm_beacons_clusters::collect_beacons_from_devices() {
  bool any = false;
  for (const abm_device_view& d : links().devices->devices())
    if (d.active && !d.sleeping && d.identified && d.stationary_beacon) any |= collect_beacon(d.address);
  if (any) build_progress_tree();
  return any;
}

// Drops what was recorded and solved but keeps the clusters, their beacons with positions, and the
// merges.
void tabm_beacons_clusters::reset_for_rerecord() {
  for (const auto& c : clusters) {
    c->samples.clear();
    c->solved = false;
    c->solution_pending_check = false;
    c->mirror_check.state = 0;
    c->clear_confirmations();
    c->clear_approaches();
  }
}

// Destroys the cluster, so the pointer passed in is dead afterwards and the indexes of later
// clusters move down by one.
void tabm_beacons_clusters::remove_cluster(tabm_beacons_cluster* cluster) {
  std::erase_if(clusters, [cluster](const auto& c) { return c.get() == cluster; });
}

// Clearing first leaves at most one cluster flagged; an index out of range, such as -1, leaves
// none.
void tabm_beacons_clusters::set_located_cluster(int32_t index) {
  for (const auto& c : clusters) c->location_quality.is_located_cluster = false;
  if (index >= 0 && index < count()) at(index).location_quality.is_located_cluster = true;
}

void tabm_beacons_clusters::set_focus(const std::vector<int32_t>& addresses) {
  focus_addresses = addresses;
  links().map_view->set_focus_addresses(focus_addresses, kAbmFocusSeconds);
}

void tabm_beacons_clusters::add_focus(int32_t address) {
  if (std::find(focus_addresses.begin(), focus_addresses.end(), address) == focus_addresses.end())
    focus_addresses.push_back(address);
  // Sent even when the address was listed already, with the full focus time again.
  links().map_view->set_focus_addresses(focus_addresses, kAbmFocusSeconds);
}

bool tabm_beacons_clusters::any_merged() const {
  return std::any_of(clusters.begin(), clusters.end(), [](const auto& c) { return c->is_merged(); });
}

// Index 0 is skipped because the first cluster is anchored whatever its rotated flag says.
bool tabm_beacons_clusters::any_rotated_but_first() const {
  for (size_t i = 1; i < clusters.size(); ++i)
    if (clusters[i]->rotated) return true;
  return false;
}

void tabm_beacons_clusters::remove_merges_of(int32_t cluster_id) {
  std::erase_if(merges, [cluster_id](const tabm_merge_record& m) {
    return m.cluster_a == cluster_id || m.cluster_b == cluster_id;
  });
}

void tabm_beacons_clusters::clear_rotations_but_first() {
  for (size_t i = 1; i < clusters.size(); ++i) clusters[i]->rotated = false;
}

// Takes a member such as all_confirmed and is true for an empty list.
bool tabm_beacons_clusters::every_cluster(bool (tabm_beacons_cluster::*predicate)() const) const {
  return std::all_of(clusters.begin(), clusters.end(), [predicate](const auto& c) { return ((*c).*predicate)(); });
}

}  // namespace vz
