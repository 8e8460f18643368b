/*
 * Follows the walking mobile beacon through the solved clusters, sample by sample, and moves the
 * assistant's steps forward when the walk proves something. take_sample is the entry: it fixes the
 * position in the clusters from two distances, and once a cluster's fixes have been steady it runs
 * the mirror, confirmation and straight-walk checks, then the verification marks and the merge.
 * track_heading feeds yaw from the orientation into form.heading, which the walk checks share and
 * correct. A completed confirmation, rotation or merge sets a hold step with its end time and
 * consumes the samples recorded so far.
 */
#include "map/assistant/abm_walking_checks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/settings/global_params.h"
#include "base/util/angles.h"
#include "map/assistant/abm_form.h"
#include "map/assistant/abm_geometry.h"
#include "map/assistant/abm_solver.h"
#include "map/assistant/abm_track_record.h"
#include "map/assistant/abm_walk_points.h"
#include "map/data/submap_model.h"

namespace vz {

namespace {

// A located mobile beacon's item glides at most this often, over this long.
constexpr double kGlidePauseS = 3, kGlideS = 2.5, kGlideThreshold = 0.1;
// Times are in days, so durations in seconds are multiplied by this before they are added to
// abm_now().
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kConsumedDotSeconds = 2;
// Steps in which the located walker's heading is followed (4 is the transient one).
bool heading_step(int32_t step) {
  // The hold steps 7, 9 and 11 are absent, so during a hold check_heading_walk stops before the
  // mirror, confirmation and walk checks.
  return step == 3 || step == 4 || step == 5 || step == 6 || step == 8 || step == 10 || step == 15;
}
constexpr int32_t kStepNoData = 4, kStepConfirm = 6, kStepConfirmedHold = 7, kStepMerge = 8, kStepMergeHold = 9, kStepWalkBetween = 10,
                  kStepRotateHold = 11;
// Mirror phases: phase 1 waits this long after its start, a standing operator counts as
// setting off after this long, and the turn of phase 2 needs this much.
constexpr double kMirrorPhaseWaitS = 5, kMirrorStillS = 1, kMirrorTurnDeg = 45;
// A phase counts a move of more than this (metres) towards its beacon.
constexpr double kMirrorMove = 0.5, kMirrorStand = 0.3;
constexpr double kMirrorResultS = 3;
// Heading walks: points closer than this to each other are one; a walk needs more than
// this many points, this long and this far; its points may stray this far (RMS).
constexpr double kWalkSamePoint = 0.1, kWalkJump = 0.5, kWalkMinSeconds = 2, kWalkMinLength = 0.5,
                 kWalkStraightRms = 0.1;
constexpr size_t kWalkMinPoints = 10;
// The walker's heading: a turn of more than this starts a new straight walk.
constexpr float kWalkTurnDeg = 30;
constexpr int32_t kWalkMark = 8;
constexpr double kHeadingGlideS = 1.5;
// The merge: still means within this of the last position; more than this many still
// samples focus the pair, more than that many shift the second cluster.
constexpr double kMergeStill = 0.3, kMergeMinShift = 0.1;
// Both are compared with >, so the pair is focused at the third consecutive still sample and
// shifted at the fifth.
constexpr int32_t kMergeFocusStill = 2, kMergeStill_ = 4;
// Pauses after a confirmation, a merge and a rotation (seconds).
constexpr double kConfirmedHoldS = 5, kMergeHoldS = 6, kRotateHoldS = 6;
constexpr double kMergeFocusS = 3.75;
constexpr int32_t kConfirmedColour = 0x8000;
// No-break spaces, as the operator's notice has them.
const char* const kNbsp = "\u00a0";

double horizontal(const tvector_3d& a, const tvector_3d& b) { return vector_3d_distance(a, b, kDistanceHorizontal); }

// Which side of the line a→b the point c lies on (the sign of the cross product).
double side_of(const tvector_3d& a, const tvector_3d& b, const tvector_3d& c) {
  // For a at (0,0), b at (4,0) and c at (1,2) this gives 8, positive for a point left of the
  // direction from a to b. A point on the line gives 0.
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}  // namespace

// Forgets the heading, the located cluster and the counters. The location streaks belong to the
// clusters and are not touched here.
void tabm_walking_checks::reset(tsimulate_map_logic& form) {
  form.heading = {};
  still_count = 0;
  last_first = last_second = {kStillUnset, kStillUnset, 0};
  located_index = -1;
  previous_located_index = 0;
  miss_count = 0;
  last_located = {};
  approach_count = 0;
  counted_beacon_ = -1;
}

void tabm_walking_checks::consume_samples(tsimulate_map_logic& form) {
  {
    // The size must be read under the lock, since samples are appended under the same one. The map
    // view is called after the lock is released.
    std::lock_guard hold(form.track.lock());
    form.track.consumed_count = form.track.size();
  }
  // The track drawn so far fades: the next pass draws it anew.
  form.assistant.links.map_view->limit_located_track(kConsumedDotSeconds);
}

// Counts consecutive small steps between fixes; a larger one starts again at 0. The callers ask
// for more than 2, so after a jump the third steady fix following it is the first that counts.
void tabm_walking_checks::update_location_streak(tabm_beacons_cluster& k, const tvector_3d& p) {
  if (horizontal(p, k.last_fix) >= kAbmStreakStep) k.location_streak = 0;
  else ++k.location_streak;
  k.last_fix = p;
}

// Intersects the circles around slot beacons 0 and 1 and picks the crossing by the side of slot
// beacon 2. Slot positions are read from the map view, so the fix is in the cluster's present
// place on the map. p is written on success only, which lets take_sample keep its last good value
// through failed trials.
bool tabm_walking_checks::locate_in_cluster(tsimulate_map_logic& form, const tsimulate_record_track_item& record,
                                            tvector_3d& p, bool draw, tabm_beacons_cluster& k) {
  if (!k.solver.has_solution) return false;
  abm_map_view& view = *form.assistant.links.map_view;
  std::array<tvector_3d, 3> s;
  for (size_t i = 0; i < 3; ++i)
    if (!view.map_position(k.cluster_slots[i].address, s[i])) return false;
  tvector_3d mobile;
  if (!view.map_position(record.mobile_address, mobile)) return false;
  // -1 stands for not measured, so a measured 0 still counts. If a beacon appears twice in the
  // record, the later valid entry wins.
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
    // The range test guards the index into last_glide. The pause is longer than the glide, so one
    // glide can run out before the next starts; walker_address is updated even when no glide is
    // due.
    if (a >= 0 && a < 256 && (now - form.last_glide[size_t(a)]) * 86400.0 > kGlidePauseS) {
      view.glide_item(a, p, kGlideS, kGlideThreshold);
      form.last_glide[size_t(a)] = now;
    }
    form.walker_address = a;
  }
  return true;
}

// Looks at the current cluster and the beacon the operator was asked to approach. It needs no fix,
// so it can work before the walker is located anywhere.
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
    // A sample farther away does not reset the count, so the close samples need not be
    // consecutive; the count restarts only with another beacon or a reset.
    if (++approach_count <= kAbmApproachSamples) continue;
    const int32_t i = k->beacon_index(e.beacon_address);
    if (i < 0 || k->beacons[size_t(i)].approached) continue;
    k->beacons[size_t(i)].approached = true;
    form.post_notice("Moved close to beacon n" + std::to_string(e.beacon_address) + " successfully", kAbmNoticeGreen,
                     5, 0);
    if (k->all_approached()) k->solution_pending_check = true;
  }
}

