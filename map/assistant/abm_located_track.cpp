#include "map/assistant/abm_located_track.h"

#include <algorithm>
#include <cmath>

namespace vz {

namespace {

// Each score keeps this much of its old value.
constexpr float kQualityKeep = 0.8f;
constexpr float kLocatedBonus = 0.2f;

float product(const tcluster_rovik_location_quality& q) {
  return (q.distance_stability + q.beacon_count + q.located_bonus) * q.inverse_distance;
}

}  // namespace

float location_quality_total(const tcluster_rovik_location_quality& q) { return product(q); }

void reset_location_quality(tcluster_rovik_location_quality& q) {
  q.inverse_distance = q.distance_stability = q.beacon_count = q.located_bonus = 0;
  q.total = 0;
  q.is_located_cluster = false;
  q.last_sample.distances.clear();
}

void update_location_quality(tcluster_rovik_location_quality& q, const tabm_beacons_cluster& cluster,
                             const tsimulate_record_track_item& sample) {
  q.total = product(q);
  int32_t n = 0, k = 0;
  float sum = 0, change = 0;
  for (const tsimulate_distance_entry& e : sample.distances) {
    if (!e.valid || !cluster.has_beacon(e.beacon_address)) continue;
    ++n;
    sum += e.distance;
    for (const auto& before : q.last_sample.distances) {
      if (!before.valid || before.beacon_address != e.beacon_address) continue;
      ++k;
      change += std::fabs(e.distance - before.distance);
    }
  }
  const float a = n < 2 ? 0.01f : 1.0f / (std::max(sum, 1.0f) / float(n));
  float b = 0;
  if (k >= 2) b = change <= 0.01f ? 0.01f : 0.01f / (change / float(k));
  const float c = float(n) / 3.0f * 0.5f;
  const float d = q.is_located_cluster ? kLocatedBonus : 0.0f;
  q.last_sample.mobile_address = sample.mobile_address;
  q.last_sample.time = sample.time;
  q.last_sample.distances.clear();
  for (const tsimulate_distance_entry& e : sample.distances)
    q.last_sample.distances.push_back({e.beacon_address, e.distance, e.valid});
  const auto blend = [](float fresh, float old) { return (1 - kQualityKeep) * fresh + kQualityKeep * old; };
  q.inverse_distance = blend(a, q.inverse_distance);
  q.distance_stability = blend(b, q.distance_stability);
  q.beacon_count = blend(c, q.beacon_count);
  q.located_bonus = blend(d, q.located_bonus);
}

bool tlocated_track_checker::run_holds(tabm_beacons_cluster& cluster,
                                       const std::vector<tsimulate_record_track_item>& track, int32_t i,
                                       const tvector_3d& p) {
  // A fix needs three fixes before it in the same cluster, each a step away, to be trusted.
  if (i <= 4) return false;
  tvector_3d newer = p;
  for (int32_t j = i - 1; j >= i - 3; --j) {
    tvector_3d q;
    if (!locate_(cluster, track[size_t(j)], q)) return false;
    if (vector_3d_distance(q, newer, kDistanceHorizontal) > kLocatedRunStep) return false;
    newer = q;
  }
  return true;
}

std::optional<located_sample> tlocated_track_checker::check(tabm_beacons_clusters& clusters,
                                                            const std::vector<tsimulate_record_track_item>& track,
                                                            int32_t i) {
  if (i < 0 || size_t(i) >= track.size()) return std::nullopt;
  const tsimulate_record_track_item& r = track[size_t(i)];
  int32_t best = -1;
  float best_total = -1;
  for (int32_t c = 0; c < clusters.count(); ++c) {
    tabm_beacons_cluster& k = clusters.at(c);
    if (!k.solved) continue;
    update_location_quality(k.location_quality, k, r);
    const float t = k.location_quality.total;
    if (t > best_total) best_total = t, best = c;
  }
  if (best < 0) return std::nullopt;
  tabm_beacons_cluster& k = clusters.at(best);
  tvector_3d p;
  if (!locate_(k, r, p) || !run_holds(k, track, i, p)) return std::nullopt;
  if (have_last_) {
    const double seconds = (double(r.time) - double(last_time_)) / 1000.0;
    const double speed = vector_3d_distance(p, last_position_, kDistanceHorizontal) / seconds;
    // Zero seconds gives an infinite or undefined speed, which is no walk either.
    if (!(speed < kLocatedMaxSpeed)) return std::nullopt;
  }
  if (!(location_quality_total(k.location_quality) > k.location_quality.total)) return std::nullopt;
  have_last_ = true;
  last_position_ = p;
  last_time_ = r.time;
  clusters.set_located_cluster(best);
  return located_sample{best, p};
}

}  // namespace vz
