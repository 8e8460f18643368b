// The track search on synthetic recordings whose true start orientation and velocities are
// known, its ends and stops, the blending of the branches at the fixes and the final track.
#include <gtest/gtest.h>

#include <cmath>

#include "base/util/random.h"
#include "diagnostics/imupp/imupp_search.h"
#include "imupp_fixture.h"

namespace vz::imupp_test {
namespace {

constexpr double kDt = 0.02;

// A beacon pushed by a known world acceleration (g) while its sensor holds the orientation
// (roll, pitch, yaw in degrees). Fixes every fix_every samples lie on the track the
// engine's own integration gives, with the true velocity as their smoothed velocity.
std::vector<timu_log_item> moving_recording(int32_t samples, tvector_3d angles, int32_t fix_every,
                                            tvector_3d (*world)(int32_t), tvector_3d v0 = {}) {
  const tquaternion q = quaternion_from_euler(angles.x * kPi / 180, angles.y * kPi / 180, angles.z * kPi / 180);
  std::vector<timu_log_item> out = make_recording({samples, 20});
  tvector_3d p{1, 2, 0}, v = v0;
  for (int32_t i = 0; i < samples; ++i) {
    timu_log_item& s = out[size_t(i)];
    const tvector_3d a = world(i);
    if (i > 0) {
      v = vector_3d_add(v, vector_3d_scale(a, 10 * kDt));
      p = vector_3d_add(p, vector_3d_scale(v, kDt));
    }
    s.acceleration = quaternion_rotate_vector(quaternion_conjugate(q), vector_3d_add(a, {0, 0, 1}));
    if (i % fix_every == 0) {
      put_fix(s, p);
      s.smoothed_velocity = v;
    }
  }
  return out;
}

tvector_3d swaying(int32_t i) { return {0.1 * std::sin(0.05 * i), 0.1 * std::cos(0.03 * i), 0}; }
tvector_3d pushed(int32_t i) { return {0.4 * std::sin(0.05 * i), 0.4 * std::cos(0.03 * i), 0}; }
tvector_3d still(int32_t) { return {}; }

// A smoother as the search sees one: a point at every recorded sample time between the
// first and the last fix, on the straight line between the fixes around it.
struct interpolating_player : imupp_echo_player {
  std::vector<int64_t> kept;
  void end() override {
    kept = times;
    imupp_echo_player::end();
  }
  std::vector<imupp_smoothed_point> output(int32_t address) override {
    const std::vector<imupp_smoothed_point> in = imupp_echo_player::output(address);
    std::vector<imupp_smoothed_point> out;
    size_t k = 0;
    for (const int64_t t : times) {
      while (k + 1 < in.size() && in[k + 1].time < t) ++k;
      if (in.empty() || t < in.front().time || t > in.back().time) continue;
      if (k + 1 >= in.size() || in[k].time == t) {
        out.push_back({t, in[k].position});
        continue;
      }
      const double u = double(t - in[k].time) / double(in[k + 1].time - in[k].time);
      out.push_back({t, vector_3d_add(vector_3d_scale(in[k].position, 1 - u), vector_3d_scale(in[k + 1].position, u))});
    }
    return out;
  }
};

struct search_fixture : ::testing::Test {
  imupp_window_standin window;
  interpolating_player player;
  imupp_track_display display{window};
  imupp_posted_calls gui;
  double now = 1000;
  imupp_search search{window, display, gui, [this] { return now; }};

  void SetUp() override {
    random_seed(12345);
    // The synthetic pushes barely change the length of the measured acceleration, which
    // would read as rest: no window is still here.
    window.config.static_sigma = 0;
    window.player = &player;
  }

  timu_post_processing_channel& only_channel() { return *search.channels.at(0); }