// While this holds, no beacon is confirmed, no rotation is measured and no merge is attempted, so
// one result does not run into the notice or animation of another.
bool tabm_walking_checks::notice_blocks(tsimulate_map_logic& form) {
  return form.notice_pending() || form.links.map->fresh_notice_running() || form.links.map->view_animating();
}

void tabm_walking_checks::show_walker_heading(tsimulate_map_logic& form, bool glide) {
  const auto& h = form.heading;
  if (h.tracked < 0) return;
  form.assistant.links.map_view->show_heading(h.tracked, h.estimate, glide ? kHeadingGlideS : 0);
}

// Stores the yaw in the beacon's newest record among the last 100, and for the tracked beacon
// carries the heading estimate along. Without such a record it returns before the estimate
// changes.
void tabm_walking_checks::track_heading(tsimulate_map_logic& form, int32_t mobile_address, const tquaternion& q) {
  const float yaw = float(quaternion_euler_vector(q).z * 180.0 / M_PI);
  {
    std::lock_guard hold(form.track.lock());
    auto& items = form.track.items;
    const size_t n = items.size();
    bool found = false;
    for (size_t i = n; i > 0 && n - i < 100; --i) {
      tsimulate_record_track_item& r = items[i - 1];
      if (r.mobile_address != mobile_address) continue;
      r.heading = yaw;
      r.heading_valid = true;
      found = true;
      break;
    }
    if (!found) return;
  }
  auto& h = form.heading;
  if (mobile_address != h.tracked) return;
  if (!h.has_estimate) {
    h.estimate = yaw;
    h.has_estimate = true;
    show_walker_heading(form, false);
  } else if (h.has_packet) {
    // Only the change since the last packet is added, so a correction made by fit_straight_walk
    // persists: with the estimate corrected to 90 at yaw 30, a yaw of 35 gives 95. The first
    // packet merely becomes the reference if an estimate already exists.
    h.estimate += angle_sub_wrap360(yaw, h.last_packet);
    show_walker_heading(form, false);
  }
  h.last_packet = yaw;
  h.has_packet = true;
  // A turn ends the straight walk: the next one starts from here.
  if (angle_diff_deg(yaw, h.walk_start_heading) > kWalkTurnDeg || h.walk_start_time == 0) {
    h.walk_start_time = abm_now();
    h.walk_start_heading = yaw;
    h.walk.clear();
    h.walk_cluster = -1;
  }
}

