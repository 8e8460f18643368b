/*
 * Runs a keep-best random search that turns walked distances into beacon positions for each
 * cluster. solver_step gives every cluster with run allowance left a turn. cluster_turn makes one
 * trial through evaluate_cluster, adds the linearity penalty and hands a trial that beats the best
 * to take_new_best, which publishes it to the map. Within a trial, slots 0 and 1 get positions
 * first, the mobile beacon's fixes follow from them, and slot 2 is then drawn from those fixes and
 * scored. The trial's geometry lives in the cluster's candidates and fixes, and the next trial
 * overwrites it, so a best must be published before another evaluation.
 */
#include "map/assistant/abm_solver.h"

#include <cmath>
#include <cstdio>
#include <vector>
#include <algorithm>

#include "base/settings/global_params.h"
#include "base/util/random.h"
#include "map/assistant/abm_clusters.h"
#include "map/assistant/assistant_links.h"
#include "map/assistant/map_conversion.h"
#include "map/data/auto_build_submap.h"

namespace vz {

namespace {

// Date-times count days, so a difference times this gives seconds: 0.0001 of a day is 8.64 s.
constexpr double kSecondsPerDay = 86400;
// Only the second crossing of the slot 0 and slot 1 circles is taken for the mobile beacon;
// the first one stays at zero.
constexpr bool kUseFirstRoot = false;
constexpr bool kUseSecondRoot = true;
constexpr bool kRefineAllowed = true;
constexpr int32_t kSlotAddressOffset = 0;
// The score of a trial that found nothing, and what an unfixed sample adds to the path cost.
constexpr float kNoScore = 100;
constexpr float kUnfixedCost = 10;
constexpr int kTries = 10;
// Each slot 2 placement spends this many draws looking for a usable pair of samples.
constexpr int kPairDraws = 11;
// Samples this recent always stay in the scored window.
constexpr int32_t kRecentSamples = 10;
// Share of a slot's full distance range the recent stretch must exceed before older samples go:
// with distances from 2 to 12 m it must span more than 7 m.
constexpr float kWindowSpan = 0.7f;
// A candidate counts as walked past within this horizontal distance of a fix.
constexpr double kPassedDistance = 0.4;
constexpr float kBaselineRange = 40000;  // millimetres
// With the integer halving below, a draw of 0 moves the baseline by -250 mm and a draw of 499 by
// +249 mm.
constexpr int32_t kRefineSpread = 500;   // millimetres, centred on the best baseline
constexpr int32_t kMinSamples = 10;
constexpr double kMirrorDueSeconds = 3.5;
constexpr double kFocusSeconds = 3.75;

bool of_mobile(const tsimulate_record_track_item_linked& s, int32_t mobile) { return s.sample.mobile_address == mobile; }

// The sample's valid distance to the address; false when it has none.
bool distance_to(const tsimulate_record_track_item_linked& s, int32_t address, float& d) {
  // The first valid entry for the address wins, and d keeps its old value when there is none.
  for (const auto& e : s.sample.distances)
    if (e.valid && e.beacon_address == address) {
      d = e.distance;
      return true;
    }
  return false;
}

double horizontal_distance(const tvector_3d& a, const tvector_3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

double distance_3d(const tvector_3d& a, const tvector_3d& b) { return vector_3d_distance(a, b, kDistance3d); }

// In the default rounding mode a tie goes to the even neighbour, so 0.5 gives 0 and 1.5 gives 2.
// The run allowance depends on this at its edges.
int32_t round_even(double v) { return int32_t(std::nearbyint(v)); }

bool is_number(float v) { return !std::isnan(v); }

}  // namespace

bool two_circle_fix(const tvector_3d& p1, float d1, const tvector_3d& p2, float d2, tvector_3d& out1,
                    tvector_3d& out2) {
  // The height comes in through out1.z alone. Callers preset z in both outputs, because only x and
  // y are written below and a z left unset would reach the stored fix.
  const double h = out1.z;
  const auto crossings = two_circle_candidates({p1, d1}, {p2, d2}, h);
  if (!crossings) return false;
  out1.x = crossings->first.x, out1.y = crossings->first.y;
  out2.x = crossings->second.x, out2.y = crossings->second.y;
  return true;
}

// Takes two root-mean-square deviations of fix_second and returns the smaller. The fixes must
// already be set for the current trial, so evaluate_cluster calls this after its fixing pass.
float measure_track_nonlinearity(const tabm_beacons_cluster& k, int32_t mobile) {
  const auto& samples = k.samples;
  const size_t n = samples.size();
  if (n < 2) return kNoScore;

  // The line through the two fixes farthest apart along the wider axis.
  size_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  double lo_x = kAbmNoValue, hi_x = -kAbmNoValue, lo_y = kAbmNoValue, hi_y = -kAbmNoValue;
  for (size_t i = 0; i < n; ++i) {
    const tvector_3d& f = samples[i].fix_second;
    if (f.x < lo_x) lo_x = f.x, min_x = i;
    if (f.x > hi_x) hi_x = f.x, max_x = i;
    if (f.y < lo_y) lo_y = f.y, min_y = i;
    if (f.y > hi_y) hi_y = f.y, max_y = i;
  }
  // Taking the wider axis as the independent one keeps the slope between -1 and 1, so a walk
  // straight along y does not give a near-infinite slope.
  const bool along_x = hi_x - lo_x > hi_y - lo_y;
  auto u = [&](const tvector_3d& f) { return along_x ? f.x : f.y; };
  auto v = [&](const tvector_3d& f) { return along_x ? f.y : f.x; };
  const tvector_3d& a = samples[along_x ? max_x : max_y].fix_second;
  const tvector_3d& b = samples[along_x ? min_x : min_y].fix_second;
  const double du = u(a) - u(b);
  // du is zero only when all fixes share one point in the plane; the slope 0 then avoids a
  // division by zero.
  const double slope = du != 0 ? (v(a) - v(b)) / du : 0;
  double sum = 0;
  for (const auto& s : samples) {
    // The error is measured along the narrower axis, not at right angles to the line. With a =
    // (10, 1) and b = (0, 0) the slope is 0.1, and a fix at (5, 2) gives 0.1 * (5 - 10) + 1 - 2 =
    // -1.5.
    const double e = slope * (u(s.fix_second) - u(a)) + v(a) - v(s.fix_second);
    sum += e * e;
  }
  float deviation = float(std::sqrt(sum / double(n)));

  // A straight line over the walked distance: a walk that doubles back on one line is still
  // straight for the first measure but not for this one, and the smaller of the two counts.
  std::vector<double> walked(n, 0);
  for (size_t i = 1; i < n; ++i) walked[i] = walked[i - 1] + distance_3d(samples[i].fix_second, samples[i - 1].fix_second);
  double s1 = 0, s2 = 0;
  tvector_3d sum_c, sum_sc;
  for (size_t i = 0; i < n; ++i) {
    const tvector_3d& f = samples[i].fix_second;
    s1 += walked[i], s2 += walked[i] * walked[i];
    sum_c = vector_3d_add(sum_c, f);
    sum_sc = vector_3d_add(sum_sc, vector_3d_scale(f, walked[i]));
  }
  // The denominator of the least-squares slope. It is zero when the walked distance never grows,
  // so no line can be fitted and the first measure stands.
  const double dn = double(n) * s2 - s1 * s1;
  if (dn == 0) return deviation;
  // Fits one coordinate against the walked distance s; x, y and z share s1, s2 and dn. For
  // coordinates 0, 1, 2 at distances 0, 1, 2: s1 = 3, s2 = 5, dn = 6, the slope is (3 * 5 - 3 * 3)
  // / 6 = 1 and the intercept 0.
  auto fit = [&](double sc, double c, double s) {
    const double slope_c = (double(n) * sc - c * s1) / dn;
    return slope_c * s + (c - slope_c * s1) / double(n);
  };
  double fit_sum = 0;
  int32_t fit_count = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!of_mobile(samples[i], mobile)) continue;
    const tvector_3d on_line{fit(sum_sc.x, sum_c.x, walked[i]), fit(sum_sc.y, sum_c.y, walked[i]),
                             fit(sum_sc.z, sum_c.z, walked[i])};
    const double d = distance_3d(on_line, samples[i].fix_second);
    fit_sum += d * d;
    ++fit_count;
  }
  if (fit_count > 0) {
    const float fit_deviation = float(std::sqrt(fit_sum / fit_count));
    if (fit_deviation < deviation) deviation = fit_deviation;
  }
  return deviation;
}

