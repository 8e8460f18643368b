// Preparing a beacon's samples: the tail after its last fix, the motionless intervals, and
// the jump test and smoothing of its fixes, each against hand-worked answers.
#include <gtest/gtest.h>

#include <cmath>

#include "diagnostics/imupp/imupp_preprocess.h"
#include "imupp_fixture.h"

namespace vz::imupp_test {
namespace {

struct trim_case {
  const char* name;
  int32_t samples;
  int32_t last_fix;  // -1: no fix
  size_t expected;
};

class trim_test : public channel_fixture, public ::testing::WithParamInterface<trim_case> {};

TEST_P(trim_test, cuts_the_tail_after_a_late_last_fix_only) {
  const trim_case& c = GetParam();
  channel.samples = make_recording({c.samples});
  if (c.last_fix >= 0) {
    put_fix(channel.samples[0], {});
    put_fix(channel.samples[size_t(c.last_fix)], {1, 0, 0});
  }
  trim_samples(channel);
  EXPECT_EQ(channel.samples.size(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    tails, trim_test,
    ::testing::Values(trim_case{"fix_50_before_the_end", 200, 149, 150},
                      trim_case{"fix_150_before_the_end", 200, 49, 200},
                      trim_case{"fix_100_before_the_end", 200, 99, 200},
                      trim_case{"fix_99_before_the_end", 200, 100, 101},
                      trim_case{"fix_on_the_last_sample", 200, 199, 200},
                      trim_case{"no_fix", 200, -1, 200}, trim_case{"empty", 0, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Moving samples alternate between 0.8 g and 1.2 g, so every window that touches one is
// far from still; the still samples read exactly 1 g.
struct static_case {
  const char* name;
  int32_t samples;
  int32_t still_from, still_to;  // inclusive
  int32_t np;
  std::vector<int32_t> expected;  // static samples after the short runs are dropped
};

std::vector<int32_t> range(int32_t from, int32_t to) {
  std::vector<int32_t> r;
  for (int32_t i = from; i <= to; ++i) r.push_back(i);
  return r;
}

class static_test : public channel_fixture, public ::testing::WithParamInterface<static_case> {};

TEST_P(static_test, marks_the_still_runs_and_drops_their_last_seven_samples) {
  const static_case& c = GetParam();
  window.config.static_np = c.np;
  channel.samples = make_recording({c.samples});
  for (int32_t i = 0; i < c.samples; ++i) {
    const bool still = i >= c.still_from && i <= c.still_to;
    channel.samples[size_t(i)].acceleration = {0, 0, still ? 1.0 : (i % 2 ? 0.8 : 1.2)};
  }
  detect_static_intervals(channel);
  std::vector<int32_t> got;
  for (int32_t i = 0; i < c.samples; ++i) {
    const timu_log_item& s = channel.samples[size_t(i)];
    if (sample_is_static(s)) got.push_back(i);
    EXPECT_EQ(s.static_indicator, sample_is_static(s) ? 1.0 : 0.0) << i;
  }
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    runs, static_test,
    ::testing::Values(
        // 17 still samples: windows i-4 .. i+3 fit for 10 of them (24..33); of a run of 10
        // the first 3 stay.
        static_case{"ten_marked_keep_three", 60, 20, 36, 8, range(24, 26)},
        // 14 still samples mark 7: too short, all go.
        static_case{"seven_marked_vanish", 60, 20, 33, 8, {}},
        static_case{"eight_marked_keep_one", 60, 20, 34, 8, {24}},
        // A still tail: the last window also marks the samples it alone covers, and a run
        // that reaches the end stays whole.
        static_case{"tail_stays_whole", 40, 28, 39, 8, range(32, 39)},
        // A still head: the first window marks samples 0 .. Np/2 - 1 too (0 .. 16 in all),
        // and the run keeps its first 17 - 7.
        static_case{"head", 40, 0, 19, 8, range(0, 9)},
        static_case{"all_still", 30, 0, 29, 8, range(0, 29)},
        // Np = 4: windows i-2 .. i+1.
        static_case{"np_4", 60, 20, 36, 4, range(22, 28)}),
    [](const auto& info) { return std::string(info.param.name); });

struct spread_case {
  double half_step;  // the samples alternate between 1 g and 1 g + 2 × this: their spread
  bool still;
};

class spread_test : public channel_fixture, public ::testing::WithParamInterface<spread_case> {};

TEST_P(spread_test, a_window_is_still_when_its_spread_is_below_sigma) {
  channel.samples = make_recording({30});
  for (int32_t i = 0; i < 30; ++i)
    channel.samples[size_t(i)].acceleration = {0, 0, 1.0 + (i % 2 ? 2 * GetParam().half_step : 0.0)};
  detect_static_intervals(channel);
  EXPECT_EQ(sample_is_static(channel.samples[15]), GetParam().still);
}

INSTANTIATE_TEST_SUITE_P(sigma, spread_test,
                         ::testing::Values(spread_case{0.004, true}, spread_case{0.006, false},
                                           spread_case{0.0, true}));

TEST_F(channel_fixture, static_detection_reads_the_acceleration_through_the_calibration) {
  // Raw readings that alternate 0.5 g and 0.502 g spread 0.001 g; a scale of 10 makes it 0.01 g.
  channel.samples = make_recording({30});
  for (int32_t i = 0; i < 30; ++i) channel.samples[size_t(i)].acceleration = {0, 0, i % 2 ? 0.502 : 0.5};
  detect_static_intervals(channel);
  EXPECT_TRUE(sample_is_static(channel.samples[15]));
  window.config.acc_scale = {1, 1, 10};
  detect_static_intervals(channel);
  EXPECT_FALSE(sample_is_static(channel.samples[15]));
}

// ---- Jump test ----

struct fix_at {
  int64_t t;
  double x;
};

class jump_fixture : public channel_fixture {
 protected:
  // One sample every 100 ms from t = 1000, a fix on the samples listed.
  void record(const std::vector<fix_at>& fixes, int32_t samples = 12) {
    channel.samples = make_recording({samples, 100});
    for (const fix_at& f : fixes) {
      timu_log_item& s = channel.samples[size_t((f.t - 1000) / 100)];
      put_fix(s, {f.x, 0, 0}, false);
    }
  }
  std::vector<int> valid() const {
    std::vector<int> v;
    for (const auto& s : channel.samples)
      if (s.fix_position.x != 0 || s.primary_fix_valid) v.push_back(s.primary_fix_valid);
    return v;
  }
};

TEST_F(jump_fixture, drops_jumps_but_takes_the_fourth_fix_in_a_row) {
  // 1 m/s for two steps; then 10 m/s; then 5.5 m/s; then 4 m/s but 10 m/s² of change;
  // the fourth is taken whatever it implies; the one after it changes velocity by 22.5 m/s².
  record({{1000, 0.01}, {1100, 0.11}, {1200, 0.21}, {1300, 1.21}, {1400, 1.31}, {1500, 1.41}, {1600, 1.51},
          {1700, 1.61}});
  smooth_fixes(channel, imu_fix_source::primary);
  EXPECT_EQ(valid(), (std::vector<int>{1, 1, 1, 0, 0, 0, 1, 0}));
  // The player hears the accepted fixes only, in order, at their times.
  ASSERT_EQ(window.echo.inputs.size(), 4u);
  EXPECT_EQ(window.echo.inputs[3].time, 1600);
  EXPECT_FLOAT_EQ(float(window.echo.inputs[3].position.x), 1.51f);
}

TEST_F(jump_fixture, takes_the_first_fix_and_judges_the_second_by_speed) {
  record({{1000, 0.01}, {1100, 1.01}, {1200, 0.9}});
  smooth_fixes(channel, imu_fix_source::primary);
  // The second implies 10 m/s; the third, 4.45 m/s from the first over 200 ms, is taken.
  EXPECT_EQ(valid(), (std::vector<int>{1, 0, 1}));
}

TEST_F(jump_fixture, a_second_fix_at_the_same_time_implies_no_speed) {
  record({{1000, 0.01}, {1100, 0.02}, {1200, 0.05}});
  channel.samples[2].corrected_time = 1100;  // a duplicate stamp
  smooth_fixes(channel, imu_fix_source::primary);
  EXPECT_EQ(valid(), (std::vector<int>{1, 1, 1}));
  for (const auto& in : window.echo.inputs) EXPECT_TRUE(std::isfinite(in.position.x));
}

TEST_F(jump_fixture, a_rejected_fix_loses_its_secondary_fix_too) {
  record({{1000, 0.01}, {1100, 1.01}});
  channel.samples[1].secondary_fix_valid = 1;
  smooth_fixes(channel, imu_fix_source::primary);
  EXPECT_EQ(channel.samples[1].secondary_fix_valid, 0);
}

TEST_F(jump_fixture, stops_at_the_time_cut) {
  record({{1000, 0.01}, {1100, 0.02}, {1200, 5.0}, {1300, 5.1}});
  window.cut = 1100;
  smooth_fixes(channel, imu_fix_source::primary);
  // The jump beyond the cut is neither judged nor smoothed.
  EXPECT_EQ(channel.samples[2].primary_fix_valid, 1);
  EXPECT_EQ(window.echo.inputs.size(), 2u);
  EXPECT_EQ(channel.samples[2].smoothed_fix_valid, 0);
}

TEST_F(jump_fixture, a_static_fix_is_smoothed_as_the_mean_of_its_static_neighbours) {
  record({{1000, 0.01}, {1100, 0.03}, {1200, 0.05}, {1300, 0.5}});
  for (int i = 0; i < 3; ++i) channel.samples[size_t(i)].static_flags = kImuStatic;
  smooth_fixes(channel, imu_fix_source::primary);
  ASSERT_GE(window.echo.inputs.size(), 3u);
  EXPECT_NEAR(window.echo.inputs[1].position.x, 0.03, 1e-6);  // (0.01 + 0.03 + 0.05) / 3
  EXPECT_NEAR(window.echo.inputs[0].position.x, 0.03, 1e-6);
}

TEST_F(jump_fixture, hands_the_player_every_sample_time_and_the_samples_per_secondary_fix) {
  record({{1000, 0.01}}, 14);
  for (int i : {0, 4, 8, 12}) channel.samples[size_t(i)].secondary_fix_valid = 1;
  // The player's list is the run's: copy it before smoothing ends.
  struct watching : imupp_echo_player {
    std::vector<int64_t> seen;
    void end() override {
      seen = times;
      imupp_echo_player::end();
    }
  } player;
  window.player = &player;
  smooth_fixes(channel, imu_fix_source::primary);
  EXPECT_EQ(player.seen.size(), 14u);
  EXPECT_EQ(player.seen.front(), 1000);
  EXPECT_EQ(player.ratio, 4);  // 14 / 4 = 3.5, halves to even
  EXPECT_FALSE(player.post_mode);
}

TEST_F(channel_fixture, smoothed_fixes_take_the_players_points_at_matching_times_with_their_velocity) {
  channel.samples = make_recording({6, 100});
  struct scripted : imupp_echo_player {
    std::vector<imupp_smoothed_point> out;
    std::vector<imupp_smoothed_point> output(int32_t) override { return out; }
  } player;
  // 1050 matches no sample; 1300 falls on sample 3; 1100 and 1200 on samples 1 and 2.
  player.out = {{1050, {9, 9, 9}}, {1100, {1, 0, 0}}, {1200, {1.5, 0, 0}}, {1300, {1.5, 2, 0}}};
  window.player = &player;
  channel.samples[5].smoothed_fix_valid = 1;  // from an earlier run: cleared
  take_smoothed_fixes(channel);
  std::vector<int> got;
  for (const auto& s : channel.samples) got.push_back(s.smoothed_fix_valid);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 1, 1, 0, 0}));
  EXPECT_EQ(channel.samples[1].smoothed_velocity.x, 0);
  EXPECT_NEAR(channel.samples[2].smoothed_velocity.x, 5.0, 1e-9);
  EXPECT_NEAR(channel.samples[3].smoothed_velocity.y, 20.0, 1e-9);
}

TEST_F(channel_fixture, without_player_output_the_smoothed_fixes_stay_as_they_were) {
  channel.samples = make_recording({4, 100});
  channel.samples[2].smoothed_fix_valid = 1;
  take_smoothed_fixes(channel);
  EXPECT_EQ(channel.samples[2].smoothed_fix_valid, 1);
}

TEST_F(channel_fixture, smoothing_is_timed_as_its_own_stage_when_the_switch_is_on) {
  double now = 0;
  imu_stage_timings store([&] { return now; });
  window.timing = {&store, true};
  channel.samples = make_recording({4, 100});
  now = 0.5;
  smooth_fixes(channel, imu_fix_source::primary);
  ASSERT_EQ(store.write_position(), 1);
  EXPECT_EQ(store.entries()[0].stage, int32_t(timu_timing_stage::rtp));
  window.timing.enabled = false;
  smooth_fixes(channel, imu_fix_source::primary);
  EXPECT_EQ(store.write_position(), 1);
}

}  // namespace
}  // namespace vz::imupp_test