// Fits x and y separately as straight lines over time by least squares. A good fit replaces the
// heading estimate and returns in delta how far the estimate was off; on failure the estimate
// stays and delta is 0.
bool tabm_walking_checks::fit_straight_walk(tsimulate_map_logic& form, float& delta) {
  delta = 0;
  const auto& w = form.heading.walk;
  const size_t n = w.size();
  if (n < 2) return false;
  const auto ms = [](double days) { return std::round(days * 86400000.0); };
  // Milliseconds are counted from the first point, which keeps the squared sums small enough to
  // subtract accurately.
  const double t0 = ms(w[0].time);
  double st = 0, stt = 0, sx = 0, sy = 0, stx = 0, sty = 0;
  for (const auto& q : w) {
    const double t = ms(q.time) - t0;
    st += t, stt += t * t, sx += q.p.x, sy += q.p.y, stx += t * q.p.x, sty += t * q.p.y;
  }
  const double den = double(n) * stt - st * st;
  // All points at one moment give no line.
  if (den == 0) return false;
  const double ax = (double(n) * stx - st * sx) / den, bx = (sx - ax * st) / double(n);
  const double ay = (double(n) * sty - st * sy) / den, by = (sy - ay * st) / double(n);
  double sum = 0;
  for (const auto& q : w) {
    const double t = ms(q.time) - t0;
    const double ex = ax * t + bx - q.p.x, ey = ay * t + by - q.p.y;
    sum += ex * ex + ey * ey;
  }
  // Written as a negated comparison so that a NaN error is also refused.
  if (!(std::sqrt(sum / double(n)) <= kWalkStraightRms)) return false;
  const double tn = ms(w.back().time) - t0;
  // The ends are taken from the fitted line at the first and last times, not from the raw fixes,
  // so noise in a single end point doesn't decide the heading.
  const tvector_3d first{bx, by, w.front().p.z}, last{ax * tn + bx, ay * tn + by, w.back().p.z};
  const float h = direction_angle_deg(float(last.x - first.x), float(last.y - first.y));
  auto& hs = form.heading;
  // Must be taken before the estimate is overwritten. For a walk at 70 degrees against an estimate
  // of 40, delta is 30.
  delta = angle_sub_wrap180(h, hs.estimate);
  hs.estimate = h;
  hs.has_estimate = true;
  show_walker_heading(form, true);
  form.assistant.links.map_view->set_mark(form.walker_address, kWalkMark, first, last, kConfirmedColour, 4, 3);
  return true;
}

