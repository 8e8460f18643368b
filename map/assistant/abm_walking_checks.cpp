#include "map/assistant/abm_walking_checks.h"

#include <cmath>
#include <string>

#include "base/settings/global_params.h"
#include "map/assistant/abm_form.h"
#include "map/assistant/abm_geometry.h"
#include "map/assistant/abm_solver.h"
#include "map/assistant/abm_track_record.h"

namespace vz {

namespace {

// A located mobile beacon's item glides at most this often, over this long.
constexpr double kGlidePauseS = 3, kGlideS = 2.5, kGlideThreshold = 0.1;

double horizontal(const tvector_3d& a, const tvector_3d& b) { return vector_3d_distance(a, b, kDistanceHorizontal); }

// Which side of the line a→b the point c lies on (the sign of the cross product).
double side_of(const tvector_3d& a, const tvector_3d& b, const tvector_3d& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}  // namespace

void tabm_walking_checks::reset(tsimulate_map_logic&) {
  located_index = -1;
  previous_located_index = 0;
  miss_count = 0;
  last_located = {};
  approach_count = 0;
  counted_beacon_ = -1;
}

void tabm_walking_checks::consume_samples(tsimulate_map_logic& form) {
  std::lock_guard hold(form.track.lock());
  form.track.consumed_count = form.track.size();
}

void tabm_walking_checks::update_location_streak(tabm_beacons_cluster& k, const tvector_3d& p) {
  if (horizontal(p, k.last_fix) >= kAbmStreakStep) k.location_streak = 0;
  else ++k.location_streak;
  k.last_fix = p;
}

bool tabm_walking_checks::locate_in_cluster(tsimulate_map_logic& form, const tsimulate_record_track_item& record,
                                            tvector_3d& p, bool draw, tabm_beacons_cluster& k) {
  if (!k.solver.has_solution) return false;
  abm_map_view& view = *form.assistant.links.map_view;
  std::array<tvector_3d, 3> s;
  for (size_t i = 0; i < 3; ++i)
    if (!view.map_position(k.cluster_slots[i].address, s[i])) return false;
  tvector_3d mobile;
  if (!view.map_position(record.mobile_address, mobile)) return false;
  float d0 = -1, d1 = -1;
  for (const tsimulate_distance_entry& e : record.distances) {
    if (!e.valid) continue;
    if (e.beacon_address == k.cluster_slots[0].address) d0 = e.distance;
    if (e.beacon_address == k.cluster_slots[1].address) d1 = e.distance;
  }
  if (d0 < 0 || d1 < 0) return false;
  tvector_3d first, second;
  first.z = second.z = gparams().abm_default_rovik_height;
  if (!two_circle_fix(s[0], d0, s[1], d1, first, second)) return false;
  second.z = first.z;
  // The cluster's third beacon tells which of the two crossings is the cluster's side.
  const bool first_on_s2_side = (side_of(s[0], s[1], first) > 0) == (side_of(s[0], s[1], s[2]) > 0);
  p = first_on_s2_side ? first : second;
  if (draw) {
    const int32_t a = record.mobile_address;
    const double now = abm_now();
    if (a >= 0 && a < 256 && (now - form.last_glide[size_t(a)]) * 86400.0 > kGlidePauseS) {
      view.glide_item(a, p, kGlideS, kGlideThreshold);
      form.last_glide[size_t(a)] = now;
    }
    form.walker_address = a;
  }
  return true;
}

void tabm_walking_checks::check_moved_close(tsimulate_map_logic& form, const tsimulate_record_track_item& record) {
  if (form.approach_beacon != counted_beacon_) {
    counted_beacon_ = form.approach_beacon;
    approach_count = 0;
  }
  tabm_beacons_clusters& clusters = form.clusters();
  tabm_beacons_cluster* k = clusters.cluster_by_id(clusters.current_cluster);
  if (!k || k->all_approached()) return;
  abm_map_view& view = *form.assistant.links.map_view;
  const double height = gparams().abm_default_rovik_height;
  for (const tsimulate_distance_entry& e : record.distances) {
    if (!e.valid || e.beacon_address != form.approach_beacon) continue;
    tvector_3d b;
    if (!view.map_position(e.beacon_address, b)) continue;
    const double dz = height - b.z;
    // A distance shorter than the height difference has no horizontal part: NaN counts not.
    const double h = std::sqrt(double(e.distance) * e.distance - dz * dz);
    if (!(h < kAbmApproachRadius)) continue;
    if (++approach_count <= kAbmApproachSamples) continue;
    const int32_t i = k->beacon_index(e.beacon_address);
    if (i < 0 || k->beacons[size_t(i)].approached) continue;
    k->beacons[size_t(i)].approached = true;
    form.post_notice("Moved close to beacon n" + std::to_string(e.beacon_address) + " successfully", kAbmNoticeGreen,
                     5, 0);
    if (k->all_approached()) k->solution_pending_check = true;
  }
}

void tabm_walking_checks::take_sample(tsimulate_map_logic& form, tsimulate_record_track_item& record, int32_t index,
                                      bool) {
  check_moved_close(form, record);
  tabm_beacons_clusters& clusters = form.clusters();
  const int32_t n = clusters.count();
  // Every trial writes p: the marks and the merge use the last successful one.
  tvector_3d p;
  bool located = false;
  // A steady fix in the located cluster is where the walker stands in it.
  const auto steady_fix = [&](tabm_beacons_cluster& k) {
    if (k.location_streak <= 2 || index < 0) return;
    record.fix_second = p;
    record.cluster_id = k.id;
  };
  if (located_index >= 0) {
    previous_located_index = located_index;
    // The operator's current cluster takes over as soon as it locates the walker.
    if (located_index < n && clusters.at(located_index).id != clusters.current_cluster) {
      for (int32_t i = 0; i < n; ++i) {
        if (clusters.at(i).id != clusters.current_cluster) continue;
        if (locate_in_cluster(form, record, p, false, clusters.at(i))) {
          located_index = i;
          miss_count = 0;
        }
      }
    }
  }
  if (located_index >= 0 && located_index < n) {
    tabm_beacons_cluster& k = clusters.at(located_index);
    if (!locate_in_cluster(form, record, p, k.location_streak > 2, k)) {
      k.location_streak = 0;
      if (++miss_count > kAbmLocatedMisses) located_index = -1;
    } else {
      located = true;
      miss_count = 0;
      update_location_streak(k, p);
      steady_fix(k);
    }
  }
  if (!located) {
    for (int32_t i = 0; i < n; ++i) {
      tabm_beacons_cluster& k = clusters.at(i);
      if (!locate_in_cluster(form, record, p, k.location_streak > 2, k)) continue;
      update_location_streak(k, p);
      if (k.location_streak > 2) {
        steady_fix(k);
        located_index = i;
        miss_count = 0;
        break;
      }
    }
  } else {
    for (int32_t i = 0; i < n; ++i) {
      if (i == located_index) continue;
      tabm_beacons_cluster& k = clusters.at(i);
      if (locate_in_cluster(form, record, p, false, k)) update_location_streak(k, p);
      else k.location_streak = 0;
    }
  }
  if (located_index >= 0) last_located = p;
}

}  // namespace vz
