// The cluster solver driven step by step on walks past three beacons at known positions:
// the crossings it fixes the walker with, what it recovers from exact and from noisy
// distances, what it refuses to solve, and that its best only ever improves.
#include <cmath>
#include <random>

#include "base/settings/global_params.h"
#include "base/util/random.h"
#include "tests/map/assistant/abm_fixture.h"

namespace vz::test {
namespace {

constexpr double kMobileHeight = 1.0;
constexpr double kBeaconHeight = 2.5;
constexpr int32_t kMobile = 100;
// A date-time for the steps; the build starts then, so every step has its allowance.
constexpr double kNow = 46000.5;

double dist(const tvector_3d& a, const tvector_3d& b) { return std::sqrt(std::pow(a.x - b.x, 2) + std::pow(a.y - b.y, 2) + std::pow(a.z - b.z, 2)); }

struct crossing_case {
  const char* name;
  tvector_3d p1;
  float d1;
  tvector_3d p2;
  float d2;
  double height;
  bool ok;
  tvector_2d first, second;
};

// Centres apart along x and along y take the two ways of the division; both give the
// crossing with the smaller coordinate along the shorter axis first.
const crossing_case kCrossings[] = {
    {"along_x", {0, 0, 0}, 5, {8, 0, 0}, 5, 0, true, {4, -3}, {4, 3}},
    {"along_y", {0, 0, 0}, 5, {0, 8, 0}, 5, 0, true, {-3, 4}, {3, 4}},
    // Height 4 below centres at height 0: 5 m slant is a 3 m circle.
    {"with_height", {0, 0, 0}, 5, {6, 0, 0}, 5, 4, true, {3, 0}, {3, 0}},
    {"distance_shorter_than_height", {0, 0, 0}, 1, {6, 0, 0}, 5, 4, false, {}, {}},
    {"same_centre", {2, 2, 0}, 3, {2, 2, 0}, 4, 0, false, {}, {}},
    {"circles_apart", {0, 0, 0}, 1, {8, 0, 0}, 1, 0, false, {}, {}},
};

class two_circle_fix_test : public ::testing::TestWithParam<crossing_case> {};

TEST_P(two_circle_fix_test, crossings_at_the_sought_height) {
  const crossing_case& c = GetParam();
  tvector_3d out1{0, 0, c.height}, out2{7, 7, c.height};
  ASSERT_EQ(two_circle_fix(c.p1, c.d1, c.p2, c.d2, out1, out2), c.ok);
  if (!c.ok) return;
  EXPECT_NEAR(out1.x, c.first.x, 1e-4);
  EXPECT_NEAR(out1.y, c.first.y, 1e-4);
  EXPECT_NEAR(out2.x, c.second.x, 1e-4);
  EXPECT_NEAR(out2.y, c.second.y, 1e-4);
  EXPECT_EQ(out1.z, c.height);
  EXPECT_EQ(out2.z, c.height);
}

INSTANTIATE_TEST_SUITE_P(cases, two_circle_fix_test, ::testing::ValuesIn(kCrossings),
                         [](const auto& info) { return std::string(info.param.name); });

class abm_solver_test : public abm_test {
 protected:
  void SetUp() override {
    abm_test::SetUp();
    a->window.build_start = kNow;
    saved_params_ = gparams();
    gparams().abm_cb_deviation_threshold = 0.1f;
    gparams().abm_cb_linearity_threshold = 0.7f;
  }
  void TearDown() override {
    gparams() = saved_params_;
    abm_test::TearDown();
  }
  global_params saved_params_;

  // A cluster whose slot beacons 11, 12, 13 stand at the truth positions (cluster frame:
  // slot 0 at the anchor, the origin of cluster 1).
  tabm_beacons_cluster& slot_cluster(std::array<int32_t, 3> addresses = {11, 12, 13}) {
    tabm_beacons_cluster& c = clusters().add_cluster();
    for (size_t i = 0; i < 3; ++i) {
      c.add_beacon(addresses[i]);
      c.cluster_slots[i].address = addresses[i];
      a->window.build_heights[size_t(addresses[i])] = kBeaconHeight;
      // The beacons stand on the map at their height before any is placed.
      view.items[addresses[i]] = {0, 0, kBeaconHeight};
    }
    c.slot_status = 0;
    return c;
  }

