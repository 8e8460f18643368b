#include <gtest/gtest.h>

#include "base/state/busy_predicates.h"
#include "live/playback/playback_fixture.h"
#include "support/fake_clock.h"

namespace playtest {
namespace {

class playback_engine_test : public playback_test {
 protected:
  // Samples of address 14 at the given times (ms after the first stamp).
  test_player& load_times(const std::vector<int64_t>& times) {
    std::vector<std::string> lines;
    for (int64_t t : times) lines.push_back(rovik_line(stamp_at(t), 14, double(t) / 1000.0, 1));
    return load(lines);
  }
  // The addresses' x (the time in s) of the samples drawn since the last call.
  std::vector<double> drawn_since(size_t& from) {
    std::vector<double> out;
    for (; from < map.drawn.size(); ++from) out.push_back(map.drawn[from].x);
    return out;
  }
  void start_from(test_player& p, int32_t position) {
    controls.set_track_position(position);
    p.set_playing(true);
    controls.intervals.clear();
  }
  testsupport::fake_clock clock;
};

TEST_F(playback_engine_test, samples_100_ms_apart_are_drawn_one_per_tick) {
  std::vector<int64_t> times;
  for (int i = 0; i < 10; ++i) times.push_back(i * 100);
  test_player& p = load_times(times);
  start_from(p, 0);
  size_t seen = map.drawn.size();
  for (int tick = 0; tick < 9; ++tick) {
    p.play_step(&controls);
    EXPECT_EQ(drawn_since(seen), std::vector<double>{double(float(tick / 10.0))}) << tick;
    ASSERT_EQ(controls.intervals.size(), size_t(tick + 1));
    EXPECT_EQ(controls.intervals.back(), 100);
    EXPECT_EQ(controls.position, tick + 1);
    clock.advance(0.1);
  }
  // The tick at the last sample ends the play.
  p.play_step(&controls);
  EXPECT_EQ(p.ended, 1);
  EXPECT_FALSE(p.playing());
  EXPECT_EQ(controls.state, 1);
}

TEST_F(playback_engine_test, equal_times_go_in_one_tick_and_a_5_s_gap_gives_one_wait) {
  test_player& p = load_times({0, 100, 100, 100, 5100, 5200, 5300});
  start_from(p, 0);
  size_t seen = map.drawn.size();
  p.play_step(&controls);
  EXPECT_EQ(drawn_since(seen).size(), 1u);
  EXPECT_EQ(controls.intervals.back(), 100);
  clock.advance(0.1);
  p.play_step(&controls);
  EXPECT_EQ(drawn_since(seen).size(), 3u);  // the three samples at 100 ms
  EXPECT_EQ(controls.intervals, (std::vector<int32_t>{100, 5000}));
  clock.advance(5.0);
  p.play_step(&controls);
  EXPECT_EQ(controls.intervals.back(), 100);
  EXPECT_EQ(std::count(controls.intervals.begin(), controls.intervals.end(), 5000), 1);
}

TEST_F(playback_engine_test, a_log_running_more_than_a_second_ahead_gets_one_1000_ms_pause) {
  std::vector<int64_t> times;
  for (int i = 0; i < 60; ++i) times.push_back(i * 70);
  test_player& p = load_times(times);
  start_from(p, 0);
  // The timer fires at once each time: the log runs ahead of the real clock.
  for (int tick = 0; tick < 25; ++tick) p.play_step(&controls);
  EXPECT_EQ(std::count(controls.intervals.begin(), controls.intervals.end(), 1000), 1);
  const auto pause = std::find(controls.intervals.begin(), controls.intervals.end(), 1000);
  // Before the pause the waits grew with the lead; after it they follow the log alone.
  EXPECT_GT(pause - controls.intervals.begin(), 5);
  for (auto it = pause + 1; it != controls.intervals.end(); ++it) EXPECT_EQ(*it, 70);
  // Moving the track bar resets the clock: a new lead gets its pause again.
  controls.set_track_position(0);
  controls.intervals.clear();
  for (int tick = 0; tick < 25; ++tick) p.play_step(&controls);
  EXPECT_EQ(std::count(controls.intervals.begin(), controls.intervals.end(), 1000), 1);
}

TEST_F(playback_engine_test, buttons_reach_the_last_sample_and_keep_to_the_selection) {
  std::vector<int64_t> times;
  for (int i = 0; i < 250; ++i) times.push_back(i * 10);
  test_player& p = load_times(times);
  EXPECT_EQ(controls.max, 249);
  EXPECT_EQ(p.selection_end(), 249);
  p.on_to_end();
  EXPECT_EQ(controls.position, 249);
  p.on_to_start();
  EXPECT_EQ(controls.position, 0);
  p.go_to_index(1000);
  EXPECT_EQ(controls.position, 249);
  p.set_selection(10, 150);
  controls.set_track_position(120);
  p.on_step_forward();
  EXPECT_EQ(controls.position, 150);
  p.on_step_back();
  EXPECT_EQ(controls.position, 50);
  p.on_step_back();
  EXPECT_EQ(controls.position, 10);
  // Going where the bar stands redraws the track up to the current time.
  const size_t before = map.drawn.size();
  const int clears = map.clears;
  p.on_to_start();
  EXPECT_EQ(map.clears, clears + 1);
  EXPECT_EQ(map.drawn.size(), before + 1);
  // Stop: stopped, back at the selection start.
  controls.set_track_position(100);
  p.on_stop_button();
  EXPECT_EQ(controls.state, 4);
  EXPECT_EQ(controls.position, 10);
}

TEST_F(playback_engine_test, play_pause_at_the_last_position_starts_again_from_the_start) {
  test_player& p = load_times({0, 100, 200});
  p.on_to_end();
  p.on_play_pause();
  EXPECT_TRUE(p.playing());
  EXPECT_EQ(controls.position, 0);
  EXPECT_TRUE(controls.playing_shown);
  EXPECT_EQ(controls.state, 2);
  p.on_play_pause();
  EXPECT_FALSE(p.playing());
  EXPECT_EQ(controls.state, 3);
}

TEST_F(playback_engine_test, the_player_holds_off_polling_from_a_load_until_the_window_closes) {
  EXPECT_FALSE(vz::log_player_active());
  test_player& p = load_times({0, 100});
  EXPECT_TRUE(vz::log_player_active());
  EXPECT_TRUE(vz::busy_any());
  p.set_playing(true);
  p.set_playing(true);
  p.set_playing(false);
  vz::player_map_end();
  // One start and one stop leave nothing playing, however often each was asked.
  EXPECT_FALSE(vz::log_player_active());
  EXPECT_EQ(vz::current_log_player(), &p);
}

TEST_F(playback_engine_test, decimation_thins_generated_samples_only) {
  test_player& p = load_times({0});
  controls.decimation = 3;
  vz::tlog_item raw = p.timeline()[0];
  vz::tlog_item generated = raw;
  generated.generated = 1;
  const size_t before = map.drawn.size();
  for (int i = 0; i < 6; ++i) p.draw_sample(raw, true, 3, false);
  EXPECT_EQ(map.drawn.size(), before + 6);
  for (int i = 0; i < 6; ++i) p.draw_sample(generated, true, 3, false);
  EXPECT_EQ(map.drawn.size(), before + 8);
  // A sample of an address without a device is not drawn.
  vz::tlog_item stranger = raw;
  stranger.address = 255;
  p.draw_sample(stranger, true, 1, false);
  EXPECT_EQ(map.drawn.size(), before + 8);
}

TEST_F(playback_engine_test, an_unusable_sample_is_drawn_as_such_without_a_time_notice) {
  test_player& p = make_player();
  ASSERT_TRUE(p.load_log(write_log({"T2021_11_04__173001_581,user,41,17,14,na,na,na,1,975,100"})));
  map.notices.clear();
  p.draw_sample(p.timeline()[0], true, 1, true);
  ASSERT_FALSE(map.drawn.empty());
  EXPECT_TRUE(map.drawn.back().unusable);
  EXPECT_EQ(map.drawn.back().display_flags, 8u);
  EXPECT_TRUE(map.notices.empty());
  EXPECT_EQ(controls.counter, 1);
}

}  // namespace
}  // namespace playtest

