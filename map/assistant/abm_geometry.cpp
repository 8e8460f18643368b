/*
 * Moves, turns and mirrors whole clusters on the map and decides which cluster a dragged beacon
 * belongs to. A turn, reflection or shift is a function from point to point that transform_cluster
 * applies to the stored copies of a cluster's geometry, so that they stay in agreement. Rotation
 * measurements between two clusters collect in the merge record of the pair, which must exist
 * before a measurement counts; their robust mean turns one cluster about the merge point. The
 * walking states of the mirror check and the focus on a pair of clusters are handled here as well.
 */
#include "map/assistant/abm_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "map/assistant/abm_assistant.h"
#include "map/assistant/abm_clusters.h"
#include "map/assistant/assistant_links.h"
#include "map/data/submap_model.h"

namespace vz {

namespace {

constexpr double kSecondsPerDay = 86400;

float degrees_to_radians(float d) { return float(double(d) * std::numbers::pi / 180); }

// Every place that carries the cluster's geometry moves by the same map: its solution, the
// polygons of the automatic build's submaps that hold one of its beacons (each once), its
// positioned beacons, their map items (which glide there), and its track view. The caller
// does what else the operation needs.
template <class transform>
void transform_cluster(tabm_beacons_cluster& k, abm_map_view& view, const transform& f, double glide_seconds) {
  for (tabm_cluster_candidate& s : k.solution) s.position = f(s.position);
  tsubmaps_list& submaps = auto_build_submaps();
  for (int32_t i = 0; i < submaps.count(); ++i) {
    tsubmap* s = submaps.at(i);
    // The range test must precede the cast to uint8_t, which would turn 256 into 0 and match a
    // wrong beacon.
    const bool holds = std::any_of(k.beacons.begin(), k.beacons.end(), [s](const tabm_cluster_beacon& b) {
      return b.address >= 0 && b.address <= 255 && s->has_beacon(uint8_t(b.address));
    });
    if (!holds) continue;
    for (tvector_3d& p : s->service_area) p = f(p);
  }
  for (tabm_cluster_beacon& b : k.beacons)
    if (!b.position_unknown) b.position = f(b.position);
  // The glide ends at the transform of the item's own map position, not of b.position, so beacons
  // of unknown position move along too.
  for (const tabm_cluster_beacon& b : k.beacons) {
    abm_item_state item;
    // Items the view cannot give are skipped.
    if (!view.item_state(b.address, item)) continue;
    view.glide_item(b.address, f(item.map_position), glide_seconds, kAbmGlideThreshold);
  }
  view.expire_cluster_dots(k.dot_source());
  for (tabm_track_view_record& r : k.track_view) r.position = f(r.position);
  k.update_track_box();
}

}  // namespace

// Averages directions as unit vectors, so 350 and 10 give about 0 where a plain mean gives 180.
// From three samples on, they are sorted by distance from the first mean, and both the nearest and
// the farthest are left out. An empty list gives 0 and a single value comes back unwrapped, 370 as
// 370; otherwise the result lies between -180 and 180.
float robust_mean_angle(const std::vector<float>& degrees) {
  const size_t n = degrees.size();
  if (n == 0) return 0;
  if (n == 1) return degrees[0];
  struct unit {
    double c, s, distance;
  };
  std::vector<unit> v;
  v.reserve(n);
  double sc = 0, ss = 0;
  for (float d : degrees) {
    const double r = double(d) * std::numbers::pi / 180;
    v.push_back({std::cos(r), std::sin(r), 0});
    sc += v.back().c, ss += v.back().s;
  }
  const auto direction = [](double c, double s) {
    const double l = std::hypot(c, s);
    return l > 0 ? std::pair{c / l, s / l} : std::pair{c, s};
  };
  auto [mc, ms] = direction(sc, ss);
  if (n >= 3) {
    for (unit& u : v) u.distance = std::hypot(u.c - mc, u.s - ms);
    // Stable: of equally distant vectors the earlier sample stays first.
    std::stable_sort(v.begin(), v.end(), [](const unit& a, const unit& b) { return a.distance < b.distance; });
    // Only the middle one is left: 10, 12 and 50 have a first mean near 23.8, the order becomes
    // 12, 10, 50, and the result is 10.
    if (n == 3) {
      mc = v[1].c, ms = v[1].s;
    } else {
      double c = 0, s = 0;
      for (size_t i = 1; i + 1 < n; ++i) c += v[i].c, s += v[i].s;
      std::tie(mc, ms) = direction(c, s);
    }
  }
  return float(std::atan2(ms, mc) * 180 / std::numbers::pi);
}

// One glide time below 60 degrees, then in proportion: 90 takes 1.5 times and 180 three times as
// long. Larger angles count as 180, and the sign plays no part.
double rotation_glide_seconds(float degrees) {
  const double a = std::min(std::fabs(double(degrees)), 180.0);
  return a < 60 ? kAbmGlideSeconds : a / 60 * kAbmGlideSeconds;
}

abm_rotation::abm_rotation(const tvector_3d& centre, float degrees)
    : cx_(centre.x), cy_(centre.y), cos_(std::cos(degrees_to_radians(degrees))), sin_(std::sin(degrees_to_radians(degrees))) {}

// With y upwards a positive angle turns counterclockwise: by 90 degrees about 0, 0 the point 1, 0
// goes to 0, 1. Height is kept.
tvector_3d abm_rotation::operator()(const tvector_3d& p) const {
  const double dx = p.x - cx_, dy = p.y - cy_;
  return {cos_ * dx - sin_ * dy + cx_, cos_ * dy + sin_ * dx + cy_, p.z};
}

// Holds the line through both points as a*x + b*y + c = 0. c_ is computed from a_ and b_, so the
// class must declare those two before it.
abm_reflection::abm_reflection(const tvector_3d& p1, const tvector_3d& p2)
    : a_(p2.y - p1.y), b_(p1.x - p2.x), c_(-a_ * p1.x - b_ * p1.y) {}

tvector_3d abm_reflection::operator()(const tvector_3d& p) const {
  const double d = a_ * a_ + b_ * b_;
  if (d == 0) return p;
  // a_ and b_ are not normalised, hence the division by d. For the line from 0, 0 to 1, 0, a_ is 0
  // and b_ is -1; the point 3, 2 gives t = 2 and lands on 3, -2.
  const double t = -(a_ * p.x + b_ * p.y + c_) / d;
  return {p.x + 2 * a_ * t, p.y + 2 * b_ * t, p.z};
}

// ---- the mirror check's walking states ----

void tcluster_mirror_check_status::set_state(int32_t s) {
  // Only a real transition sets changed. The deadline below lies outside this test, so setting
  // state 1 again restarts it.
  if (s != state) {
    changed = true;
    if (s == 2) stage_flag = false;
  }
  state = s;
  // The assistant's own clock: the checks and instructions compare the deadline with it.
  if (s == 1) deadline = abm_now() + kAbmMirrorDueSeconds / kSecondsPerDay;
}

namespace {

// The walking check reached state 3 or 4 towards the target: the target and its value are
// kept and the window says so.
void walked_towards(tcluster_mirror_check_status& s, int32_t state, const tvector_3d& p, float value,
                    const std::string& text, abm_window& notices) {
  s.set_state(state);
  s.target = {p.x, p.y, p.z};
  s.target_value = value;
  notices.post_notice(text, kAbmNoticeGreen);
}

}  // namespace

void tcluster_mirror_check_status::moved_towards(const tvector_3d& p, float value, int32_t address,
                                                 abm_window& notices) {
  walked_towards(*this, 3, p, value, "Moved towards n" + std::to_string(address) + " successfully", notices);
}

void tcluster_mirror_check_status::rotated_towards(const tvector_3d& p, float value, int32_t address,
                                                   abm_window& notices) {
  walked_towards(*this, 4, p, value, "Rotated towards to n" + std::to_string(address) + " successfully", notices);
}

// ---- turning and reflecting ----

void tabm_beacons_clusters::rotate_cluster(tabm_beacons_cluster& k, const tvector_3d& centre, float degrees) {
  const abm_rotation turn(centre, degrees);
  const double glide = rotation_glide_seconds(degrees);
  k.busy = true;
  const tvector_3d o = turn({k.origin.x, k.origin.y, 0});
  k.origin = {o.x, o.y};
  transform_cluster(k, *links().map_view, turn, glide);
  links().map_view->center_map_view();
  // Leaves half the glide time as slack before tick focuses the view: a turn of 90 degrees glides
  // for 1.5 times kAbmGlideSeconds, and the deadline falls after 2.25 times.
  window().focus_deadline = abm_now() + 1.5 * glide / kSecondsPerDay;
  window().focus_cluster = -1;
}

void tabm_beacons_clusters::mirror_cluster(tabm_beacons_cluster& k, const tvector_3d& p1, const tvector_3d& p2) {
  transform_cluster(k, *links().map_view, abm_reflection(p1, p2), kAbmGlideSeconds);
  k.focus_on_cluster();
}

void tabm_beacons_clusters::shift_cluster(tabm_beacons_cluster& k, float dx, float dy) {
  // The devices' single precision, as the positions the map keeps.
  const auto shift = [dx, dy](const tvector_3d& p) { return tvector_3d{float(p.x) + dx, float(p.y) + dy, p.z}; };
  k.origin = {float(k.origin.x) + dx, float(k.origin.y) + dy};
  k.anchor = {float(k.anchor.x) + dx, float(k.anchor.y) + dy};
  transform_cluster(k, *links().map_view, shift, kAbmGlideSeconds);
}

// ---- merges ----

void tabm_beacons_clusters::set_merge_point(const tvector_3d& p, const tabm_beacons_cluster& a,
                                            const tabm_beacons_cluster& b) {
  // Ids are stored in ascending order, so clusters 5 and 2 find the same record as 2 and 5.
  const int32_t lo = std::min(a.id, b.id), hi = std::max(a.id, b.id);
  for (tabm_merge_record& m : merges)
    if (m.cluster_a == lo && m.cluster_b == hi) {
      m.merge_point = p;
      return;
    }
  tabm_merge_record m;
  m.merge_point = p;
  m.cluster_a = lo;
  m.cluster_b = hi;
  merges.push_back(m);
}

bool tabm_beacons_clusters::merge_exists(const tabm_beacons_cluster& a, const tabm_beacons_cluster& b) const {
  return std::any_of(merges.begin(), merges.end(), [&](const tabm_merge_record& m) {
    return (m.cluster_a == a.id && m.cluster_b == b.id) || (m.cluster_a == b.id && m.cluster_b == a.id);
  });
}

void tabm_beacons_clusters::clear_merges() {
  merges.clear();
  window().merge_cluster = -1;
}

bool tabm_beacons_clusters::add_rotation_measurement(tabm_beacons_cluster& k, int32_t other_id, float degrees,
                                                     bool& large, bool& ready) {
  large = std::fabs(degrees) > kAbmLargeRotation;
  ready = false;
  if (other_id < 0 || other_id == k.id || !cluster_by_id(other_id)) return false;
  tabm_merge_record* record = nullptr;
  for (tabm_merge_record& m : merges)
    if ((m.cluster_a == k.id && m.cluster_b == other_id) || (m.cluster_a == other_id && m.cluster_b == k.id))
      record = &m;
  if (!record) return false;
  // The record's angle turns cluster_b against cluster_a: a measurement on b counts backwards.
  const bool is_b = record->cluster_b == k.id;
  const float theta = is_b ? -degrees : degrees;
  // The cluster has already been turned by the record's angle, so a measurement is only the
  // remainder and is stored as a total. From angle 0 a measurement of 10 on cluster_a turns it by
  // 10; a following 4 is stored as 14, the mean becomes 12, and the cluster turns by 2 more.
  record->angle_samples.push_back(record->angle + theta);
  const float mean = robust_mean_angle(record->angle_samples);
  float delta = mean - record->angle;
  // Back to k's own sense: on cluster_b a first measurement of 10 is stored as -10, and k turns by
  // +10.
  if (is_b) delta = -delta;
  record->angle = mean;
  ready = record->angle_samples.size() >= kAbmRotationSamplesReady && gparams().abm_cluster2cluster_max_angle_skew > 0;
  rotate_cluster(k, record->merge_point, delta);
  return true;
}

// ---- the beacon dragged on the map ----

float tabm_beacons_cluster::radius() const {
  const tvector_2d c = centre();
  return farthest_beacon_distance({c.x, c.y, 0});
}

void tabm_beacons_clusters::place_dragged_beacon(int32_t address, double x, double y) {
  const tvector_3d q{x, y, 0};
  // Small clusters reach farther: with a radius of 4, two beacons accept drops closer than 12,
  // three only closer than 8.
  const auto size_factor = [](const tabm_beacons_cluster& c) { return c.beacons.size() < 3 ? 3.0f : 2.0f; };
  const auto accepts = [&](const tabm_beacons_cluster& c, float radius) {
    return c.nearest_beacon_distance(q) < size_factor(c) * radius;
  };
  // The beacon stands at the drop point in c, whose corner follows.
  const auto place_in = [&](tabm_beacons_cluster& c) {
    tabm_cluster_beacon& b = c.beacons[size_t(c.beacon_index(address))];
    b.position.x = x, b.position.y = y;
    b.position_unknown = false;
    c.recompute_origin(true);
  };
  const auto move_into = [&](tabm_beacons_cluster& c) {
    c.add_beacon(address);
    place_in(c);
    links().window->post_notice("Beacon n" + std::to_string(address) + " moved to cluster " + std::to_string(c.id),
                                kAbmNoticeBlue);
    build_progress_tree();
  };
  tabm_beacons_cluster* k = cluster_of_beacon(address);
  const bool alone = k && k->beacons.size() == 1;
  // A beacon alone in its cluster joins the first other cluster in list order that accepts it, not
  // the nearest.
  if (alone) {
    for (const auto& c : clusters) {
      if (c.get() == k) continue;
      const float r = c->radius();
      if (!accepts(*c, r == 0 ? kAbmLoneBeaconRadius : r)) continue;
      move_into(*c);
      k->remove_beacon(address);
      // k is gone after this and the list being iterated has changed, hence the return. The tree
      // is built again because move_into built it while k was still listed.
      remove_cluster(k);
      build_progress_tree();
      return;
    }
  }
  float k_radius = kAbmLoneBeaconRadius;
  if (k) {
    k_radius = k->radius();
    // A lone beacon that no other cluster took moves with its own cluster, however far the drop.
    if (alone || accepts(*k, k_radius)) {
      place_in(*k);
      return;
    }
    k->remove_beacon(address);
    k->recompute_origin(true);
  }
  for (const auto& c : clusters) {
    if (c.get() == k) continue;
    // A single beacon has no extent, so the radius of the cluster the dragged beacon came from
    // stands in, measured before its removal: with 4, a lone beacon takes drops closer than 12.
    const bool takes = c->beacons.size() == 1 ? c->nearest_beacon_distance(q) < size_factor(*c) * k_radius
                                              : accepts(*c, c->radius());
    if (!takes) continue;
    move_into(*c);
    return;
  }
  move_into(add_cluster());
}

// ---- list look-ups ----

void tabm_beacons_clusters::remove_beacon_everywhere(int32_t address) {
  for (const auto& c : clusters) c->remove_beacon(address);
}

tabm_beacons_cluster* tabm_beacons_clusters::nearest_cluster(const tauto_build_map_real_distances_item& sample) const {
  tabm_beacons_cluster* best = nullptr;
  double best_mean = kAbmNoValue;
  for (const auto& c : clusters) {
    double sum = 0;
    int n = 0;
    for (const auto& e : sample.distances)
      if (c->has_beacon(e.beacon_address)) sum += e.distance, ++n;
    // A cluster with no beacon in the sample gets kAbmNoValue, which is not below the starting
    // best, so it is not chosen; if that holds for all, the result is null. Distances of 3 and 4
    // give 3.5, and on a tie the earlier cluster stays.
    const double mean = n ? sum / n : kAbmNoValue;
    if (mean < best_mean) best_mean = mean, best = c.get();
  }
  return best;
}

void tabm_beacons_clusters::focus_on_clusters(int32_t id_a, int32_t id_b) {
  std::vector<int32_t> list;
  if (window().keep_in_view != -1) list.push_back(window().keep_in_view);
  for (const auto& c : clusters)
    if (c->id == id_a || c->id == id_b)
      for (const tabm_cluster_beacon& b : c->beacons) list.push_back(b.address);
  // The view gets the list before the move below empties it.
  links().map_view->set_focus_addresses(list, kAbmFocusSeconds);
  focus_addresses = std::move(list);
  links().map_view->center_map_view();
}

void auto_map_build_set_beacon_position(int32_t address, double x, double y) {
  if (tabm_assistant* a = abm_assistant()) a->clusters.place_dragged_beacon(address, x, y);
}

}  // namespace vz