tabm_solver::tabm_solver(tabm_beacons_clusters& clusters, tsimulate_map_conversion& conversion)
    : clusters_(clusters), conversion_(conversion) {}

// Fresh defaults matter here: a run allowance of 1 gets the cluster its next turn, best deviations
// of 100 let an ordinary score win, and the not-a-number nonlinearity blocks a best until a track
// is measured. The slots and samples are kept.
void tabm_solver::reset_cluster(tabm_beacons_cluster& cluster) {
  cluster.solver = {};
  cluster.candidates = {};
  cluster.solution = {};
  cluster.solved = false;
  cluster.solution_pending_check = false;
}

// Returns true when the distance belongs to one of the cluster's slots. The first valid distance
// of a trial to a slot also fixes that slot's position; later ones replace only the distance, so
// all samples of a trial are fixed against the same geometry.
bool tabm_solver::register_slot_distance(tabm_beacons_cluster& k, int32_t address, double height, bool valid,
                                         float distance, bool refine, float best_baseline) {
  if (!valid) return false;
  int32_t slot = -1;
  for (int32_t i = 0; i < 3; ++i)
    if (k.cluster_slots[size_t(i)].address == address) slot = i;
  if (slot < 0) return false;
  tabm_cluster_candidates& c = k.candidates;
  tabm_cluster_candidate& item = c.items[size_t(slot)];
  if (c.made[size_t(slot)]) {
    item.distance = distance;
    return true;
  }
  if (c.count >= 3) return false;
  clusters_.links().map_view->prepare_slot_item(address);
  tvector_3d p{k.anchor.x, k.anchor.y, height};
  if (slot == 0) {
    conversion_.set_origin(0, 0, 0);
  } else if (slot == 1) {
    float baseline;
    if (refine) {
      // Searches close to the best baseline: from 12 m, a draw of 100 gives 12 + (100 - 250) /
      // 1000 = 11.85 m. A negative result becomes 0, as slot 1 must stay on the +x side.
      baseline = best_baseline + float(random_below(kRefineSpread) - kRefineSpread / 2) / 1000;
      if (baseline < 0) baseline = 0;
    } else {
      // A fresh draw in whole millimetres, turned into metres: 12345 gives 12.345.
      baseline = float(random_below(int32_t(kBaselineRange))) / 1000;
    }
    p.x += baseline;
    // Kept outside the candidates so that cluster_turn and take_new_best can store the baseline
    // that produced a good score.
    current_baseline = baseline;
    conversion_.set_axis_point(1, 0, 0);
  }
  // Slot 2 starts at the anchor like slot 0; its real position comes from the tries in
  // evaluate_cluster.
  item = {address, p, distance};
  c.made[size_t(slot)] = true;
  ++c.count;
  return true;
}