  // The start-angle search until it ends by itself; its iterations.
  int32_t run_stage_1(timu_post_processing_channel& c, int32_t limit = 100000) {
    int32_t n = 0;
    while (!c.start_search_done && n < limit) {
      search.start_search_step(c);
      ++n;
    }
    return n;
  }
};

// ---- Stage 1 ----

struct stage_1_end_case {
  int32_t best_search, max_search;
  int32_t ends_after;
};

class stage_1_end : public search_fixture, public ::testing::WithParamInterface<stage_1_end_case> {};

TEST_P(stage_1_end, waits_for_the_iterations_and_for_the_local_search_to_run_out) {
  // No fixes: no candidate ever improves, so the local search only counts down.
  window.config.start_best_search = GetParam().best_search;
  window.config.start_max_search = GetParam().max_search;
  search.prepare_channels(make_recording({200}));
  timu_post_processing_channel& c = only_channel();
  search.start_search(c);
  EXPECT_EQ(run_stage_1(c), GetParam().ends_after);
  EXPECT_EQ(c.best_cost, kImuInitialBestCost);  // a cost of 0 is never taken
}

INSTANTIATE_TEST_SUITE_P(limits, stage_1_end,
                         ::testing::Values(stage_1_end_case{500, 200, 500}, stage_1_end_case{10, 200, 201},
                                           stage_1_end_case{300, 50, 300}));

TEST_F(search_fixture, stage_1_without_auto_continue_never_ends_by_itself) {
  window.config.auto_continue = false;
  window.config.start_best_search = 1;
  window.config.start_max_search = 10;
  search.prepare_channels(make_recording({200}));
  search.start_search(only_channel());
  EXPECT_EQ(run_stage_1(only_channel(), 300), 300);
}

TEST_F(search_fixture, stage_1_finds_the_orientation_the_beacon_was_recorded_in) {
  search.prepare_channels(moving_recording(200, {8, -5, 40}, 10, pushed));
  timu_post_processing_channel& c = only_channel();
  search.start_search(c);
  run_stage_1(c);
  // Roll and pitch tilt gravity into the track and are found closely; the yaw only turns
  // the 0.4 g push.
  EXPECT_NEAR(c.best_start_trial.angles[0], 8, 1.0);
  EXPECT_NEAR(c.best_start_trial.angles[1], -5, 1.0);
  EXPECT_NEAR(c.best_start_trial.angles[2], 40, 5.0);
  // The best track is that of the best candidate, drawn each iteration.
  EXPECT_FALSE(c.best_track.empty());
}

TEST_F(search_fixture, an_improvement_is_followed_by_a_step_along_it) {
  search.prepare_channels(moving_recording(200, {0, 0, 0}, 10, swaying));
  timu_post_processing_channel& c = only_channel();
  search.start_search(c);
  c.best_start_trial.angles = {10, 0, 0};
  c.previous_best_trial.angles = {12, 1, 0};
  c.improved = 1;
  c.local_search_left = 5;
  search.start_search_step(c);
  // 10 + (10 - 12), 0 + (0 - 1), 0.
  EXPECT_FLOAT_EQ(c.start_angles[0], 8);
  EXPECT_FLOAT_EQ(c.start_angles[1], -1);
  EXPECT_FLOAT_EQ(c.start_angles[2], 0);
}

TEST_F(search_fixture, fresh_start_angles_are_drawn_over_the_circle_in_tenths) {
  search.prepare_channels(make_recording({50}));
  timu_post_processing_channel& c = only_channel();
  search.start_search(c);
  c.local_search_left = 0;
  for (int i = 0; i < 200; ++i) {
    search.start_search_step(c);
    for (float a : c.start_angles) {
      EXPECT_GE(a, -180.0f);
      EXPECT_LE(a, 179.9f);
      EXPECT_NEAR(a * 10, std::round(a * 10), 1e-3);
    }
    c.local_search_left = 0;
  }
}

// ---- Stage 2 ----

TEST_F(search_fixture, the_first_candidate_of_a_restart_fix_improves_unless_its_cost_is_zero) {
  search.prepare_channels(moving_recording(200, {0, 0, 0}, 10, swaying));
  timu_post_processing_channel& c = only_channel();
  search.start_search(c);
  search.end_start_search(c);
  ASSERT_EQ(c.state, kImuStateRestartSearch);
  EXPECT_EQ(c.best_cost, kImuInitialBestCost);
  search.segment_search_step(c);
  EXPECT_TRUE(c.improved);
  EXPECT_LT(c.best_cost, kImuInitialBestCost);
  EXPECT_EQ(c.local_search_left, window.config.best_search);
}

TEST_F(search_fixture, restart_search_settles_the_velocity_the_beacon_had) {
  // Moving at a steady 0.3 m/s along x with no push; the recorded velocity at each
  // restart fix is what the branch reckoned there (0: multi-branch passes take no
  // smoothed velocity), so only the search can find 0.3.
  window.config.max_search = 300;
  search.prepare_channels(moving_recording(200, {0, 0, 0}, 10, still, {0.3, 0, 0}));
  timu_post_processing_channel& c = only_channel();
  c.start_angles = {0, 0, 0};
  c.best_start_trial.angles = {0, 0, 0};
  c.state = kImuStateStartSearch;
  search.end_start_search(c);
  ASSERT_GT(c.points_count, 2);
  while (c.state == kImuStateRestartSearch && c.current_point == 0) {
    search.segment_search_step(c);
    if (c.segment_done) {
      c.segment_done = 0;
      search.next_restart_fix(c);
    }
  }
  // The angles drift with the velocity, so the answer is close rather than exact.
  const timu_start_branch_item& first = c.points[0];
  EXPECT_LT(vector_3d_distance(first.trial_velocity, {0.3, 0, 0}, kDistance3d), 0.1);
  EXPECT_NEAR(first.recorded_velocity.x, 0, 1e-9);
  EXPECT_LT(first.best_cost, 0.03);
}

TEST_F(search_fixture, a_gap_in_the_interval_ends_its_restart_fix_at_once) {
  std::vector<timu_log_item> rec = moving_recording(200, {0, 0, 0}, 10, swaying);
  for (size_t i = 55; i < rec.size(); ++i) rec[i].corrected_time += 150;  // a 170 ms gap
  search.prepare_channels(rec);
  timu_post_processing_channel& c = only_channel();
  c.state = kImuStateStartSearch;
  search.end_start_search(c);
  // On to the restart fix whose interval holds the gap.
  while (c.state == kImuStateRestartSearch) {
    search.segment_search_step(c);
    if (c.segment_gap) break;
    if (c.segment_done) {
      c.segment_done = 0;
      search.next_restart_fix(c);
    }
  }
  ASSERT_TRUE(c.segment_gap);
  EXPECT_TRUE(c.segment_done);
  EXPECT_EQ(c.segment_iterations, 1);
}

TEST_F(search_fixture, stage_2_walks_every_restart_fix_and_ends_with_a_final_track) {
  window.config.max_search = 10;
  window.config.best_search = 1;
  search.prepare_channels(moving_recording(200, {0, 0, 0}, 10, swaying));
  timu_post_processing_channel& c = only_channel();
  c.state = kImuStateStartSearch;
  search.end_start_search(c);
  const int32_t fixes = c.points_count;
  int32_t moves = 0;
  while (c.state == kImuStateRestartSearch) {
    search.segment_search_step(c);
    if (c.segment_done) {
      c.segment_done = 0;
      search.next_restart_fix(c);
      ++moves;
    }
  }
  EXPECT_EQ(moves, fixes);
  EXPECT_TRUE(c.replay);
  EXPECT_FALSE(c.final_track.empty());
  EXPECT_EQ(c.final_start_angles.z, c.start_angles[2]);
}

// ---- The search button, the pacing step and the status ----

TEST_F(search_fixture, a_stop_in_stage_1_keeps_the_best_angles_and_the_recorded_restart_values) {
  const std::vector<timu_log_item> rec = moving_recording(200, {0, 0, 30}, 10, swaying);
  search.search_stop_button_click(rec);
  timu_post_processing_channel& c = only_channel();
  ASSERT_EQ(c.state, kImuStateStartSearch);
  EXPECT_TRUE(search.thread_running());
  search.timer_tick(false, int32_t(rec.size()));
  for (int i = 0; i < 20; ++i) search.start_search_step(c);
  const auto best = c.best_start_trial.angles;
  search.search_stop_button_click(rec);
  EXPECT_EQ(c.state, kImuStateIdle);
  EXPECT_EQ(c.start_angles, best);
  EXPECT_FALSE(c.final_track.empty());
  // No restart fix was searched: each keeps the values recorded at it, the last one too.
  for (const timu_start_branch_item& p : c.points) {
    EXPECT_EQ(p.trial_velocity.x, 0);
    EXPECT_EQ(p.trial_start_angles.z, p.recorded_start_angles.z);
  }
  const imupp_search_status st = search.timer_tick(false, int32_t(rec.size()));
  EXPECT_FALSE(st.busy);
  EXPECT_FALSE(search.thread_running());
  EXPECT_EQ(st.progress_text, "Not searching");
  EXPECT_FALSE(st.search_finished_shown);  // the operator stopped it
  EXPECT_EQ(window.final_saves, std::vector<bool>{true});
}

TEST_F(search_fixture, the_status_shows_each_stage_and_its_progress) {
  const std::vector<timu_log_item> rec = moving_recording(200, {0, 0, 0}, 10, swaying);
  imupp_search_status st = search.timer_tick(false, 0);
  EXPECT_FALSE(st.search_button_enabled);  // nothing recorded
  EXPECT_EQ(st.search_button_caption, "Search track");
  search.search_stop_button_click(rec);
  now += 9;
  st = search.timer_tick(false, int32_t(rec.size()));
  EXPECT_EQ(st.progress_text, "Stage 1/2");
  EXPECT_EQ(st.progress, 20);  // 9 s of 45
  EXPECT_EQ(search.search_stage(), 1);
  EXPECT_EQ(st.search_button_caption, "STOP SEARCH");
  EXPECT_FALSE(st.record_button_enabled);
  timu_post_processing_channel& c = only_channel();
  c.start_search_done = 1;
  st = search.timer_tick(false, int32_t(rec.size()));
  ASSERT_EQ(c.state, kImuStateRestartSearch);
  EXPECT_EQ(st.progress_text, "Stage 2/2");
  EXPECT_EQ(st.progress, 0);
  EXPECT_EQ(search.search_stage(), 2);
}

TEST_F(search_fixture, an_unticked_beacon_is_not_counted_and_unticking_all_stops_the_search) {
  const std::vector<timu_log_item> rec = moving_recording(200, {0, 0, 0}, 10, swaying);
  window.listings[kBeacon] = beacon_listing::ticked;
  search.search_stop_button_click(rec);
  window.listings[kBeacon] = beacon_listing::unticked;
  search.post_processing_step();
  EXPECT_FALSE(search.busy());
  EXPECT_FALSE(only_channel().final_track.empty());
}

TEST_F(search_fixture, a_beacon_list_without_entries_lets_the_search_run) {
  search.search_stop_button_click(moving_recording(200, {0, 0, 0}, 10, swaying));
  search.post_processing_step();
  EXPECT_TRUE(search.busy());
  EXPECT_GT(only_channel().iterations, 0);
}

TEST_F(search_fixture, a_stage_2_step_sweeps_the_channels_21_times_and_keeps_the_last_sweeps_dots) {
  window.config.max_search = 1000;
  search.search_stop_button_click(moving_recording(200, {0, 0, 0}, 10, swaying));
  timu_post_processing_channel& c = only_channel();
  c.start_search_done = 1;
  search.timer_tick(false, 200);
  ASSERT_EQ(search.search_stage(), 2);
  const int32_t before = c.iterations;
  search.post_processing_step();
  EXPECT_EQ(c.iterations - before, 21);
  EXPECT_FALSE(window.recorded.suspended);
}

TEST_F(search_fixture, the_step_refreshes_the_final_tracks_and_saves_on_their_own_clocks) {
  search.search_stop_button_click(moving_recording(200, {0, 0, 0}, 10, swaying));
  search.post_processing_step();
  EXPECT_EQ(window.auto_saves, 0);
  now += 3.5;
  search.post_processing_step();
  EXPECT_EQ(window.auto_saves, 1);
  EXPECT_FALSE(only_channel().final_track.empty());
}

// ---- Blending and the final track ----

TEST_F(channel_fixture, branches_weigh_by_how_far_into_their_interval_they_reached_the_fix) {
  channel.point_ranges = {{10, 20}, {5, 15}, {30, 30}};
  timu_us_point_context c;
  // A branch restarted at the fix (weight 1), one at the end of its interval
  // (exp(-2.5)), one outside its interval and one with an empty interval (weight 0).
  c.positions[0] = {{1, 0, 0}, 10, 0};
  c.positions[1] = {{0, 1, 0}, 15, 1};
  c.positions[2] = {{9, 9, 9}, 25, 0};
  c.positions[3] = {{9, 9, 9}, 30, 2};
  c.position_count = 4;
  c.velocities[0] = {1, 0, 0};
  c.velocities[1] = {0, 3, 0};
  c.velocity_count = 2;
  channel.fix_contexts = {c, timu_us_point_context{}};
  channel.blend_fix_contexts();
  const timu_us_point_context& b = channel.fix_contexts[0];
  const double w = std::exp(-2.5);
  ASSERT_TRUE(b.mean_position_valid);
  EXPECT_NEAR(b.mean_position.x, 1 / (1 + w), 1e-12);
  EXPECT_NEAR(b.mean_position.y, w / (1 + w), 1e-12);
  EXPECT_NEAR(b.mean_position.z, 0, 1e-12);
  EXPECT_TRUE(b.mean_velocity_valid);
  EXPECT_NEAR(b.mean_velocity.y, 1.5, 1e-12);
  EXPECT_FALSE(b.mean_orientation_valid);
  // A context that heard no branch has no means.
  EXPECT_FALSE(channel.fix_contexts[1].mean_position_valid);
  EXPECT_FALSE(channel.fix_contexts[1].mean_velocity_valid);
}

// The corrected track spreads the jump at each fix over the samples before it: with the
// smoothing on, the last point before a fix lies where the fix puts the beacon. The first
// fix of the track has no interval before it to spread over.
double largest_jump_after_the_first_fix(const timu_point_array& track) {
  double worst = 0;
  bool first = true;
  for (size_t i = 1; i < track.size(); ++i) {
    if (!track[i].has_fix) continue;
    if (!first) worst = std::max(worst, vector_3d_distance(track[i].position, track[i - 1].position, kDistance3d));
    first = false;
  }
  return worst;
}

class final_track_fixture : public search_fixture {
 protected:
  double final_jumps(bool smoothing) {
    window.config.smooth_jumps = smoothing;
    // The accelerometer reads a bias the search cannot know, so the reckoning drifts
    // between fixes.
    std::vector<timu_log_item> rec = moving_recording(200, {0, 0, 0}, 10, still, {0.2, 0, 0});
    for (auto& s : rec) s.acceleration.x += 0.02;
    search.prepare_channels(rec);
    timu_post_processing_channel& c = only_channel();
    search.build_final_track(c);
    EXPECT_EQ(c.final_track.size(), c.track.size());
    return largest_jump_after_the_first_fix(c.final_track);
  }
};

TEST_F(final_track_fixture, jump_smoothing_leaves_no_jumps_at_the_fixes) {
  // The drift is 0.02 g over 200 ms between fixes: 2.5 cm of jump at each.
  EXPECT_GT(final_jumps(false), 0.02);
  EXPECT_LT(final_jumps(true), 1e-4);
}

}  // namespace
}  // namespace vz::imupp_test
