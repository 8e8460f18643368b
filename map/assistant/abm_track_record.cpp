/*
 * Records the walk's distance samples and picks from them the three beacons a cluster is solved
 * with. assign_samples tries each triple of the cluster's measured beacons, keeps the samples that
 * change smoothly and lie nearest the cluster, and grades the triple by how far its distances
 * vary. When writing, a qualifying triple fills the slots and the accepted samples. These pass
 * through link_cluster_track into linked_samples and through copy_linked_track into samples, so
 * the later stages work on copies.
 */
#include "map/assistant/abm_track_record.h"

#include <algorithm>
#include <cmath>

#include "base/settings/global_params.h"

namespace vz {

namespace {

// More accepted samples than this make a triple the cluster's slots.
constexpr int32_t kFewestAccepted = 4;

// Carries over valid distances only, as the input for the nearest cluster test.
tauto_build_map_real_distances_item as_stream_sample(const tsimulate_record_track_item& r) {
  tauto_build_map_real_distances_item s;
  s.mobile_address = r.mobile_address;
  s.time = r.time;
  for (const auto& e : r.distances)
    if (e.valid) s.distances.push_back({e.beacon_address, e.distance, true});
  return s;
}

// The sample's valid distance to the address, the last matching entry winning.
bool valid_distance(const tsimulate_record_track_item& r, int32_t address, float& d) {
  bool found = false;
  for (const auto& e : r.distances)
    if (e.valid && e.beacon_address == address) d = e.distance, found = true;
  return found;
}

// The icons of the three beacons take the colour of the grade r.
void colour_triple(const std::array<int32_t, 3>& addresses, float r, const tabm_beacons_cluster& k,
                   std::array<int32_t, 256>& icons, const abm_assign_limits& limits) {
  // A triple below the red threshold leaves the icons as earlier triples set them.
  if (r < limits.red_threshold) return;
  for (int32_t a : addresses) {
    if (a < 0 || a > 255) continue;
    int32_t& icon = icons[size_t(a)];
    if (r < limits.yellow_threshold) {
      if (icon != kAbmIconSolved) icon = kAbmIconFair;
    } else if (k.solved) {
      icon = k.all_confirmed() ? kAbmIconConfirmed : kAbmIconSolved;
    } else {
      icon = kAbmIconGood;
    }
  }
}

// 2 is below red, 1 between red and yellow, 0 from yellow up; the solver takes a new best only at
// 0.
int32_t grade_status(float r, const abm_assign_limits& limits) {
  if (r < limits.red_threshold) return 2;
  return r < limits.yellow_threshold ? 1 : 0;
}

}  // namespace

// The mobile height travels in fix_first.z, from where assign_samples copies it into
// mobile_height. Invalid distances are kept with their flag.
tsimulate_record_track_item make_track_record(const tauto_build_map_real_distances_item& sample,
                                              double mobile_height) {
  tsimulate_record_track_item r;
  r.time = sample.time;
  r.mobile_address = sample.mobile_address;
  r.fix_first = {0, 0, mobile_height};
  for (const auto& e : sample.distances) {
    tsimulate_distance_entry d;
    d.beacon_address = e.beacon_address;
    d.valid = e.valid;
    d.distance = e.distance;
    r.distances.push_back(d);
  }
  return r;
}

// The returned index is taken under the same lock as the insertion, so another append cannot shift
// it.
int32_t tsimulate_record_track::append(const tsimulate_record_track_item& item) {
  std::lock_guard hold(lock_);
  items.push_back(item);
  return int32_t(items.size()) - 1;
}

void tsimulate_record_track::clear() {
  std::lock_guard hold(lock_);
  items.clear();
  // The counters refer to positions in items and must be reset with it.
  processed_index = applied_count = consumed_count = 0;
}

abm_assign_limits abm_assign_limits::from_settings() {
  const global_params& p = gparams();
  return {p.abm_cb_max_distance_jump, p.abm_cb_max_distance_deviation, p.abm_cb_distance_range_red_threshold,
          p.abm_cb_distance_range_yellow_threshold};
}

// Uses the track's excluded flag as scratch space, so its earlier values are lost even when not
// writing. Fewer than three measured beacons yield no triple.
void assign_samples(bool writing, tabm_beacons_cluster& k, const tabm_beacons_clusters& clusters,
                    std::vector<tsimulate_record_track_item>& track, std::array<int32_t, 256>& icon_colours,
                    const abm_assign_limits& limits) {
  // The cluster's beacons in the order the samples first measured them.
  std::vector<int32_t> addresses;
  for (const auto& r : track)
    for (const auto& e : r.distances)
      if (e.valid && k.has_beacon(e.beacon_address) &&
          std::find(addresses.begin(), addresses.end(), e.beacon_address) == addresses.end())
        addresses.push_back(e.beacon_address);

  // Which samples the cluster measured nearest is the same for every triple.
  std::vector<bool> nearest(track.size(), false);
  if (addresses.size() >= 3)
    for (size_t s = 0; s < track.size(); ++s) nearest[s] = clusters.nearest_cluster(as_stream_sample(track[s])) == &k;

  const size_t n = addresses.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      for (size_t l = j + 1; l < n; ++l) {
        const std::array<int32_t, 3> triple{addresses[i], addresses[j], addresses[l]};
        // The first sample is compared with zero, so its jump is its full distance: 8 m passes
        // only if both limits exceed 8.
        std::array<float, 3> last{}, last_jump{}, lo, hi{};
        lo.fill(float(kAbmNoValue));
        int32_t accepted = 0;
        // Here the flag means accepted for the triple at hand, so it is cleared before each one.
        for (auto& r : track) r.excluded = false;
        for (size_t s = 0; s < track.size(); ++s) {
          tsimulate_record_track_item& r = track[s];
          std::array<float, 3> d{};
          bool all = true;
          for (size_t u = 0; u < 3 && all; ++u) all = valid_distance(r, triple[u], d[u]);
          // A sample lacking one of the three distances is passed over and does not become the one
          // compared against.
          if (!all) continue;
          // A rejected sample still becomes the one the next is compared with.
          bool ok = true;
          for (size_t u = 0; u < 3; ++u) {
            const float jump = std::fabs(d[u] - last[u]);
            // Limits both the step and its change: distances 5.0, 5.4, 5.9 have steps of 0.4 and
            // 0.5, which differ by 0.1.
            ok = ok && jump < limits.max_distance_jump && std::fabs(jump - last_jump[u]) < limits.max_distance_deviation;
            last[u] = d[u], last_jump[u] = jump;
          }
          if (!ok || !nearest[s]) continue;
          ++accepted;
          r.excluded = true;
          for (size_t u = 0; u < 3; ++u) lo[u] = std::min(lo[u], d[u]), hi[u] = std::max(hi[u], d[u]);
        }
        if (accepted <= kFewestAccepted) continue;

        float r = float(kAbmNoValue);
        // The weakest beacon sets the grade: ranges of 2 to 10, 4 to 8 and 5 to 6 m give 0.8, 0.5
        // and 0.17, so r is 0.17. A largest distance of 0 counts as no spread.
        for (size_t u = 0; u < 3; ++u) r = std::min(r, hi[u] > 0 ? (hi[u] - lo[u]) / hi[u] : 0.0f);
        // Each qualifying triple overwrites the one before, so the last one in order supplies the
        // slots, samples and status together.
        if (writing) {
          k.finished = {false, false};
          // The triple is rotated rather than swapped, which keeps its cyclic order: (a, b, c)
          // with reference b becomes (c, a, b).
          std::array<int32_t, 3> slots = triple;
          // The operator's reference beacon always ends in slot 2.
          if (triple[0] == k.reference_address) slots = {triple[1], triple[2], triple[0]};
          else if (triple[1] == k.reference_address) slots = {triple[2], triple[0], triple[1]};
          for (size_t u = 0; u < 3; ++u) k.cluster_slots[u].address = slots[u];
          k.accepted_samples.clear();
          for (size_t s = 0; s < track.size(); ++s) {
            const tsimulate_record_track_item& t = track[s];
            if (!t.excluded) continue;
            tsimulate_record_track_item_linked linked;
            linked.sample.mobile_address = t.mobile_address;
            linked.sample.time = t.time;
            for (const auto& e : t.distances)
              if (k.has_beacon(e.beacon_address)) linked.sample.distances.push_back({e.beacon_address, e.distance, e.valid});
            linked.mobile_height = t.fix_first.z;
            linked.fix_first = t.fix_first;
            linked.fix_second = t.fix_second;
            // Still true here, as only accepted samples get this far; evaluate_cluster clears it
            // at the start of a trial.
            linked.excluded = t.excluded;
            linked.track_index = int32_t(s);
            k.accepted_samples.push_back(std::move(linked));
          }
          k.slot_status = grade_status(r, limits);
        }
        colour_triple(triple, r, k, icon_colours, limits);
      }
  // Runs even when no triple qualified, in which case the earlier accepted samples are linked
  // again.
  if (writing) link_cluster_track(k);
}

void link_cluster_track(tabm_beacons_cluster& k) { k.linked_samples = k.accepted_samples; }

// The solver writes fixes and exclusions into samples, so it gets its own copy and the linked
// track stays unchanged.
void copy_linked_track(tabm_beacons_cluster& k) { k.samples = k.linked_samples; }

// Entries are only flagged, not removed, so the indices kept in track_index stay valid.
void invalidate_cluster_distances(const tabm_beacons_cluster& k, std::vector<tsimulate_record_track_item>& track) {
  for (auto& r : track)
    for (auto& e : r.distances)
      if (k.has_beacon(e.beacon_address)) e.valid = false;
}

}  // namespace vz