// Takes the difference between the walk's heading in k and the estimate carried into it as the
// angle between two clusters. If k is not yet rotated it is the one to turn, by -delta; otherwise
// the previous cluster turns by +delta. With delta 30 that means -30 for k or +30 for the other.
// When both are rotated nothing is measured.
void tabm_walking_checks::measure_rotation(tsimulate_map_logic& form, tabm_beacons_cluster& k, float delta) {
  tabm_beacons_clusters& clusters = form.clusters();
  auto& h = form.heading;
  tabm_beacons_cluster* target = nullptr;
  int32_t other = -1;
  float angle = 0;
  tabm_beacons_cluster* previous = clusters.cluster_by_id(h.previous_walk_cluster);
  if (!k.rotated) {
    target = &k, other = h.previous_walk_cluster, angle = -delta;
  } else if (previous && !previous->rotated) {
    target = previous, other = k.id, angle = delta;
  }
  if (!target) return;
  bool large = false, ready = false;
  if (!clusters.add_rotation_measurement(*target, other, angle, large, ready)) return;
  // An accepted measurement that does not yet settle the angle only advances the instruction
  // counter; the step stays and a further walk is awaited.
  if (!ready) {
    ++form.instruction_counter;
    return;
  }
  target->rotated = true;
  form.state().step = kStepRotateHold;
  form.hold_until = abm_now() + kRotateHoldS * kSecond;
  std::string text = "Cluster " + std::to_string(target->id) + " rotated successfully";
  if (large) text += " on " + std::to_string(int32_t(std::lround(std::fabs(angle)))) + " degrees";
  form.post_notice(text, kAbmNoticeGreen, 5, 0);
  consume_samples(form);
  form.apply_flag = true;
  target->solution_applied = true;
}