// Crosses two circles around fixes of the mobile beacon, with the distances measured there to slot
// 2 as radii. Needs at least one sample and the fixes of the current trial. On failure, out holds
// the plane's origin at the beacon's build height.
bool tabm_solver::place_third_beacon(const tabm_beacons_cluster& k, int32_t mobile, tvector_3d& out) const {
  const int32_t a3 = k.candidates.items[2].address;
  const auto& samples = k.samples;
  const int32_t n = int32_t(samples.size());
  out = {0, 0, a3 >= 0 && a3 < 256 ? clusters_.window().build_heights[size_t(a3)] : 0};
  bool found = false;
  tvector_3d p, q;
  float di = 0, dj = 0;
  double mobile_height = 0;
  // The loop does not stop at a usable pair: the last one found counts, and a draw that hits the
  // same sample twice is spent.
  for (int draw = 0; draw < kPairDraws; ++draw) {
    const int32_t i = random_below(n), j = random_below(n);
    if (i == j) continue;
    const auto& si = samples[size_t(i)];
    const auto& sj = samples[size_t(j)];
    float d1, d2;
    if (!of_mobile(si, mobile) || !of_mobile(sj, mobile) || !distance_to(si, a3, d1) || !distance_to(sj, a3, d2))
      continue;
    p = si.fix_second, q = sj.fix_second, di = d1, dj = d2;
    mobile_height = si.mobile_height;
    found = true;
  }
  if (!found) return false;
  tvector_3d item;
  // The beacon's height on the map is preferred; without one, the mobile height of the pair's
  // first sample sets the plane of the circles.
  const double h = clusters_.links().map_view->map_position(a3, item) ? item.z : mobile_height;
  tvector_3d first{0, 0, h}, second{0, 0, h};
  if (!two_circle_fix(p, di, q, dj, first, second)) return false;
  // Both crossings fit this pair of distances equally well, so one is drawn and the score over the
  // other samples decides which survives.
  out = random_below(100) > 50 ? first : second;
  return true;
}

