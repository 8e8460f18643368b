/*
 * Turns recorded samples into positions and draws them as dots. A checker scores each solved
 * cluster against a sample, takes the highest scorer and accepts its position only if the samples
 * just before, the speed and the score's trend agree. Accepted positions pass through the form's
 * smoothers, and the smoothed points land on the located track's path. apply_solution redoes the
 * recent track and moves dots already drawn, while update_located_track handles samples after
 * processed_index. Both hold the track's lock, and the scores live in the clusters, so they carry
 * over between passes until apply_solution resets them.
 */
#include "map/assistant/abm_located_track.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/util/scoped_flag.h"
#include "live/realtime/realtime_player.h"
#include "map/assistant/abm_form.h"
#include "map/assistant/abm_walking_checks.h"
#include "map/view/track_dots.h"

namespace vz {

namespace {

// Each score keeps this much of its old value.
constexpr float kQualityKeep = 0.8f;
constexpr float kLocatedBonus = 0.2f;

// The inverse distance multiplies the sum of the other three, so a cluster with zero there totals
// zero whatever else it scores.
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

// Stores the product of the old scores in total, then blends the new sample in. Afterwards total
// lags one sample behind location_quality_total, and check() reads the difference as the trend.
void update_location_quality(tcluster_rovik_location_quality& q, const tabm_beacons_cluster& cluster,
                             const tsimulate_record_track_item& sample) {
  q.total = product(q);
  int32_t n = 0, k = 0;
  float sum = 0, change = 0;
  for (const tsimulate_distance_entry& e : sample.distances) {
    if (!e.valid || !cluster.has_beacon(e.beacon_address)) continue;
    ++n;
    sum += e.distance;
    // Pairs the distance with the same beacon's in the previous sample; a beacon new to this
    // sample adds to n but not to k.
    for (const auto& before : q.last_sample.distances) {
      if (!before.valid || before.beacon_address != e.beacon_address) continue;
      ++k;
      change += std::fabs(e.distance - before.distance);
    }
  }
  // Equals n / max(sum, 1): distances of 2, 3 and 4 give 3 / 9 = 0.33. The floor of 1 keeps a zero
  // sum from dividing by zero.
  const float a = n < 2 ? 0.01f : 1.0f / (std::max(sum, 1.0f) / float(n));
  float b = 0;
  if (k >= 2) b = change <= 0.01f ? 0.01f : 0.01f / (change / float(k));
  // One sixth per beacon, without a cap: three beacons score 0.5, six score 1.0.
  const float c = float(n) / 3.0f * 0.5f;
  const float d = q.is_located_cluster ? kLocatedBonus : 0.0f;
  q.last_sample.mobile_address = sample.mobile_address;
  q.last_sample.time = sample.time;
  // The copy must follow the comparison above, which needs the previous distances. Invalid and
  // foreign entries are copied too, as the loop filters them when it reads.
  q.last_sample.distances.clear();
  for (const tsimulate_distance_entry& e : sample.distances)
    q.last_sample.distances.push_back({e.beacon_address, e.distance, e.valid});
  // A fifth of the fresh value enters each time, so a score of 0.5 fed with zeros falls to 0.4,
  // then 0.32.
  const auto blend = [](float fresh, float old) { return (1 - kQualityKeep) * fresh + kQualityKeep * old; };
  q.inverse_distance = blend(a, q.inverse_distance);
  q.distance_stability = blend(b, q.distance_stability);
  q.beacon_count = blend(c, q.beacon_count);
  q.located_bonus = blend(d, q.located_bonus);
}

// Locates the three older samples again with the cluster's present solution. Each step is measured
// horizontally between neighbours, not from p, so a run may stretch over 3 m in total.
bool tlocated_track_checker::run_holds(tabm_beacons_cluster& cluster,
                                       const std::vector<tsimulate_record_track_item>& track, int32_t i,
                                       const tvector_3d& p) {
  // A fix needs three fixes before it in the same cluster, each a step away, to be trusted.
  if (i <= 4) return false;
  tvector_3d newer = p;
  // i is at least 5 here, so the oldest index read is 2.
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
  // Starting below zero lets a cluster with a total of 0, as after a reset, still be chosen.
  float best_total = -1;
  for (int32_t c = 0; c < clusters.count(); ++c) {
    tabm_beacons_cluster& k = clusters.at(c);
    if (!k.solved) continue;
    // The losing clusters are scored as well, so that all solved ones have seen the same samples
    // when they are compared.
    update_location_quality(k.location_quality, k, r);
    const float t = k.location_quality.total;
    // total still holds the scores from before this sample, so the sample does not sway the choice
    // of cluster. On a tie the lower index stays.
    if (t > best_total) best_total = t, best = c;
  }
  if (best < 0) return std::nullopt;
  tabm_beacons_cluster& k = clusters.at(best);
  tvector_3d p;
  if (!locate_(k, r, p) || !run_holds(k, track, i, p)) return std::nullopt;
  if (have_last_) {
    // Times are in milliseconds: 0.3 m in 200 ms is 1.5 m/s and passes, 0.5 m is 2.5 m/s and is
    // refused.
    const double seconds = (double(r.time) - double(last_time_)) / 1000.0;
    const double speed = vector_3d_distance(p, last_position_, kDistanceHorizontal) / seconds;
    // Zero seconds gives an infinite or undefined speed, which is no walk either.
    if (!(speed < kLocatedMaxSpeed)) return std::nullopt;
  }
  // After a reset total is 0; a first sample with distances 2, 3 and 4 blends to 0.067 and 0.1, a
  // product of 0.0067, so it counts as a rise.
  if (!(location_quality_total(k.location_quality) > k.location_quality.total)) return std::nullopt;
  // Only accepted samples get here, so a refused one never becomes the reference for the next
  // speed check.
  have_last_ = true;
  last_position_ = p;
  last_time_ = r.time;
  clusters.set_located_cluster(best);
  return located_sample{best, p};
}

// ---- the passes that draw ----

namespace {

// The first smoother's new points as dots of the located track's path.
class located_path_target final : public rtp_track_target {
 public:
  explicit located_path_target(tdrawitem_dotted_path* path) : path_(path) {}
  bool device_item(int32_t) override { return false; }
  void adjust_dots(int32_t) override {}
  bool add_track_dot(int32_t, int32_t address, const trealtime_player_log_item& p, int32_t colour, float dot_size,
                     int64_t dot_time) override {
    // The address must fit the uint8_t below; a wider one would be cut down to another beacon's
    // address.
    if (!path_ || address < 0 || address > 255) return false;
    return path_->add_dot(uint8_t(address), {p.x, p.y, p.z}, color_t(colour), kLocatedDotLifetime, kDotNormal, -1,
                          kDotAlwaysShown, dot_size, uint64_t(std::max<int64_t>(dot_time, 0)), 0.0f) != nullptr;
  }
  void record_dot(int32_t, int64_t) override {}
  void restart_dot_search(int32_t) override {}
  void move_dot(int32_t, int64_t, double, double, double, bool) override {}
  void log_point(double, uint8_t, int32_t, double, double, double) override {}