void tabm_walking_checks::check_heading_walk(tsimulate_map_logic& form, tsimulate_record_track_item& record,
                                             int32_t index, tabm_beacons_cluster& k, const tvector_3d& p) {
  // The record is the recorded track's own item when the recording took it.
  if (index >= 0) {
    record.fix_second = p;
    record.cluster_id = k.id;
  }
  if (!heading_step(form.state().step)) return;
  auto& h = form.heading;
  // The first beacon that gets this far becomes the tracked one. track_heading ignores headings
  // for the estimate until then, and other mobile beacons are turned away from here on.
  if (h.tracked < 0) h.tracked = record.mobile_address;
  if (record.mobile_address != h.tracked) return;
  // A running mirror check takes the sample for itself, so nothing is confirmed and no walk point
  // is added meanwhile.
  if (check_mirror(form, k, p)) return;
  check_beacon_confirmed(form, k, p);
  // Fixes from two clusters must not share one fit, as the clusters may still be turned or shifted
  // against each other. A turn seen by track_heading sets walk_cluster to -1 and also leads here.
  if (h.walk_cluster != k.id) {
    h.walk_cluster = k.id;
    h.walk.clear();
  }
  // Judged before the present point joins the walk. Since points closer than 0.1 m are dropped,
  // standing still cannot fill the list.
  const bool fit_due = h.walk.size() > kWalkMinPoints &&
                       (h.walk.back().time - h.walk.front().time) > kWalkMinSeconds * kSecond &&
                       horizontal(h.walk.back().p, h.walk.front().p) > kWalkMinLength;
  const double now = abm_now();
  if (h.walk.empty()) {
    h.walk.push_back({p, now});
  } else if (horizontal(p, h.walk.back().p) <= kWalkJump) {
    const bool close = std::any_of(h.walk.begin(), h.walk.end(),
                                   [&](const auto& q) { return horizontal(q.p, p) < kWalkSamePoint; });
    if (!close) h.walk.push_back({p, now});
  } else {
    h.walk.clear();
    h.walk.push_back({p, now});
  }
  if (!fit_due) return;
  float delta = 0;
  if (!fit_straight_walk(form, delta)) {
    h.walk.clear();
    return;
  }
  h.walk.clear();
  if (form.state().step == kStepWalkBetween && !notice_blocks(form)) {
    form.post_notice("Heading in cluster " + std::to_string(k.id) + " confirmed", kAbmNoticeGreen, 5, 0);
    measure_rotation(form, k, delta);
  }
  // Set only after measure_rotation, which needs the cluster of the earlier walk here.
  h.previous_walk_cluster = k.id;
}