namespace playtest {
namespace {

// A player whose statistics follow addresses 14 and 15.
class statistics_player : public test_player {
 public:
  using test_player::test_player;
  void fill_device_filter() override {
    device_filter_[0] = 14;
    device_filter_[1] = 15;
    device_filter_[2] = -1;
  }
  void show_device_statistics(int32_t address, const vz::driving_statistics& s) override {
    shown.push_back({address, s});
  }
  std::vector<std::pair<int32_t, vz::driving_statistics>> shown;
};

class playback_statistics_test : public playback_test {};

TEST_F(playback_statistics_test, the_played_range_adds_each_device_time_to_its_robot_state) {
  auto* p = new statistics_player(&controls);
  player.reset(p);
  // Address 14 every 6 minutes for an hour, address 15 once at the start.
  std::vector<std::string> lines{rovik_line(stamp_at(0), 15, 0, 0)};
  for (int i = 0; i <= 10; ++i) lines.push_back(rovik_line(stamp_at(int64_t(i) * 360000), 14, i, 0));
  load(lines);
  vz::robots_list()->device(14)->robot_state = 2;  // moving
  vz::robots_list()->device(15)->robot_state = 0;
  p->set_statistics_mode(2);  // the whole selection
  ASSERT_EQ(p->shown.size(), 2u);
  EXPECT_EQ(p->shown[1].first, 15);
  const vz::driving_statistics& s14 = p->shown[0].second;
  EXPECT_NEAR(s14.movement, 0.9, 1e-6);  // up to the last sample before the range end
  EXPECT_NEAR(s14.total, 0.9, 1e-6);
  EXPECT_EQ(s14.inactivity, 0);
  EXPECT_EQ(p->shown[1].second.total, 0);
  // Without force an unchanged range is not computed again; with it, it is.
  p->refresh_statistics(false);
  EXPECT_EQ(p->shown.size(), 2u);
  p->refresh_statistics(true);
  EXPECT_EQ(p->shown.size(), 4u);
  // Player mode: from the selection start to the track bar.
  controls.set_track_position(6);
  p->set_statistics_mode(1);
  EXPECT_NEAR(p->shown.back().second.total + p->shown[p->shown.size() - 2].second.total, 0.4, 1e-6);
}

}  // namespace
}  // namespace playtest

namespace playtest {
namespace {

class playback_switch_test : public playback_test {};

TEST_F(playback_switch_test, a_player_taking_over_keeps_the_timeline_selection_and_play_state) {
  std::vector<std::string> lines;
  for (int i = 0; i < 5; ++i) lines.push_back(rovik_line(stamp_at(i * 100), 14, i, 0));
  test_player& first = load(lines);
  first.set_selection(1, 3);
  first.set_playing(true);
  test_player second(nullptr);
  second.attach(&controls);
  second.copy_from(first);
  EXPECT_EQ(second.timeline().count(), 5);
  EXPECT_EQ(second.loaded_file_name(), first.loaded_file_name());
  EXPECT_EQ(second.selection_start(), 1);
  EXPECT_EQ(second.selection_end(), 3);
  EXPECT_TRUE(second.playing());
  EXPECT_EQ(vz::current_log_player(), &second);
  EXPECT_EQ(controls.player, &second);
}

}  // namespace
}  // namespace playtest