  // The walker goes along the corners, `per_leg` samples a leg, and measures the distance to
  // each beacon that `measured` names, with Gaussian noise of `sigma` metres.
  void walk(tabm_beacons_cluster& c, const std::vector<tvector_2d>& corners, int per_leg, double sigma,
            uint32_t seed, std::array<bool, 3> measured = {true, true, true}) {
    std::mt19937 g(seed);
    std::normal_distribution<double> noise(0, sigma);
    for (size_t leg = 0; leg + 1 < corners.size(); ++leg)
      for (int i = 0; i < per_leg; ++i) {
        const double f = double(i) / per_leg;
        const tvector_3d p{corners[leg].x + f * (corners[leg + 1].x - corners[leg].x),
                           corners[leg].y + f * (corners[leg + 1].y - corners[leg].y), kMobileHeight};
        tsimulate_record_track_item_linked s;
        s.sample.mobile_address = kMobile;
        s.mobile_height = kMobileHeight;
        for (size_t b = 0; b < 3; ++b)
          if (measured[b])
            s.sample.distances.push_back(
                {c.cluster_slots[b].address, float(dist(p, truth[b]) + (sigma > 0 ? noise(g) : 0.0)), true});
        c.samples.push_back(s);
      }
  }

  // Steps until the build for the cluster concludes; the number of steps taken.
  int run(int max_steps) {
    int steps = 0;
    while (steps < max_steps && window.finished.empty()) {
      a->solver.solver_step(kNow);
      ++steps;
    }
    return steps;
  }

  static void approach_all(tabm_beacons_cluster& c) {
    for (auto& b : c.beacons) b.approached = true;
  }