void tabm_solver::evaluate_cluster(float& raw_deviation, bool refine, float best_baseline, float& track_nonlinearity,
                                   tabm_beacons_cluster& k) {
  tabm_cluster_candidates& c = k.candidates;
  // Every trial starts with no slot made, so a new baseline is drawn even when the cluster's
  // samples are unchanged.
  c = {};
  const bool all_approached = k.all_approached();
  auto& samples = k.samples;
  const int32_t n = int32_t(samples.size());
  if (n == 0) {
    raw_deviation = kNoScore;
    return;
  }
  // The first sample names the mobile beacon for the whole trial; samples of others get no fix and
  // no score.
  const int32_t mobile = samples[0].sample.mobile_address;

  // The mobile beacon's positions on the trial's slot 0 to slot 1 line, and how far it
  // would have had to jump between them.
  float path_cost = 0;
  const tsimulate_record_track_item_linked* previous_fixed = nullptr;
  for (auto& s : samples) {
    // Exclusions and fixes of the previous trial must go first, as both belong to that trial's
    // geometry.
    s.excluded = false;
    s.fix_first = s.fix_second = {};
    if (!of_mobile(s, mobile)) continue;
    int32_t landed = 0;
    for (const auto& e : s.sample.distances)
      if (e.beacon_address >= 0 && e.beacon_address <= 255 &&
          register_slot_distance(k, e.beacon_address, clusters_.window().build_heights[size_t(e.beacon_address)], e.valid,
                                 e.distance, refine, best_baseline))
        ++landed;
    bool fixed = false;
    if (landed >= 2) {
      // Both heights are preset because two_circle_fix reads the first and leaves both as they
      // are.
      tvector_3d out1{0, 0, s.mobile_height}, out2{0, 0, s.mobile_height};
      if (two_circle_fix(c.items[0].position, c.items[0].distance, c.items[1].position, c.items[1].distance, out1,
                         out2)) {
        s.fix_first = kUseFirstRoot ? out1 : tvector_3d{};
        s.fix_second = kUseSecondRoot ? out2 : tvector_3d{};
        fixed = true;
      }
    }
    if (!fixed) {
      // An unfixed sample costs a flat 10 and breaks the chain, so no jump is measured across the
      // gap: fixed, unfixed, fixed 3 m further on costs 10, not 13.
      path_cost += kUnfixedCost;
      previous_fixed = nullptr;
      continue;
    }
    if (previous_fixed)
      path_cost += float(distance_3d(s.fix_first, previous_fixed->fix_first) +
                         distance_3d(s.fix_second, previous_fixed->fix_second));
    previous_fixed = &s;
  }

  // About half of the long trials score only the later half of the walk.
  const int32_t start = n > 30 && random_below(100) > 50 ? n / 2 : 0;
  // Without all three slots there is nothing to score, so the path cost stands in and
  // track_nonlinearity keeps its earlier value. cluster_turn does not accept such a trial as a
  // best.
  if (c.count < 3) {
    raw_deviation = path_cost;
    return;
  }

  // Older samples go once the recent stretch alone spans most of every distance range.
  std::array<float, 3> lo, hi, tail_lo, tail_hi;
  lo.fill(float(kAbmNoValue)), hi.fill(float(-kAbmNoValue));
  tail_lo = lo, tail_hi = hi;
  for (int32_t i = start; i < n; ++i) {
    if (!of_mobile(samples[size_t(i)], mobile)) continue;
    for (size_t j = 0; j < 3; ++j) {
      float d;
      if (!distance_to(samples[size_t(i)], c.items[j].address, d)) continue;
      lo[j] = std::min(lo[j], d), hi[j] = std::max(hi[j], d);
    }
  }
  bool cut = false;
  // Runs from the newest sample back, widening the tail ranges as it goes. Since they can only
  // grow, the cut stays on once it is set.
  for (int32_t i = n - 1; i >= start; --i) {
    auto& s = samples[size_t(i)];
    if (!of_mobile(s, mobile)) continue;
    // Tested before this sample can set the cut, so the sample that completes the window stays in
    // and exclusion begins with the next older one.
    if (cut) s.excluded = true;
    for (size_t j = 0; j < 3; ++j) {
      float d;
      if (!distance_to(s, c.items[j].address, d)) continue;
      tail_lo[j] = std::min(tail_lo[j], d), tail_hi[j] = std::max(tail_hi[j], d);
    }
    // With n = 40 the first index tested is 29, so at least samples 29 to 39 stay. All three slots
    // must pass the test; a slot whose distance did not change fails it, since 0 > 0 is false, and
    // then nothing is cut.
    if (i < n - kRecentSamples) {
      cut = true;
      for (size_t j = 0; j < 3; ++j)
        if (!(std::fabs(tail_hi[j] - tail_lo[j]) > kWindowSpan * std::fabs(hi[j] - lo[j]))) cut = false;
    }
  }

  float best = kNoScore;
  bool scored = false;
  tvector_3d best_position;
  const int32_t a2 = c.items[2].address;
  // The baseline and fixes stay the same across the tries; only slot 2 moves.
  for (int try_index = 0; try_index < kTries; ++try_index) {
    tvector_3d p2;
    const bool placed_third = place_third_beacon(k, mobile, p2);
    // Written even when the placement failed, because the best position is put back after the
    // loop.
    c.items[2].position = p2;
    if (!placed_third) continue;
    // Once every beacon was approached, the walk must also have come near every candidate
    // position; a placement the fixes never pass is dropped before scoring.
    if (all_approached) {
      bool every_passed = true;
      for (size_t j = 0; j < 3 && every_passed; ++j) {
        bool passed = false;
        for (const auto& s : samples)
          if (horizontal_distance(s.fix_first, c.items[j].position) < kPassedDistance ||
              horizontal_distance(s.fix_second, c.items[j].position) < kPassedDistance) {
            passed = true;
            break;
          }
        every_passed = passed;
      }
      if (!every_passed) continue;
    }
    // Of the two crossings the one that fits the measured distance better speaks for the
    // trial; outliers beyond three deviations and then beyond twice the mean are dropped.
    std::vector<float> squares;
    double sum = 0;
    int32_t count = 0;
    std::vector<float> errors;
    for (int32_t i = start; i < n; ++i) {
      const auto& s = samples[size_t(i)];
      if (!of_mobile(s, mobile) || s.excluded) continue;
      for (const auto& e : s.sample.distances) {
        if (!e.valid || e.beacon_address != a2) continue;
        const float d = e.distance;
        const float e1 = float(distance_3d(s.fix_first, p2)), e2 = float(distance_3d(s.fix_second, p2));
        // The error is taken against the crossing whose distance lies closer to the measured one.
        // For d = 5 with e1 = 7 and e2 = 4.5, e2 counts and the error is 0.5.
        const float err = d - (std::fabs(d - e2) > std::fabs(d - e1) ? e1 : e2);
        errors.push_back(err);
        sum += double(err) * err;
        ++count;
      }
    }
    if (count == 0) continue;
    // Errors 1, 1, 1 and 5 give a deviation of 2.65, so all pass the limit of 7.94. Their mean
    // square is 7, the square 25 exceeds 14 and falls out, and the score is 1.
    const float rms1 = float(std::sqrt(sum / count));
    double mean = 0;
    for (float err : errors)
      if (std::fabs(err) <= 3 * rms1) squares.push_back(err * err), mean += double(err) * err;
    if (!squares.empty()) mean /= double(squares.size());
    double kept = 0;
    int32_t kept_count = 0;
    for (float sq : squares)
      if (sq < 2 * mean) kept += sq, ++kept_count;
    // With all errors zero no square lies below twice the mean, so nothing is kept and the plain
    // deviation, 0, is the score.
    const float score = kept_count > 0 ? float(std::sqrt(kept / kept_count)) : rms1;
    if (score < best) best = score, best_position = p2;
    scored = true;
  }
  // The fixes are the same for every try: the track is measured once when a try scored.
  if (scored) track_nonlinearity = measure_track_nonlinearity(k, mobile);
  // The candidates must hold the placement that earned the score, not the last one tried, since
  // publish reads them.
  if (best < kNoScore) c.items[2].position = best_position;
  raw_deviation = best;
}

