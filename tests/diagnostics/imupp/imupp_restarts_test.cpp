// Restart fixes and branches: which fixes each branch restarts at, what a restart takes, the
// costs a pass leaves and the interval pass of the restart-fix search.
#include <algorithm>
#include <cmath>

#include "imupp_fixture.h"

namespace vz::imupp_test {
namespace {

// A start fix at sample 0 and `fixes` further fixes every 10 samples from sample 10 on, the
// smoothed fix set off the raw one so that a restart shows which one it took.
struct restart_fixture : channel_fixture {
  void record(int32_t fixes, recording_shape shape = {}) {
    shape.samples = 10 * fixes + 10;
    channel.samples = make_recording(shape);
    put_fix(channel.samples[0], {});
    for (int32_t f = 1; f <= fixes; ++f) {
      timu_log_item& s = channel.samples[size_t(10 * f)];
      put_fix(s, {double(f), 0, 0});
      s.smoothed_fix = {double(f), 0.5, 0};
    }
  }
};

TEST_F(restart_fixture, every_fix_restarts_exactly_one_branch_in_its_phase) {
  window.config.branch_us_points = 4;
  record(10);
  run_pass(channel);
  // Branch 0 restarts at fixes 1, 5, 9; branch 1 at 2, 6, 10; branch 2 at 3, 7; branch 3 at 4, 8.
  const std::vector<int32_t> fix_order{1, 5, 9, 2, 6, 10, 3, 7, 4, 8};
  ASSERT_EQ(channel.points_count, 10);
  ASSERT_EQ(channel.point_ranges.size(), 10u);
  for (size_t r = 0; r < fix_order.size(); ++r) {
    EXPECT_EQ(channel.point_ranges[r].first, 10 * fix_order[r]) << r;
    EXPECT_EQ(channel.points[r].fix_number, fix_order[r]) << r;
  }
  // A restart covers the samples up to the branch's next restart, or to the end; the samples
  // a later branch visits before its own first restart do not cut a range short.
  EXPECT_EQ(channel.point_ranges[0].last, 49);
  EXPECT_EQ(channel.point_ranges[2].last, 109);
  for (const auto& r : channel.point_ranges) EXPECT_LE(r.first, r.last);
}

TEST_F(restart_fixture, a_restart_takes_the_smoothed_fix_and_records_what_the_beacon_carried) {
  window.config.branch_us_points = 2;
  record(4, {0, 20, {0.1, 0, 1}, {}, 0});
  channel.start_angles = {0, 0, 30};
  run_pass(channel);
  ASSERT_EQ(channel.points_count, 4);
  // Branch 0's first restart is fix 1, reached after 8 steps of 0.1 g (the sample after the
  // start fix only sets the clock).
  const timu_start_branch_item& p = channel.points[0];
  EXPECT_EQ(p.position_at_fix.x, 1);
  EXPECT_EQ(p.position_at_fix.y, 0.5);
  EXPECT_NEAR(vector_3d_length(p.recorded_velocity, kDistance3d), 10 * 0.1 * 0.02 * 8, 1e-6);
  EXPECT_NEAR(p.recorded_start_angles.z, 30, 1e-9);
  EXPECT_EQ(p.trial_velocity.x, 0);
  EXPECT_NEAR(p.trial_start_angles.z, 30, 1e-9);
}

// A stored "US points" outside the edit's range is taken at the nearest end, never as a
// modulus of 0.
TEST_F(restart_fixture, us_points_out_of_range_are_held_to_the_edit_s_range) {
  window.config.branch_us_points = 0;
  record(4);
  run_pass(channel);
  EXPECT_EQ(channel.points_count, 4);
  EXPECT_EQ(channel.point_ranges[0].first, 10);
  EXPECT_EQ(channel.point_ranges[1].first, 30);
}

TEST_F(restart_fixture, without_multi_track_no_fix_restarts_and_every_smoothed_fix_sets_the_velocity) {
  window.config.multi_imu_mode = false;
  record(3);
  channel.samples[20].smoothed_velocity = {0.5, 0, 0};
  run_pass(channel);
  EXPECT_EQ(channel.points_count, 0);
  EXPECT_TRUE(channel.point_ranges.empty());
  // From fix 2 on (sample 20) the beacon moves at the fix's velocity until fix 3 resets it.
  const auto at = [&](int64_t sample) {
    return std::find_if(channel.track.begin(), channel.track.end(),
                        [&](const timu_point_record& p) { return p.corrected_time == 1000 + sample * 20; });
  };
  ASSERT_NE(at(29), channel.track.end());
  EXPECT_NEAR(at(29)->position.x - at(20)->position.x, 0.5 * 0.02 * 9, 1e-6);
  EXPECT_NEAR(at(35)->position.x, at(30)->position.x, 1e-12);
}

struct replay_case {
  branch_mode mode;
  bool takes_angles, takes_velocity;
};

class replay : public restart_fixture, public ::testing::WithParamInterface<replay_case> {};

// Once the restart fixes hold search results, a pass restarts from them instead of recording.
TEST_P(replay, restarts_from_the_searched_values_of_the_mode) {
  window.config.branch_us_points = 2;
  window.config.branches_mode = GetParam().mode;
  record(4);
  run_pass(channel);
  for (auto& p : channel.points) {
    p.trial_start_angles = {0, 0, 90};
    p.trial_velocity = {1, 0, 0};
  }
  channel.replay = 1;
  run_pass(channel);
  EXPECT_EQ(channel.points[0].recorded_start_angles.z, 0) << "a replay records nothing";
  // Branch 0 restarts at fix 1 (sample 10); five samples later it has moved 5 steps at the
  // searched 1 m/s along x when the mode takes the velocity.
  const auto point = std::find_if(channel.track.begin(), channel.track.end(),
                                  [](const timu_point_record& p) { return p.corrected_time == 1000 + 15 * 20; });
  ASSERT_NE(point, channel.track.end());
  const double moved = GetParam().takes_velocity ? 0.1 : 0;
  EXPECT_NEAR(point->position.x, 1 + moved, 1e-6);
  EXPECT_NEAR(point->position.y, 0.5, 1e-9);
  EXPECT_NEAR(channel.euler.z * 180 / kPi, GetParam().takes_angles ? 90 : 0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(modes, replay,
                         ::testing::Values(replay_case{branch_mode::angles, true, false},
                                           replay_case{branch_mode::velocity, false, true},
                                           replay_case{branch_mode::angles_and_velocity, true, true}));

TEST_F(restart_fixture, simple_mode_pulls_towards_every_fix_and_restarts_none) {
  window.run.simple_mode = true;
  window.config.kus = 0.25;
  record(3);
  run_pass(channel);
  EXPECT_EQ(channel.points_count, 0);
  // At rest at (0, 0, 0): the pull at fix 1 moves a quarter of the way to its smoothed fix.
  const auto after = std::find_if(channel.track.begin(), channel.track.end(),
                                  [](const timu_point_record& p) { return p.corrected_time == 1000 + 10 * 20; });
  ASSERT_NE(after, channel.track.end());
  EXPECT_NEAR(after->position.x, 0.25, 1e-12);
  EXPECT_NEAR(after->position.y, 0.125, 1e-12);
}

struct cost_case {
  bool xy_only;
  double expected;
};

class start_cost : public channel_fixture, public ::testing::WithParamInterface<cost_case> {};

// The cost is the mean distance between the dead-reckoned position and the smoothed fixes.
TEST_P(start_cost, is_the_mean_distance_to_the_smoothed_fixes) {
  window.config.multi_imu_mode = false;
  window.config.xy_only = GetParam().xy_only;
  channel.samples = make_recording({40, 20, {0, 0, 1}, {}, 0});
  put_fix(channel.samples[0], {});
  for (size_t i = 10; i < 40; i += 10) put_fix(channel.samples[i], {3, 0, 4});
  run_pass(channel);
  EXPECT_NEAR(channel.start_cost, GetParam().expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(modes, start_cost, ::testing::Values(cost_case{false, 5}, cost_case{true, 3}));

TEST_F(restart_fixture, the_start_search_judges_only_the_first_17_moving_fixes) {
  window.config.multi_imu_mode = false;
  record(30);
  channel.state = kImuStateStartSearch;
  run_pass(channel);
  ASSERT_FALSE(channel.track.empty());
  EXPECT_EQ(channel.track.back().corrected_time, 1000 + 170 * 20);
}

// The interval pass of the restart-fix search: only the samples of one restart fix's interval.
struct interval_fixture : restart_fixture {
  void search_interval(int32_t point) {
    run_pass(channel);
    channel.state = kImuStateRestartSearch;
    channel.current_point = point;
    run_pass(channel);
  }
};

TEST_F(interval_fixture, spans_the_u_fixes_after_the_restart) {
  window.config.branch_us_points = 3;
  record(9);
  search_interval(0);  // branch 0's first restart: fix 1 at sample 10
  const auto& pts = channel.points[0].current_interval_points;
  ASSERT_FALSE(pts.empty());
  EXPECT_EQ(pts.front().sample, 11);
  // Fixes 2 and 3 are inside; fix 4 (sample 40) ends the interval.
  EXPECT_EQ(pts.back().sample, 39);
  // Two smoothed fixes contributed, fewer than B² = 9: the cost says so.
  EXPECT_EQ(channel.segment_cost, 0.001);
  EXPECT_EQ(channel.segment_gap, 0);
}

TEST_F(interval_fixture, averages_the_distances_once_enough_samples_contribute) {
  window.config.branch_us_points = 2;
  record(6);
  // Smoothed fixes on every sample of the first interval, 0.3 m off the restart fix along y.
  for (size_t i = 11; i < 30; ++i)
    if (!channel.samples[i].primary_fix_valid) {
      channel.samples[i].smoothed_fix = {1, 0.8, 0};
      channel.samples[i].smoothed_fix_valid = 1;
    }
  channel.samples[20].smoothed_fix = {1, 0.8, 0};
  search_interval(0);
  EXPECT_NEAR(channel.segment_cost, 0.3, 1e-9);
  EXPECT_EQ(channel.points[0].end_velocity.x, 0);
}

TEST_F(interval_fixture, a_smoothed_fix_that_spoils_the_sum_is_left_out) {
  window.config.branch_us_points = 2;
  record(6);
  for (size_t i = 11; i < 30; ++i)
    if (!channel.samples[i].primary_fix_valid) {
      channel.samples[i].smoothed_fix = {1, 0.8, 0};
      channel.samples[i].smoothed_fix_valid = 1;
    }
  channel.samples[20].smoothed_fix = {1, 0.8, 0};
  channel.samples[15].smoothed_fix = {std::nan(""), 0, 0};
  search_interval(0);
  EXPECT_NEAR(channel.segment_cost, 0.3, 1e-9);
  for (const auto& p : channel.points[0].current_interval_points) EXPECT_NE(p.sample, 15);
}

TEST_F(interval_fixture, an_imu_gap_marks_the_interval) {
  window.config.branch_us_points = 2;
  record(6);
  for (size_t i = 15; i < channel.samples.size(); ++i) channel.samples[i].corrected_time += 200;
  search_interval(0);
  EXPECT_EQ(channel.segment_gap, 1);
  EXPECT_EQ(channel.segment_cost, 0.001);
}

TEST_F(interval_fixture, a_search_state_without_its_restart_fixes_runs_a_whole_pass_safely) {
  window.config.branch_us_points = 2;
  record(6);
  // Ranges counted but no restart fix records behind them (a channel rebuilt mid-search).
  channel.state = kImuStateRestartSearch;
  channel.points_count = 3;
  channel.point_ranges.assign(3, {10, 20});
  channel.current_point = 1;
  run_pass(channel);
  EXPECT_TRUE(channel.points.empty());
  EXPECT_EQ(channel.segment_cost, 0);
  EXPECT_EQ(window.run.pass_counter, 1);
}

TEST_F(interval_fixture, takes_the_trial_values_of_its_restart_fix) {
  window.config.branch_us_points = 2;
  record(6);
  run_pass(channel);
  channel.points[0].trial_velocity = {0, 2, 0};
  channel.points[0].trial_start_angles = {0, 0, -90};
  channel.state = kImuStateRestartSearch;
  channel.current_point = 0;
  run_pass(channel);
  const auto& pts = channel.points[0].current_interval_points;
  ASSERT_GE(pts.size(), 5u);
  // 2 m/s along y for five 20 ms steps from the restart's smoothed fix (1, 0.5).
  EXPECT_NEAR(pts[4].position.y, 0.5 + 2 * 0.02 * 5, 1e-6);
  EXPECT_NEAR(channel.points[0].end_angles.z * 180 / kPi, -90, 1e-6);
}

TEST_F(restart_fixture, the_final_pass_gathers_a_context_at_every_fix_from_every_branch) {
  window.config.branch_us_points = 2;
  record(6);
  run_pass(channel);
  for (auto& p : channel.points) p.final_position = p.position_at_fix;
  channel.state = kImuStateFinal;
  run_pass(channel);
  // Branch 0 restarts at fix 1, branch 1 at fix 2: fix 1 hears only branch 0, the others both.
  ASSERT_EQ(channel.fix_contexts.size(), 6u);
  EXPECT_EQ(channel.fix_contexts[0].position_count, 1);
  for (size_t n = 1; n < 6; ++n) EXPECT_EQ(channel.fix_contexts[n].position_count, 2) << n;
  EXPECT_EQ(channel.fix_contexts[2].positions[0].sample, 30);
  // The final pass keeps no running points: its track is the corrected one, from the first
  // fix after the first smoothed one up to the sample before the last fix.
  ASSERT_FALSE(channel.track.empty());
  EXPECT_EQ(channel.track.front().corrected_time, channel.samples[10].corrected_time);
  EXPECT_EQ(channel.track.back().corrected_time, channel.samples[59].corrected_time);
}

}  // namespace
}  // namespace vz::imupp_test