// Returns true when it has used the sample. States 2, 3 and 4 are the three phases; while state 1
// waits for its deadline, and in state 5 after the result, it returns false and the normal checks
// run.
bool tabm_walking_checks::check_mirror(tsimulate_map_logic& form, tabm_beacons_cluster& k, const tvector_3d& p) {
  tcluster_mirror_check_status& m = k.mirror_check;
  const double now = abm_now();
  const float heading = form.heading.last_packet;
  abm_map_view& view = *form.assistant.links.map_view;
  if (m.state == 1 && m.deadline < now) {
    m.set_state(2);
    m.phase_start = now;
  }
  if (m.state == 2) {
    // Phase 1/3: stand, then walk towards slot beacon 0.
    if (now < m.phase_start + kMirrorPhaseWaitS * kSecond) return true;
    if (!m.stage_flag) {
      // The first sample after the wait sets the starting place; from here deadline holds the
      // moment the operator last began to stand.
      m.start_point = m.anchor_point = p;
      m.deadline = now;
      m.moving = false;
      m.stage_flag = true;
      return true;
    }
    tvector_3d a;
    if (!view.map_position(k.cluster_slots[0].address, a)) return true;
    // The start moves out to the farthest point from the beacon, so the approach is measured from
    // where the walk towards it really begins.
    if (vector_3d_distance(p, a, kDistance3d) > vector_3d_distance(m.start_point, a, kDistance3d)) m.start_point = p;
    if (m.moving || now - m.deadline >= kMirrorStillS * kSecond) {
      m.moving = true;
      // Both tests are needed: from 4 m away the walker must have moved more than 0.5 m and be
      // nearer than 3.5 m. A sidestep passes the first test but not the second.
      if (vector_3d_distance(p, m.start_point, kDistance3d) > kMirrorMove &&
          vector_3d_distance(p, a, kDistance3d) + kMirrorMove < vector_3d_distance(m.start_point, a, kDistance3d))
        m.moved_towards(p, heading, k.cluster_slots[0].address, form);
    } else if (vector_3d_distance(p, m.anchor_point, kDistance3d) > kMirrorStand) {
      m.deadline = now;
      m.anchor_point = p;
    }
    return true;
  }
  const tvector_3d target{m.target[0], m.target[1], m.target[2]};
  if (m.state == 3) {
    // Phase 2/3: turn towards slot beacon 1 where phase 1 ended.
    if (angle_diff_deg(heading, m.target_value) >= kMirrorTurnDeg) {
      // The turn has to be made on the spot. If the walker has drifted more than 0.5 m when the
      // turn is seen, the check falls back to the first phase with a new wait.
      if (vector_3d_distance(p, target, kDistance3d) <= kMirrorMove) {
        m.rotated_towards(p, heading, k.cluster_slots[1].address, form);
      } else {
        m.set_state(2);
        m.phase_start = now;
      }
    } else {
      // Until the turn is large enough the target follows the walker, so it ends up as the last
      // position before the turn was recognised.
      m.target = {p.x, p.y, p.z};
    }
    return true;
  }
  if (m.state == 4) {
    // Phase 3/3: walk to slot beacon 1; the side turned to tells the cluster's handedness.
    tvector_3d b;
    if (!view.map_position(k.cluster_slots[1].address, b)) return true;
    if (vector_3d_distance(b, target, kDistance3d) < vector_3d_distance(b, p, kDistance3d)) m.target = {p.x, p.y, p.z};
    const tvector_3d t{m.target[0], m.target[1], m.target[2]};
    if (vector_3d_distance(p, t, kDistance3d) > kMirrorMove &&
        vector_3d_distance(p, b, kDistance3d) + kMirrorMove < vector_3d_distance(t, b, kDistance3d)) {
      const float turned = angle_sub_wrap180(heading, m.target_value);
      // The side on which the walker now lies, seen from the line start_point to t, as the map
      // shows it. The sign of turned comes from the orientation sensor instead, which a mirrored
      // map does not affect. With the start at (0,0), t at (4,0) and p at (4,-1), c is -4; a
      // positive turn then disagrees and the cluster is mirrored.
      const double c = (t.x - m.start_point.x) * (p.y - m.start_point.y) - (t.y - m.start_point.y) * (p.x - m.start_point.x);
      const std::string id = std::to_string(k.id);
      if ((turned > 0) == (c > 0)) {
        form.post_notice("Cluster " + id + " mirroring checked successfully, everything" + kNbsp + "is" + kNbsp + "ok",
                         kAbmNoticeGreen, 5, 2);
      } else {
        form.post_notice("Cluster " + id + " mirroring changed successfully", kAbmNoticeGreen, 5, 2);
        tvector_3d p0, p1;
        if (view.map_position(k.cluster_slots[0].address, p0) && view.map_position(k.cluster_slots[1].address, p1)) {
          // Reflected across the perpendicular bisector of slot beacons 0 and 1.
          const tvector_3d mid{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2, 0};
          // The second point lies at a right angle to the line between the two beacons: for (0,0)
          // and (4,0) the axis runs through (2,0) and (2,-4), so the two beacons change places.
          form.clusters().mirror_cluster(k, mid, {mid.x + (p1.y - p0.y), mid.y - (p1.x - p0.x), 0});
        }
        form.apply_flag = true;
        k.solution_applied = true;
      }
      m.set_state(5);
      // The result stays shown this long before the instructions move on.
      m.result_deadline = m.deadline = now + kMirrorResultS * kSecond;
      k.busy = true;
      form.arrow_item = -1;
    }
    return true;
  }
  return false;
}