// A current cluster of 0 or more leaves only that one searched. Too few samples, a busy cluster,
// mirror check states 2 to 4 or a running notice also hold the trial back, without ending the
// build.
bool tabm_solver::skipped(const tabm_beacons_cluster& k) const {
  const int32_t current = clusters_.current_cluster;
  const int32_t mirror = k.mirror_check.state;
  return (current >= 0 && current != k.id) || current == kAbmNoCluster || k.samples.size() < size_t(kMinSamples) ||
         k.busy || (mirror >= 2 && mirror <= 4) || clusters_.links().window->fresh_notice_running();
}

// The allowance is what remains of 1.5 s since the build start, rounded: 2 at the start, 1 after
// 0.6 s, 0 from 1 s on. At 0 the next solver_step finishes the cluster's build instead of giving
// it a turn.
void tabm_solver::update_run_allowance(tabm_beacons_cluster& k, double now) const {
  if (rerecord) return;
  const int32_t allowance = round_even(1.5 - (now - clusters_.window().build_start) * kSecondsPerDay);
  k.solver.run_allowance = stop_requested ? 0 : std::max(allowance, 0);
}

// Copies the trial's made slots into the solution and onto the map. The conversion must still hold
// the origin and axis this trial set, as to_map works through it.
void tabm_solver::publish(tabm_beacons_cluster& k) {
  abm_map_view& view = *clusters_.links().map_view;
  for (size_t j = 0; j < 3; ++j) {
    if (!k.candidates.made[j]) continue;
    const tabm_cluster_candidate& c = k.candidates.items[j];
    k.solution[j] = c;
    const int32_t a = c.address + kSlotAddressOffset;
    tvector_3d on_map;
    conversion_.to_map(on_map, c.position);
    view.place_solved_beacon(a, on_map);
    if (a > 0 && a <= 255) placed[size_t(a)] = true;
  }
  // Earlier confirmations applied to the old positions.
  k.clear_confirmations();
  // Positions are read back from the map, so this must follow the placing above; the origin is
  // recomputed only after the beacons have their new positions.
  for (auto& b : k.beacons) {
    bool published = false;
    for (size_t j = 0; j < 3; ++j)
      if (k.candidates.made[j] && k.candidates.items[j].address + kSlotAddressOffset == b.address) published = true;
    tvector_3d p;
    if (published && view.map_position(b.address, p)) {
      b.position = p;
      b.position_unknown = false;
    }
  }
  k.recompute_origin(false);
  view.expire_cluster_dots(k.dot_source());
}

