// The post-processing's dots and kept points: colours by state, the 100 ms steps, the time
// cut, the final tracks by the beacon list, and the dots on the map's real dot path.
#include "imupp_fixture.h"
#include "map/view/track_dots.h"

namespace vz::imupp_test {
namespace {

// Calls the track display directly and compares the dots it hands to the window with expected
// colours, kinds and labels. A typical test first sets the channel's state, the window's config or
// the time cut, then adds points or calls a draw method. It reads back the dots and, where it
// matters, channel.track, because a point can be kept without being drawn. Other tests run a whole
// pass over a made recording, or send a dot through the sink into the map's own path.
struct display_fixture : channel_fixture {
  void point(int64_t t, bool has_fix = false, uint32_t flags = 0, bool add = true) {
    display.add_track_point(channel, {double(t), 0, 0}, t, has_fix, imu_fix_source::primary, add, flags);
  }
};

TEST_F(display_fixture, dots_in_one_100_ms_step_after_the_first_are_small_and_unlabelled) {
  // The label is the tenths digit of the time in seconds: 1120 shows 1, 1999 shows 9 and 2000
  // wraps to 0. 1050 and 1130 fall in steps that already have their dot, so they come out small
  // with label -1.
  for (int64_t t : {1000, 1050, 1120, 1130, 1250, 1999, 2000}) point(t);
  struct expected {
    int32_t kind, label;
  };
  const std::vector<expected> want{{kDotNormal, 0}, {kDotSmall, -1}, {kDotNormal, 1}, {kDotSmall, -1},
                                   {kDotNormal, 2}, {kDotNormal, 9}, {kDotNormal, 0}};
  ASSERT_EQ(dots.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(dots[i].kind, want[i].kind) << i;
    EXPECT_EQ(dots[i].label, want[i].label) << i;
    EXPECT_EQ(dots[i].address, kBeacon);
  }
}

struct colour_case {
  const char* name;
  int32_t state;
  bool show_current_case, has_fix;
  uint32_t flags;
  bool drawn;
  color_t colour;
};

class running_pass_colour : public display_fixture, public ::testing::WithParamInterface<colour_case> {};

TEST_P(running_pass_colour, follows_state_fix_and_stillness) {
  const colour_case& c = GetParam();
  channel.state = c.state;
  window.config.show_current_case = c.show_current_case;
  point(1000);  // opens the step, so the next dot would be small
  // This empties only the recorded list. The display still remembers the open step, so the dot at
  // 1010 is the only one left to examine and is small unless its sample is still.
  dots.clear();
  point(1010, c.has_fix, c.flags);
  EXPECT_EQ(channel.track.size(), 2u) << "the point is kept whether drawn or not";
  ASSERT_EQ(dots.size(), c.drawn ? 1u : 0u);
  if (!c.drawn) return;
  EXPECT_EQ(dots[0].colour, c.colour);
  // A still sample's dot is full size even inside a step.
  EXPECT_EQ(dots[0].kind, c.flags ? kDotNormal : kDotSmall);
}

INSTANTIATE_TEST_SUITE_P(
    cases, running_pass_colour,
    ::testing::Values(colour_case{"idle_fix", kImuStateIdle, false, true, 0, true, kImuFixOrange},
                      colour_case{"idle_track", kImuStateIdle, false, false, 0, true, kImuTrackOrange},
                      colour_case{"idle_static", kImuStateIdle, false, false, kImuStatic, true, kImuStaticRed},
                      colour_case{"search_hidden", kImuStateStartSearch, false, false, 0, false, 0},
                      colour_case{"search_shown", kImuStateRestartSearch, true, true, 0, true, kImuMagenta},
                      colour_case{"search_static", kImuStateStartSearch, true, false, kImuStatic, true,
                                  kImuStaticRed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(display_fixture, with_the_imu_track_hidden_only_the_final_track_keeps_points) {
  window.config.imu_track = false;
  // In a search state the point is dropped although add is true. In the final state add decides:
  // 1100 is dropped and 1200 is kept, still without a dot.
  channel.state = kImuStateStartSearch;
  point(1000);
  channel.state = kImuStateFinal;
  point(1100, false, 0, false);
  EXPECT_TRUE(channel.track.empty());
  point(1200, false, 0, true);
  EXPECT_EQ(channel.track.size(), 1u);
  EXPECT_TRUE(dots.empty());
}

TEST_F(display_fixture, nothing_after_the_time_cut_is_drawn_or_kept) {
  // The cut is inclusive: 1100 is kept and drawn, 1101 is not. The two fix calls at 1101 must obey
  // it too, or the dot count would pass 1.
  window.cut = 1100;
  point(1100);
  point(1101);
  display.draw_us_fix(kBeacon, 1101, {});
  bool first = false;
  display.draw_rtp_fix(kBeacon, 1101, {}, imu_fix_source::primary, first);
  EXPECT_EQ(channel.track.size(), 1u);
  EXPECT_EQ(dots.size(), 1u);
}

TEST_F(display_fixture, fix_ordinals_restart_with_each_track_and_count_the_fixes) {
  point(1000, true);
  point(1010);
  point(1020, true);
  point(1030);
  std::vector<int32_t> ordinals;
  for (const auto& p : channel.track) ordinals.push_back(p.fix_ordinal);
  // An ordinal is one more than the number of fixes before the point: 1010 and the fix at 1020
  // both have one fix before them and get 2. Emptying the track is enough to start at 1 again.
  EXPECT_EQ(ordinals, (std::vector<int32_t>{1, 2, 2, 3}));
  EXPECT_EQ(channel.track[2].has_fix, 1);
  channel.track.clear();
  point(1040);
  EXPECT_EQ(channel.track[0].fix_ordinal, 1);
}

TEST_F(display_fixture, the_first_smoothed_fix_dot_of_a_pass_opens_no_step) {
  // The flag goes in by reference and is cleared by the first dot. Without it that dot, at 1000,
  // would open a step and carry label 0; 1100 then opens a step as usual.
  bool first = true;
  display.draw_rtp_fix(kBeacon, 1000, {1, 1, 0}, imu_fix_source::primary, first);
  display.draw_rtp_fix(kBeacon, 1100, {1, 2, 0}, imu_fix_source::primary, first);
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_FALSE(first);
  EXPECT_EQ(dots[0].kind, kDotSmall);
  EXPECT_EQ(dots[0].label, -1);
  EXPECT_EQ(dots[1].label, 1);
  EXPECT_EQ(dots[1].colour, kImuRtpGreen);
}

TEST_F(display_fixture, best_track_marks_still_points_red) {
  channel.best_track = {{1000, {0, 0, 0}, 1, 0, 1}, {1010, {1, 0, 0}, 0, 0, 1}};
  display.draw_best_track(channel);
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_EQ(dots[0].colour, kImuStaticRed);
  EXPECT_EQ(dots[0].kind, kDotNormal);
  EXPECT_EQ(dots[1].colour, kImuTrackOrange);
  EXPECT_EQ(dots[1].kind, kDotSmall);
}

struct final_case {
  const char* name;
  bool listed;
  beacon_listing listing;
  size_t dots;
  color_t colour;
};

class final_track : public display_fixture, public ::testing::WithParamInterface<final_case> {};

TEST_P(final_track, is_drawn_by_the_beacons_list_entry) {
  const final_case& c = GetParam();
  // The not_listed case adds no entry, so it covers a beacon missing from the list, which is still
  // drawn in grey. Only unticked hides both the track and its fix.
  if (c.listed) window.listings[kBeacon] = c.listing;
  // Two track points and one fix make the 3 expected dots. The fix is drawn last, hence dots[2],
  // and is blue whichever colour the track gets.
  channel.final_track = {{1000, {0, 0, 0}, 0, 0, 1}, {1010, {1, 0, 0}, 0, 0, 1}};
  channel.samples = make_recording({5, 20, {0, 0, 1}, {}, 0});
  put_fix(channel.samples[2], {4, 4, 0});
  display.draw_final_track(channel);
  ASSERT_EQ(dots.size(), c.dots);
  if (!c.dots) return;
  EXPECT_EQ(dots[0].colour, c.colour);
  EXPECT_EQ(dots[2].colour, kImuFixBlue);
  EXPECT_EQ(dots[2].position.x, 4);
}

INSTANTIATE_TEST_SUITE_P(
    listings, final_track,
    ::testing::Values(final_case{"unticked", true, beacon_listing::unticked, 0, 0},
                      final_case{"selected", true, beacon_listing::ticked_selected, 3, kImuTrackOrange},
                      final_case{"other", true, beacon_listing::ticked, 3, kImuGrey},
                      final_case{"not_listed", false, beacon_listing::not_listed, 3, kImuGrey}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(display_fixture, an_acceleration_arrow_is_a_tenth_of_a_metre_per_g) {
  window.config.show_acceleration = true;
  // 0.5 g gives 0.05 m, split into 100 dots 0.0005 m apart. They run from 1.0005 to the tip at
  // 1.05, so the base itself gets no dot.
  display.draw_acceleration(kBeacon, {1, 1, 0}, {0.5, 0, 0}, imu_fix_source::primary);
  ASSERT_EQ(dots.size(), 100u);
  EXPECT_NEAR(dots.front().position.x, 1.0005, 1e-12);
  EXPECT_NEAR(dots.back().position.x, 1.05, 1e-12);
  window.config.show_acceleration = false;
  display.draw_acceleration(kBeacon, {1, 1, 0}, {0.5, 0, 0}, imu_fix_source::primary);
  EXPECT_EQ(dots.size(), 100u);
}

TEST_F(display_fixture, a_pass_draws_one_dot_per_kept_point_and_its_smoothed_fixes) {
  window.config.multi_imu_mode = false;
  channel.samples = make_recording({30, 20, {0.1, 0, 1}, {}, 0});
  put_fix(channel.samples[0], {});
  put_fix(channel.samples[10], {0.5, 0, 0});
  run_pass(channel);
  size_t track_dots = 0, fix_dots = 0, rtp_dots = 0;
  // Each comparison adds 1 or 0. Track and fix dots together must match the kept points, so a
  // point that draws a fix dot does not draw a track dot as well.
  for (const auto& d : dots) {
    track_dots += d.colour == kImuTrackOrange;
    fix_dots += d.colour == kImuFixOrange;
    rtp_dots += d.colour == kImuRtpGreen;
  }
  EXPECT_EQ(channel.track.size(), 28u);
  EXPECT_EQ(track_dots + fix_dots, channel.track.size());
  EXPECT_EQ(fix_dots, 1u);
  EXPECT_EQ(rtp_dots, 1u);
}

TEST(imupp_map_path, dots_reach_the_map_path_long_lived_and_never_fading) {
  plain_track_dot_host host;
  tdrawitem_dotted_path path(nullptr, host);
  imupp_map_path_dots sink(path);
  sink.add_dot({kBeacon, {1, 2, 0}, kImuFixBlue, kDotNormal, 3});
  const track_dot* d = path.newest_dot();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->source, kBeacon);
  EXPECT_EQ(d->colour, kImuFixBlue);
  EXPECT_EQ(d->label, 3);
  EXPECT_EQ(d->kind, kDotNormal);
  EXPECT_TRUE(d->flags & kDotNeverAges);
  EXPECT_GT(d->expires - host.dot_clock_now(), 100000.0);
  EXPECT_EQ(d->position.y, 2);
  sink.clear_dots();
  EXPECT_EQ(path.newest_dot(), nullptr);
}

}  // namespace
}  // namespace vz::imupp_test

namespace vz::imupp_test {
namespace {

TEST(imupp_time_cut, is_the_scrolled_sample_s_time_or_none) {
  std::vector<timu_log_item> recording = make_recording({5, 20, {0, 0, 1}, {}, 0});
  // Sample 2 is at 1000 + 2 × 20 = 1040. Index 5 is one past the last sample and, like -1 or an
  // empty recording, gives no cut.
  EXPECT_EQ(imu_time_cut(recording, 2), 1040);
  EXPECT_EQ(imu_time_cut(recording, 5), kNoTimeCut);
  EXPECT_EQ(imu_time_cut(recording, -1), kNoTimeCut);
  EXPECT_EQ(imu_time_cut({}, 0), kNoTimeCut);
}

TEST_F(display_fixture, a_pass_cut_at_a_sample_keeps_and_draws_nothing_later) {
  window.config.multi_imu_mode = false;
  channel.samples = make_recording({300, 20, {0.1, 0, 1}, {}, 0});
  for (size_t i = 0; i < 300; i += 10) put_fix(channel.samples[i], {double(i) / 100, 0, 0});
  // Sample 100 is at 1000 + 100 × 20 = 3000 and its fix has x = 100 / 100 = 1.0, while the next
  // fix has x = 1.1. A last dot at exactly 1.0 shows that no later fix was drawn.
  window.cut = imu_time_cut(channel.samples, 100);
  run_pass(channel);
  ASSERT_FALSE(channel.track.empty());
  EXPECT_EQ(channel.track.back().corrected_time, window.cut);
  // The last green dot is the smoothed fix at the cut, the same sample.
  ASSERT_FALSE(dots.empty());
  EXPECT_EQ(dots.back().colour, kImuRtpGreen);
  EXPECT_EQ(dots.back().position.x, 1.0);
}

}  // namespace
}  // namespace vz::imupp_test