 private:
  tdrawitem_dotted_path* path_;
};

// The smoother's path selector of the view's third ultrasound track path.
constexpr int32_t kLocatedPathSelector = 1;

// The times are unsigned, so subtracting the larger from the smaller would wrap to a huge value.
uint64_t time_apart(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace

// The checker refers to this object and the form, so it must not outlive the pass. Each pass gets
// a new one, whose first accepted position has no speed check.
tlocated_track_checker tabm_located_track::checker(tsimulate_map_logic& form) {
  return tlocated_track_checker(
      [this, &form](tabm_beacons_cluster& k, const tsimulate_record_track_item& sample, tvector_3d& p) {
        return checks_.locate_in_cluster(form, sample, p, false, k);
      });
}

void tabm_located_track::apply_solution(tsimulate_map_logic& form) {
  // The flag is tested before the lock is taken, so a nested call returns without touching the
  // lock.
  if (!form.smoother1 || applying_) return;
  std::lock_guard hold(form.track.lock());
  scoped_flag running(applying_);
  abm_map_view& view = *form.assistant.links.map_view;
  form.smoother1->clear();
  if (form.smoother2) form.smoother2->clear();
  view.clear_device_tracks();
  tdrawitem_dotted_path* path = view.located_track_path();
  collected_.clear();
  cursor_ = 0;
  if (path) {
    path->flag_all_dots(kLocatedDotStale);
    collected_ = path->stamped_dots();
  }
  tabm_beacons_clusters& clusters = form.clusters();
  // Scores from earlier passes must not weigh on this one, which replays the samples from the
  // start.
  for (int32_t c = 0; c < clusters.count(); ++c) reset_location_quality(clusters.at(c).location_quality);
  tlocated_track_checker check = checker(form);
  const std::vector<tsimulate_record_track_item>& items = form.track.items;
  const int32_t n = form.track.size();
  int32_t first_located = -1;
  for (int32_t i = 0; i + 1 < n; ++i) {
    // Once a cluster was started over, the samples before that are not drawn again: the
    // pass ends with its resets, the dots it marked fading as the restart asked.
    if (i < form.track.consumed_count) {
      collected_.clear();
      return;
    }
    const tsimulate_record_track_item& r = items[size_t(i)];
    // Samples left out here are not scored either, so the scores build up from the last 60 seconds
    // only.
    if (time_apart(r.time, items[size_t(n - 1)].time) > kLocatedMaxAgeMs) continue;
    if (i == 0) continue;
    const std::optional<located_sample> at = check.check(clusters, items, i);
    if (!at) continue;
    const int32_t address = r.mobile_address;
    if (first_located < 0) {
      // The first fix of the pass starts the smoothed track; it is not drawn.
      first_located = i;
      form.smoother1->reset_stream(address);
      continue;
    }
    const int32_t cluster_id = clusters.at(at->cluster_index).id;
    if (form.feed_smoothers(cluster_id, address, at->position, r.time, i)) move_dots(form, path, address, i);
  }
  form.track.processed_index = n - 1;
  form.track.applied_count = n;
  for (int32_t c = 0; c < clusters.count(); ++c) clusters.at(c).solution_applied = false;
  // Dots that a smoothed point took again are kept; those still flagged have no counterpart in the
  // new solution.
  if (path) path->remove_flagged_dots(kLocatedDotStale);
  collected_.clear();
}

// Walks the new points and the collected dots side by side with cursor_, which only moves forward
// through the whole pass. That relies on both running in time order.
void tabm_located_track::move_dots(tsimulate_map_logic& form, tdrawitem_dotted_path* path, int32_t address,
                                   int32_t index) {
  if (!form.smoother1->find_stream(address)) return;
  form.assistant.links.map_view->clear_item_dots(address);
  // With applied_count at 100 from the last full pass, sample 99 gets size 0 and sample 100 the
  // larger size.
  const float new_size = index >= form.track.applied_count ? kLocatedDotNewSize : 0.0f;
  for (const trealtime_player_log_item& p : form.smoother1->consume_new_points(address)) {
    const int64_t t = p.time;
    while (cursor_ < collected_.size() && int64_t(collected_[cursor_]->fix_time) + kLocatedDotMatchMs <= t) ++cursor_;
    // A dot at 1000 ms takes points from 981 to 1019; a point at 980 leaves it for a later one. A
    // null path has no collected dots, so path is set in this branch.
    if (cursor_ < collected_.size() && std::llabs(int64_t(collected_[cursor_]->fix_time) - t) < kLocatedDotMatchMs) {
      path->retake_dot(*collected_[cursor_], {p.x, p.y, p.z}, kLocatedDotRetakenSeconds, kLocatedDotRetakenSize,
                       kLocatedDotStale);
      ++cursor_;
      continue;
    }
    // A point that passed the smoother unchanged is no smoothed point to draw.
    if (!path || p.raw) continue;
    path->add_dot(uint8_t(address), {p.x, p.y, p.z}, color_t(kLocatedDotColour), kLocatedDotLifetime, kDotNormal, -1,
                  kDotAlwaysShown, new_size, uint64_t(std::max<int64_t>(t, 0)), 0.0f);
  }
}

// Draws just the new samples and leaves existing dots in place. The run check still reads samples
// from before processed_index, so a pass over one new sample can accept it.
void tabm_located_track::update_located_track(tsimulate_map_logic& form) {
  if (!form.smoother1 || updating_) return;
  std::lock_guard hold(form.track.lock());
  scoped_flag running(updating_);
  const int32_t n = form.track.size();
  const int32_t from = form.track.processed_index;
  if (from < n - 1) {
    tabm_beacons_clusters& clusters = form.clusters();
    tlocated_track_checker check = checker(form);
    located_path_target target(form.assistant.links.map_view->located_track_path());
    // The pass's first sample was the last one of the pass before.
    for (int32_t i = std::max(from + 1, 0); i < n; ++i) {
      const std::optional<located_sample> at = check.check(clusters, form.track.items, i);
      if (!at) continue;
      const tsimulate_record_track_item& r = form.track.items[size_t(i)];
      const int32_t cluster_id = clusters.at(at->cluster_index).id;
      if (form.feed_smoothers(cluster_id, r.mobile_address, at->position, r.time, i))
        form.smoother1->flush_smoothed_to_track(target, r.mobile_address, kLocatedDotColour, false, 0.0f,
                                                kLocatedPathSelector, false);
    }
  }
  // Set even when nothing was new, so that the index also follows a track that has become shorter.
  form.track.processed_index = n - 1;
}

}  // namespace vz