// Expects st.deviation, st.raw_deviation and the candidates to come from the trial just made.
void tabm_solver::take_new_best(tabm_beacons_cluster& k, double now) {
  tabm_cluster_solver_state& st = k.solver;
  st.best_deviation = st.best_deviation_aged = st.deviation;
  st.best_raw_deviation = st.raw_deviation;
  st.best_sample_count = int32_t(k.samples.size());
  // A better score is held and refined for longer: a deviation of 0.25 gives 50 / 1.25 = 40 turns
  // for both with the default hold factor, a deviation of 1 gives 25.
  st.hold_countdown = round_even(st.hold_factor / (double(st.deviation) + 1));
  st.refine_window = round_even(50 / (double(st.deviation) + 1));
  st.best_baseline = current_baseline;
  readout.track_nonlinearity = st.track_nonlinearity;

  const bool approached = k.all_approached();
  // Decided anew with every best; a score within the threshold does not solve the cluster until
  // all its beacons were approached.
  k.solved = st.best_deviation_aged <= gparams().abm_cb_deviation_threshold && approached;
  st.has_solution = true;
  if (k.solved) {
    apply_requested = true;
    k.solution_applied = true;
    k.solution_pending_check = false;
  }
  // Counts improvements at most once per second, however many bests fall into it. The count limits
  // how often the mirror check can be put off below.
  if ((now - st.improvement_time) * kSecondsPerDay > 1) {
    ++st.improvement_seconds;
    st.improvement_time = now;
  }
  publish(k);

  if (k.solved && approached) {
    const float span = float(horizontal_distance(k.solution[0].position, k.solution[1].position));
    tcluster_mirror_check_status& m = k.mirror_check;
    // A negative last span means none was stored yet; otherwise a change above 5 cm counts as
    // movement.
    const bool span_moved = st.last_baseline_span < 0 || std::fabs(st.last_baseline_span - span) > 0.05f;
    // State 0 arms the check. In state 1 a moved baseline pushes the deadline back, but only
    // during the first ten counted improvements, so a slowly improving search cannot postpone it
    // forever.
    if (m.state == 0 || (m.state == 1 && st.improvement_seconds < 10 && span_moved)) {
      m.state = 1;
      m.changed = true;
      m.deadline = now + kMirrorDueSeconds / kSecondsPerDay;
    }
    st.last_baseline_span = span;
  }
  k.focus_on_cluster();
  focus_deadline = now + kFocusSeconds / kSecondsPerDay;
  focus_cluster = k.id;
}