void tabm_walking_checks::check_beacon_confirmed(tsimulate_map_logic& form, tabm_beacons_cluster& k,
                                                 const tvector_3d& p) {
  if (form.state().step != kStepConfirm || notice_blocks(form)) return;
  const bool was_complete = k.all_confirmed();
  // The tolerance grows with the cluster: 1.2 m when its farthest beacon is 12 m from the walker,
  // but never under 0.5 m.
  const float tolerance = std::max(0.5f, k.farthest_beacon_distance(p) / 10);
  std::string text;
  const int32_t i = k.beacon_index(form.confirm_beacon);
  tvector_3d b;
  // The index is tested first, because beacon_index gives a negative value for a beacon outside
  // this cluster.
  if (i >= 0 && !k.beacons[size_t(i)].confirmed && form.assistant.links.map_view->map_position(form.confirm_beacon, b) &&
      horizontal(b, p) <= tolerance) {
    k.beacons[size_t(i)].confirmed = true;
    form.state().icon_colours[size_t(form.confirm_beacon) & 0xFF] = kConfirmedColour;
    text = "Beacon n" + std::to_string(form.confirm_beacon) + " confirmed";
  }
  if (k.all_confirmed() && !text.empty()) {
    text += ". Cluster " + std::to_string(k.id) + " built and confirmed successfully";
  } else if (k.all_confirmed() && !was_complete) {
    text = "Cluster " + std::to_string(k.id) + " built and confirmed successfully";
  }
  if (!text.empty()) form.post_notice(text, kAbmNoticeGreen, 5, 0);
  // was_complete was read before the confirmation above, so the submap is created and the hold
  // entered only on the sample that completes the cluster.
  if (!k.all_confirmed() || was_complete) return;
  form.apply_flag = true;
  k.solution_applied = true;
  k.create_submap(auto_build_submaps());
  form.state().step = kStepConfirmedHold;
  form.hold_until = abm_now() + kConfirmedHoldS * kSecond;
  consume_samples(form);
}

// f and s locate the same walker, so the gap between the two fixes is the offset between the
// clusters. s is moved onto f once both fixes have been still for long enough.
void tabm_walking_checks::check_merge(tsimulate_map_logic& form, tabm_beacons_cluster& f, const tvector_3d& pf,
                                      tabm_beacons_cluster& s, const tvector_3d& ps) {
  // Each fix is compared with the one of the sample before, and both must be still. The count runs
  // before the pair is examined, so it can already be high when the merge becomes due.
  if (horizontal(pf, last_first) <= kMergeStill && horizontal(ps, last_second) <= kMergeStill) ++still_count;
  else still_count = 0;
  last_first = pf;
  last_second = ps;
  tabm_beacons_clusters& clusters = form.clusters();
  tabm_beacons_cluster& a = s;
  tabm_beacons_cluster& b = f;
  const int32_t merging = form.state().merge_cluster;
  // A pair merges once, and only if the cluster now being merged is one of the two.
  if (clusters.merge_exists(a, b) || (merging != a.id && merging != b.id)) return;
  if (still_count > kMergeFocusStill && form.merge_pair_focus) {
    form.merge_pair_focus = false;
    clusters.focus_on_clusters(a.id, b.id);
  }
  // Fixes less than 0.1 m apart cause no shift, and the step is left unchanged.
  if (still_count <= kMergeStill_ || horizontal(pf, ps) < kMergeMinShift) return;
  // With pf at (5,2) and ps at (3,1) the cluster moves by (2,1), which brings its fix onto pf.
  clusters.shift_cluster(a, float(pf.x - ps.x), float(pf.y - ps.y));
  clusters.set_merge_point(pf, a, b);
  // Redrawn after the merge point is set, since the extent of a cloud includes the cluster's merge
  // points.
  a.regenerate_walk_points();
  b.regenerate_walk_points();
  form.post_notice("Clusters " + std::to_string(a.id) + " and " + std::to_string(b.id) + " merged successfully",
                   kAbmNoticeGreen, 5, 0);
  consume_samples(form);
  clusters.focus_on_clusters(a.id, b.id);
  form.assistant.links.map_view->center_map_view();
  form.state().focus_deadline = abm_now() + kMergeFocusS * kSecond;
  form.state().focus_cluster = -1;
  form.state().step = kStepMergeHold;
  form.hold_until = abm_now() + kMergeHoldS * kSecond;
  form.apply_flag = true;
  a.solution_applied = true;
}