  // Truth: slot 1 five metres along +x from slot 0, slot 2 off to the walker's side.
  std::array<tvector_3d, 3> truth{{{0, 0, kBeaconHeight}, {5, 0, kBeaconHeight}, {2, 4, kBeaconHeight}}};
  // A loop on the +y side of the slot 0 to slot 1 line that passes close by every beacon.
  std::vector<tvector_2d> loop{{0.2, 0.2}, {5, 0.3}, {4, 2.5}, {2.1, 3.8}, {0.5, 2}, {0.2, 0.2}};
};

void expect_same_shape(const tabm_beacons_cluster& c, const std::array<tvector_3d, 3>& truth, double tolerance) {
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = i + 1; j < 3; ++j)
      EXPECT_NEAR(dist(c.solution[i].position, c.solution[j].position), dist(truth[i], truth[j]), tolerance)
          << "beacons " << i << " and " << j;
}

TEST_F(abm_solver_test, exact_distances_give_the_beacons_true_shape) {
  random_seed(3);
  tabm_beacons_cluster& c = slot_cluster();
  walk(c, loop, 12, 0, 1);
  approach_all(c);
  // Exact distances fit the true shape to the last millimetre: a tight threshold makes the
  // search go all the way there.
  gparams().abm_cb_deviation_threshold = 0.005f;
  run(4000);

  ASSERT_TRUE(c.solver.has_solution);
  EXPECT_TRUE(c.solved);
  EXPECT_LE(c.solver.best_deviation, 0.1f);
  expect_same_shape(c, truth, 0.05);
  // Each slot beacon went to the map at its solved position, and its entry took it.
  for (size_t j = 0; j < 3; ++j) {
    const tabm_cluster_beacon& b = c.beacons[size_t(c.beacon_index(c.solution[j].address))];
    EXPECT_FALSE(b.position_unknown);
    EXPECT_NEAR(dist(b.position, c.solution[j].position), 0, 1e-9);
    EXPECT_TRUE(a->solver.placed[size_t(c.solution[j].address)]);
  }
  EXPECT_EQ(window.finished, std::vector<int32_t>{c.id});
}

TEST_F(abm_solver_test, noisy_distances_converge_below_the_threshold_and_arm_the_mirror_check) {
  random_seed(11);
  tabm_beacons_cluster& c = slot_cluster();
  walk(c, loop, 12, 0.02, 5);
  approach_all(c);
  c.solution_pending_check = true;
  run(4000);

  ASSERT_TRUE(c.solved);
  EXPECT_LE(c.solver.best_deviation_aged, gparams().abm_cb_deviation_threshold);
  // The default threshold takes the first fit within a decimetre, which leaves the shape a
  // couple of decimetres from the truth, never more.
  expect_same_shape(c, truth, 0.3);
  EXPECT_EQ(c.mirror_check.state, 1);
  EXPECT_TRUE(c.mirror_check.changed);
  EXPECT_GT(c.mirror_check.deadline, abm_now());
  EXPECT_TRUE(c.solution_applied);
  EXPECT_FALSE(c.solution_pending_check);
  EXPECT_TRUE(a->solver.apply_requested);
  EXPECT_EQ(a->solver.focus_cluster, c.id);
  EXPECT_NEAR(c.solver.last_baseline_span, dist(c.solution[0].position, c.solution[1].position), 1e-4);
}

TEST_F(abm_solver_test, a_good_fit_without_every_beacon_approached_is_published_but_not_solved) {
  random_seed(11);
  tabm_beacons_cluster& c = slot_cluster();
  walk(c, loop, 12, 0, 1);
  run(1500);

  EXPECT_TRUE(c.solver.has_solution);
  EXPECT_FALSE(c.solved);
  EXPECT_EQ(c.mirror_check.state, 0);
  EXPECT_FALSE(a->solver.apply_requested);
  EXPECT_TRUE(window.finished.empty());
}

TEST_F(abm_solver_test, without_distances_to_the_third_beacon_the_cluster_stays_unsolved) {
  random_seed(5);
  tabm_beacons_cluster& c = slot_cluster();
  walk(c, loop, 12, 0, 1, {true, true, false});
  approach_all(c);
  run(300);

  EXPECT_FALSE(c.solver.has_solution);
  EXPECT_FALSE(c.solved);
  EXPECT_TRUE(view.placements.empty());
  EXPECT_EQ(c.mirror_check.state, 0);
  // Every trial ends on the walk's path cost, far above the threshold.
  EXPECT_GT(c.solver.raw_deviation, 1);
}

TEST_F(abm_solver_test, a_trial_scores_only_the_latest_stretch_that_spans_the_distances) {
  random_seed(8);
  tabm_beacons_cluster& c = slot_cluster();
  // The loop walked twice, 15 samples each time: the second round alone spans every
  // distance range, so the first round is left out; 30 samples are all scored.
  walk(c, loop, 3, 0, 1);
  walk(c, loop, 3, 0, 1);
  ASSERT_EQ(c.samples.size(), 30u);
  float raw = 0, nonlinearity = 0;
  a->solver.evaluate_cluster(raw, false, 0, nonlinearity, c);
  ASSERT_EQ(c.candidates.count, 3);
  for (size_t i = 0; i < 15; ++i) EXPECT_TRUE(c.samples[i].excluded) << "sample " << i;
  for (size_t i = 20; i < 30; ++i) EXPECT_FALSE(c.samples[i].excluded) << "sample " << i;
}

TEST_F(abm_solver_test, a_walker_standing_by_two_beacons_solves_nothing) {
  tabm_beacons_cluster& c = slot_cluster();
  walk(c, {{1, 1}, {1, 1}}, 12, 0, 1, {true, true, false});
  approach_all(c);
  // An earlier trial measured the track, as after a re-record pass.
  c.solver.track_nonlinearity = 1;
  random_seed(6);
  float lowest = 100;
  for (int i = 0; i < 200; ++i) {
    a->solver.solver_step(kNow);
    lowest = std::min(lowest, c.solver.raw_deviation);
  }

  // Trials whose baseline lets the circles meet fix the walker at one spot: no path at all.
  EXPECT_FLOAT_EQ(lowest, 0);
  EXPECT_FALSE(c.solver.has_solution);
  EXPECT_FALSE(c.solved);
  EXPECT_TRUE(view.placements.empty());
}

struct ageing_case {
  const char* name;
  bool solved;
  float best;
  int32_t best_samples;
  int samples;
  float aged;
};

// Every sample since the best adds 1/5000, up to 0.9 of the threshold (0.1) for a best
// within it; an unsolved cluster's best does not age.
const ageing_case kAgeing[] = {
    {"few_new_samples", true, 0.05f, 15, 24, 0.05f + 9.0f / 5000},
    {"capped_below_the_threshold", true, 0.05f, 0, 240, 0.09f},
    {"no_new_samples", true, 0.05f, 24, 24, 0.05f},
    {"unsolved", false, 0.05f, 0, 240, 0.05f},
};

class abm_solver_ageing_test : public abm_solver_test, public ::testing::WithParamInterface<ageing_case> {};

TEST_P(abm_solver_ageing_test, new_samples_make_a_solved_best_easier_to_beat) {
  const ageing_case& t = GetParam();
  tabm_beacons_cluster& c = slot_cluster();
  // Walks without the third beacon: the step makes no new best, only the ageing.
  walk(c, {{1, 1}, {3, 2}}, t.samples, 0, 1, {true, true, false});
  c.solved = t.solved;
  c.solver.track_nonlinearity = 1;
  c.solver.best_deviation = c.solver.best_deviation_aged = t.best;
  c.solver.best_sample_count = t.best_samples;
  a->solver.solver_step(kNow);
  EXPECT_NEAR(c.solver.best_deviation_aged, t.aged, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(cases, abm_solver_ageing_test, ::testing::ValuesIn(kAgeing),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(abm_solver_test, a_cluster_with_fewer_than_ten_samples_is_only_counted) {
  tabm_beacons_cluster& c = slot_cluster();
  walk(c, {{0.2, 0.2}, {5, 0.3}}, 9, 0, 1);
  approach_all(c);
  for (int i = 0; i < 3; ++i) a->solver.solver_step(kNow);

  EXPECT_EQ(c.solver.step_count, 3);
  EXPECT_TRUE(view.slot_items.empty());
  EXPECT_FALSE(c.solver.has_solution);
}

// Keep-best: the best a trial must beat never rises while the samples stay, and the map
// moves exactly when a trial beats it.
class abm_solver_keep_best_test : public abm_solver_test, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(abm_solver_keep_best_test, only_a_better_trial_moves_the_map) {
  random_seed(GetParam());
  tabm_beacons_cluster& c = slot_cluster();
  walk(c, loop, 12, 0.05, GetParam());
  int new_bests = 0;
  for (int step = 0; step < 400; ++step) {
    const float best_before = c.solver.best_deviation_aged;
    const size_t placed_before = view.placements.size();
    a->solver.solver_step(kNow);
    const float best_after = c.solver.best_deviation_aged;
    ASSERT_LE(best_after, best_before) << "step " << step;
    if (view.placements.size() != placed_before) {
      ++new_bests;
      ASSERT_LT(best_after, best_before) << "the map moved without a new best at step " << step;
      ASSERT_EQ(best_after, c.solver.deviation);
    } else {
      ASSERT_EQ(best_after, best_before) << "a new best left the map alone at step " << step;
    }
  }
  EXPECT_GT(new_bests, 0);
}

INSTANTIATE_TEST_SUITE_P(seeds, abm_solver_keep_best_test, ::testing::Values(1u, 7u, 42u, 1234u, 99991u));

TEST_F(abm_solver_test, a_chosen_cluster_alone_is_solved_and_activated_once) {
  random_seed(4);
  tabm_beacons_cluster& first = slot_cluster({11, 12, 13});
  walk(first, loop, 12, 0, 1);
  tabm_beacons_cluster& second = slot_cluster({21, 22, 23});
  walk(second, loop, 12, 0, 1);
  clusters().current_cluster = second.id;
  for (int i = 0; i < 5; ++i) a->solver.solver_step(kNow);

  EXPECT_EQ(window.activated, std::vector<int32_t>{second.id});
  for (int32_t address : view.slot_items) EXPECT_GE(address, 21);
  EXPECT_FALSE(view.slot_items.empty());
  EXPECT_EQ(first.solver.sample_count, 0);
  EXPECT_EQ(second.solver.sample_count, int32_t(second.samples.size()));

  clusters().current_cluster = kAbmNoCluster;
  view.slot_items.clear();
  for (int i = 0; i < 5; ++i) a->solver.solver_step(kNow);
  EXPECT_TRUE(view.slot_items.empty());
}

TEST_F(abm_solver_test, a_busy_cluster_or_one_in_its_walking_check_is_left_alone) {
  tabm_beacons_cluster& c = slot_cluster();
  walk(c, loop, 12, 0, 1);
  c.busy = true;
  a->solver.solver_step(kNow);
  c.busy = false;
  c.mirror_check.state = 3;
  a->solver.solver_step(kNow);
  c.mirror_check.state = 0;
  window.notice_running = true;
  a->solver.solver_step(kNow);
  EXPECT_TRUE(view.slot_items.empty());
  EXPECT_EQ(c.solver.step_count, 3);
}

TEST_F(abm_solver_test, the_run_ends_a_second_after_the_build_start_or_on_a_stop_request) {
  tabm_beacons_cluster& c = slot_cluster();
  walk(c, loop, 12, 0, 1);
  a->solver.solver_step(kNow + 2.0 / 86400);
  EXPECT_EQ(c.solver.run_allowance, 0);
  EXPECT_TRUE(window.finished.empty());
  a->solver.solver_step(kNow + 2.0 / 86400);
  EXPECT_EQ(window.finished, std::vector<int32_t>{c.id});

  tabm_solver::reset_cluster(c);
  window.finished.clear();
  a->solver.stop_requested = true;
  a->solver.solver_step(kNow);
  EXPECT_EQ(c.solver.run_allowance, 0);

  // A re-record pass keeps the allowance as it is.
  tabm_solver::reset_cluster(c);
  a->solver.stop_requested = false;
  a->solver.rerecord = true;
  a->solver.solver_step(kNow + 5.0 / 86400);
  EXPECT_EQ(c.solver.run_allowance, 1);
}

struct nonlinearity_case {
  const char* name;
  std::vector<tvector_2d> fixes;
  float low, high;
};

const nonlinearity_case kNonlinearity[] = {
    {"one_fix", {{1, 1}}, 100, 100},
    {"straight", {{0, 0}, {1, 0.5}, {2, 1}, {3, 1.5}, {4, 2}}, 0, 1e-5f},
    // Back and forth on one line: on the line, though not along the walked distance.
    {"back_and_forth", {{0, 0}, {4, 0}, {0, 0}, {4, 0}}, 0, 1e-5f},
    {"corner", {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}}, 1, 2},
};

class track_nonlinearity_test : public abm_test, public ::testing::WithParamInterface<nonlinearity_case> {};

TEST_P(track_nonlinearity_test, measures_how_far_the_walk_strays_from_a_line) {
  tabm_beacons_cluster& c = clusters().add_cluster();
  for (const tvector_2d& f : GetParam().fixes) {
    tsimulate_record_track_item_linked s;
    s.sample.mobile_address = kMobile;
    s.fix_second = {f.x, f.y, kMobileHeight};
    c.samples.push_back(s);
  }
  const float v = measure_track_nonlinearity(c, kMobile);
  EXPECT_GE(v, GetParam().low);
  EXPECT_LE(v, GetParam().high);
}

INSTANTIATE_TEST_SUITE_P(cases, track_nonlinearity_test, ::testing::ValuesIn(kNonlinearity),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vz::test