// With a current cluster its own figures are shown; otherwise the worst over all clusters, so one
// unsolved cluster keeps the reading high.
void tabm_solver::show_cluster_deviation() {
  if (const tabm_beacons_cluster* k = clusters_.cluster_by_id(clusters_.current_cluster)) {
    readout.cluster_text = "Cluster " + std::to_string(k->id);
    readout.deviation = k->solver.best_deviation_aged;
    readout.raw_deviation = k->solver.best_raw_deviation;
    return;
  }
  readout.cluster_text.clear();
  readout.deviation = readout.raw_deviation = 0;
  for (const auto& k : clusters_.clusters) {
    readout.deviation = std::max(readout.deviation, k->solver.best_deviation_aged);
    readout.raw_deviation = std::max(readout.raw_deviation, k->solver.best_raw_deviation);
  }
}

bool tabm_solver::cluster_turn(tabm_beacons_cluster& k, double now) {
  tabm_cluster_solver_state& st = k.solver;
  ++st.step_count;
  // The countdowns run before the skip test, so they go on falling while a cluster is held back.
  for (int32_t* countdown : {&st.hold_countdown, &st.refine_countdown, &st.refine_window})
    if (*countdown > 0) --*countdown;
  if (skipped(k)) return true;

  // Both counters lead to a refined baseline: the window opened by a new best and the shorter
  // countdown started by a promising trial.
  const bool refine = (st.refine_window > 0 || st.refine_countdown > 0) && kRefineAllowed;
  evaluate_cluster(st.raw_deviation, refine, st.best_baseline, st.track_nonlinearity, k);
  char text[64];
  std::snprintf(text, sizeof text, "%d / %.2f", st.step_count, double(st.deviation));
  readout.step_text = text;
  ++st.step_count;
  st.sample_count = int32_t(k.samples.size());

  // A nearly straight walk cannot tell the beacons apart from their images across it.
  const float linearity = gparams().abm_cb_linearity_threshold;
  // Below the threshold the penalty grows with the square of the ratio: for a threshold of 0.5 and
  // a measure of 0.1 it is 25 * 0.01 = 0.25. A measure of exactly 0 makes it infinite for a
  // positive threshold, so such a trial cannot win.
  if (!is_number(st.track_nonlinearity) || st.track_nonlinearity > linearity)
    st.deviation = st.raw_deviation;
  else
    st.deviation = (linearity / st.track_nonlinearity) * (linearity / st.track_nonlinearity) * 0.01f + st.raw_deviation;

  // A trial that did not see all three slot beacons scores only the walk's path cost; a
  // walker standing still by two of them would make that a perfect "solution" without a
  // third beacon, so it never counts as a best.
  const bool complete = k.candidates.count == 3;
  // Compared with the aged best, not the original one. A slot_status of 0 is the top grade
  // assign_samples gives for the spread of distances.
  if (st.deviation < st.best_deviation_aged && is_number(st.track_nonlinearity) && k.slot_status == 0 && complete) {
    take_new_best(k, now);
  } else {
    clusters_.links().map_view->clear_trial_path();
    // A trial better than the one before, though no best, is worth a closer look once the hold is
    // over. As the countdown falls before it is tested, 10 gives nine refined turns.
    if (st.deviation < st.last_deviation && st.hold_countdown == 0) {
      st.refine_countdown = 10;
      st.best_baseline = current_baseline;
    }
  }

  // Every new sample makes a solved best easier to beat, so a longer walk can replace it.
  const int32_t samples = int32_t(k.samples.size());
  if (is_number(st.track_nonlinearity) && k.solved && samples > st.best_sample_count) {
    const float threshold = gparams().abm_cb_deviation_threshold;
    // Computed from the unaged best every time, so it does not build up: 500 further samples add
    // 0.1. The cap at 0.9 of the threshold means whatever replaces a solved best is itself within
    // the threshold.
    st.best_deviation_aged = float(samples - st.best_sample_count) / 5000 + st.best_deviation;
    if (st.best_deviation <= threshold && st.best_deviation_aged > 0.9f * threshold)
      st.best_deviation_aged = 0.9f * threshold;
  }
  st.last_deviation = st.deviation;
  show_cluster_deviation();

  const bool no_build = clusters_.window().build_start == 0;
  // A solved cluster keeps searching until its hold runs out, and a re-record pass is not ended
  // here. Returning false ends the whole step, so the clusters after this one wait for the next.
  if (!rerecord && (no_build || (k.solved && st.hold_countdown == 0))) {
    clusters_.links().window->finish_build(k.id);
    return false;
  }
  return true;
}

void tabm_solver::solver_step(double now) {
  const int32_t current = clusters_.current_cluster;
  // The window is told only when the current cluster changes, not at every step.
  if (current >= 0 && current != seen_current_cluster_) clusters_.links().window->activate_cluster(current);
  seen_current_cluster_ = current;

  for (size_t i = 0; i < clusters_.clusters.size(); ++i) {
    tabm_beacons_cluster& k = *clusters_.clusters[i];
    // The allowance tested here was set after the cluster's previous turn, which is why it is
    // updated below even when the turn ended the build.
    if (k.solver.run_allowance <= 0) {
      clusters_.links().window->finish_build(k.id);
      continue;
    }
    const bool go_on = cluster_turn(k, now);
    update_run_allowance(k, now);
    if (!go_on) return;
  }
}

}  // namespace vz