// Locates the walker first, in the cluster that held it before if possible, and then acts on the
// result according to the step. The order matters: the streaks updated in the first half decide
// what the checks and the merge may use.
void tabm_walking_checks::take_sample(tsimulate_map_logic& form, tsimulate_record_track_item& record, int32_t index,
                                      bool) {
  check_moved_close(form, record);
  tabm_beacons_clusters& clusters = form.clusters();
  const int32_t n = clusters.count();
  // Every trial writes p: the marks and the merge use the last successful one.
  tvector_3d p;
  bool located = false;
  if (located_index >= 0) {
    // Kept while the walker is lost, so a walker that leaves cluster 0 and is later found in
    // cluster 1 still counts as having passed between them.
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
      // A few misses in a row are tolerated before the cluster is given up; a success sets the
      // count back to 0.
      if (++miss_count > kAbmLocatedMisses) located_index = -1;
    } else {
      located = true;
      miss_count = 0;
      update_location_streak(k, p);
      if (k.location_streak > 2) check_heading_walk(form, record, index, k, p);
    }
  }
  if (!located) {
    // Also runs during a tolerated miss. The first cluster in list order with a steady streak
    // takes the walker, and located stays false, so this sample leaves no cross mark.
    for (int32_t i = 0; i < n; ++i) {
      tabm_beacons_cluster& k = clusters.at(i);
      if (!locate_in_cluster(form, record, p, k.location_streak > 2, k)) continue;
      update_location_streak(k, p);
      if (k.location_streak > 2) {
        check_heading_walk(form, record, index, k, p);
        located_index = i;
        miss_count = 0;
        break;
      }
    }
  } else {
    // The other clusters are tried too, to keep their streaks current: a merge needs two clusters
    // that are steady at the same time.
    for (int32_t i = 0; i < n; ++i) {
      if (i == located_index) continue;
      tabm_beacons_cluster& k = clusters.at(i);
      tvector_3d q;
      if (locate_in_cluster(form, record, q, false, k)) {
        p = q;
        update_location_streak(k, p);
      } else {
        k.location_streak = 0;
      }
    }
  }
  // Read after the walk checks, which may have changed it; a hold step entered there already
  // prevents a merge on this sample.
  const int32_t step = form.state().step;
  if (step == kAbmVerificationStep && previous_located_index >= 0 && located_index >= 0 &&
      previous_located_index != located_index && previous_located_index < n) {
    // The walker passed from one cluster into another: a jump between them marks the
    // place in the cluster it left.
    tabm_beacons_cluster& left = clusters.at(previous_located_index);
    // Compares with the previous sample's position, so last_located may be updated only further
    // down. A small step removes the mark again, which means a later good crossing clears an
    // earlier bad one.
    const double d = horizontal(p, last_located);
    if (d > gparams().abm_cluster2cluster_max_jump)
      left.add_visit_mark(float(last_located.x), float(last_located.y), 0, float(d));
    else
      left.remove_visit_mark(float(last_located.x), float(last_located.y), 0);
  }
  if (step == kAbmVerificationStep && located && located_index >= 0 && located_index < n)
    clusters.at(located_index).add_cross_mark(float(p.x), float(p.y));
  if (located_index >= 0) last_located = p;
  if ((step == kStepMerge || step == kStepNoData) && !notice_blocks(form)) {
    // Held over the whole search and merge, because a merge shifts a cluster and sets its merge
    // point.
    std::lock_guard hold(form.solver_lock);
    tabm_beacons_cluster* first = nullptr;
    tvector_3d pf;
    for (int32_t i = 0; i < n; ++i) {
      tabm_beacons_cluster& k = clusters.at(i);
      tvector_3d q;
      // The first two solved clusters that are steady and locate the walker form the pair. The
      // earlier one in the list stays in place and the later one is shifted.
      if (!k.solved || k.location_streak <= 2 || !locate_in_cluster(form, record, q, false, k)) continue;
      if (!first) {
        first = &k, pf = q;
        continue;
      }
      if (step == kStepMerge) check_merge(form, *first, pf, k, q);
      break;
    }
  }
}

}  // namespace vz
