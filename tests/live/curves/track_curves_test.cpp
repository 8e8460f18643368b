/*
 * Checks the store of recent track data kept for each device: frames and ultrasound fixes go in
 * with their device times, and readers look them up by time, place or index. A pick cursor freezes
 * the store and walks through the recorded frames until it returns to live. The store, the pick,
 * the parameters and the clock hooks are shared by the whole process, so the fixture clears or
 * restores them around each test. PC time comes from a variable that the tests move by hand, which
 * makes ages and freshness exact.
 */
#include "live/curves/track_curves.h"

#include <gtest/gtest.h>

#include <string>

#include "live/stream/live_clock.h"

namespace vz {
namespace {

// The PC clock in milliseconds as the store sees it; it stands still until a test adds to it.
int64_t fake_tick = 0;
int64_t read_fake_tick() { return fake_tick; }

class track_curves_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = live_clocks();
    live_clocks().tick_ms = &read_fake_tick;
    fake_tick = 50000;
    // A pick left active would stop recording, and the frames of the next test would be missing.
    track_curve_pick_clear();
    track_curve_clear_all();
    track_curve_parameters() = track_curve_params{};
  }
  void TearDown() override {
    track_curve_pick_clear();
    track_curve_clear_all();
    // The hooks go back last, so the clearing above still runs on the fake clock.
    live_clocks() = saved_;
  }
  // Every frame lies at the same spot, x 1 and y 2, unless a test records by itself; the
  // nearest-fix test relies on that.
  static void frame(int32_t address, int64_t time, double z = 0, int32_t heading = 0) {
    track_curve_record_frame(address, time, 1, 2, 0, 0, heading, z);
  }
  live_clock_hooks saved_;
};

TEST_F(track_curves_test, the_frame_interval_is_smoothed_over_plausible_gaps_only) {
  frame(7, 1000);
  EXPECT_EQ(track_curve_frame_interval(7), 0);
  frame(7, 1012);
  EXPECT_DOUBLE_EQ(track_curve_frame_interval(7), 12);
  frame(7, 1028);
  // The first gap is taken as it is, later ones move the mean by 1/32 of the difference: 12 + (16
  // - 12) / 32 = 12.125.
  EXPECT_DOUBLE_EQ(track_curve_frame_interval(7), 12.125);
  frame(7, 1078);  // 50 ms: a lost frame, not an interval
  EXPECT_DOUBLE_EQ(track_curve_frame_interval(7), 12.125);
  frame(7, 1078);  // same time: dropped by the ring, but still the last frame given
  // The frame after the 50 ms gap is stored although its gap isn't measured, so the count is 4:
  // 1000, 1012, 1028 and 1078.
  EXPECT_EQ(track_curve_fix_count(7, kRingFrames), 4);
  EXPECT_EQ(track_curve_newest_fix_ms(7), 1078);
}

TEST_F(track_curves_test, ultrasound_fixes_keep_their_order_and_anchor) {
  struct row {
    int64_t last_frame, fix_time, arrival, anchor;
  };
  // The anchor is the latest of the fix time, the last frame time and the arrival time; a 0 stands
  // for "none". In the third row that is 6000, from 3000, 4000 and 6000.
  const row rows[] = {{5000, 4000, 0, 5000}, {3000, 4000, 0, 4000}, {3000, 4000, 6000, 6000}, {0, 4000, 0, 4000}};
  for (const row& r : rows) {
    // Each row records a fix at 4000, and without clearing, the second would be dropped as no
    // newer than the first.
    track_curve_clear_all();
    if (r.last_frame) frame(9, r.last_frame);
    track_curve_record_us_fix(9, r.fix_time, 1.5, 2.5, r.arrival, 0.5);
    track_fix_record f;
    ASSERT_TRUE(track_curve_get_fix(9, kRingUsFixes, 0, f));
    EXPECT_EQ(f.anchor, r.anchor) << r.last_frame << " " << r.arrival;
    EXPECT_EQ(f.heading, kHeadingAbsent);
    // A fix counts as reached from its anchor on, not from its own time: in the first row at 5000,
    // though the fix is of 4000.
    EXPECT_FALSE(track_curve_reached(f, r.anchor - 1));
    EXPECT_TRUE(track_curve_reached(f, r.anchor));
  }
  track_curve_record_us_fix(9, 4000, 9, 9, 0, 0);  // the same time again: dropped
  track_curve_record_us_fix(9, 3999, 9, 9, 0, 0);  // older: dropped
  EXPECT_EQ(track_curve_fix_count(9, kRingUsFixes), 1);
}

TEST_F(track_curves_test, a_fifth_device_is_not_recorded) {
  // These four fill all the slots. The next device is turned away quietly, and its readers answer
  // as for an unknown one: 0, -1 or false.
  for (int32_t a = 1; a <= 4; ++a) frame(a, 1000);
  frame(5, 1000);
  track_curve_record_us_fix(5, 1000, 1, 1, 0, 0);
  EXPECT_EQ(track_curve_device_count(), 4);
  EXPECT_EQ(track_curve_fix_count(5, kRingFrames), 0);
  EXPECT_EQ(track_curve_newest_fix_ms(5), 0);
  EXPECT_EQ(track_curve_frame_age_ms(5), -1);
  EXPECT_FALSE(track_curve_fix_fresh(5));
  track_fix_record f;
  EXPECT_FALSE(track_curve_get_fix(5, kRingFrames, 0, f));
  EXPECT_EQ(f.time, 0);
  EXPECT_EQ(track_curve_device_at(3), 4);
  EXPECT_EQ(track_curve_device_at(4), -1);
  track_curve_release(2);
  frame(5, 1000);
  // Devices are listed by slot and not by age: 2 held index 1, so 5 now stands there, ahead of 3
  // and 4.
  EXPECT_EQ(track_curve_device_at(1), 5);  // the freed slot is taken
}

TEST_F(track_curves_test, readers_answer_by_time) {
  frame(3, 1000, 0.1, 100);
  frame(3, 1010, 0.2, 200);
  frame(3, 1030, 0.3, 300);
  // The answer is the index of the first frame at or after the time; when all are older it is the
  // count, here 3.
  EXPECT_EQ(track_curve_find_time(3, 2, kRingFrames, 1010), 1);
  EXPECT_EQ(track_curve_find_time(3, 2, kRingFrames, 1011), 2);
  EXPECT_EQ(track_curve_find_time(3, 2, kRingFrames, 2000), 3);
  EXPECT_EQ(track_curve_find_time(3, 0, 0, 1010), 0);  // curve stores are empty
  // The value of the last frame at or before the time is held, with no interpolation: 1029 still
  // gives the 0.2 of 1010.
  EXPECT_DOUBLE_EQ(track_curve_z_at(3, 1029), 0.2);
  EXPECT_DOUBLE_EQ(track_curve_z_at(3, 500), 0.1);  // before all: the oldest
  EXPECT_EQ(track_curve_z_at(8, 1000), 0);
  EXPECT_EQ(track_curve_heading_at(3, 1030), 300);
  // Unlike z, the heading has no fallback to the oldest frame before the recording starts.
  EXPECT_EQ(track_curve_heading_at(3, 999), kHeadingAbsent);
  track_curve_record_us_fix(3, 1020, 1.0, 2.05, 0, 0);
  int64_t t = 0;
  // Frames and fixes are searched together. Here the fix matches exactly, while the frames lie
  // 0.05 away, also within the 0.1 radius.
  EXPECT_TRUE(track_curve_nearest_fix(3, 1.0, 2.05, 0.1, t));
  EXPECT_EQ(t, 1020);
  EXPECT_TRUE(track_curve_nearest_fix(3, 1.0, 2.0, 0.1, t));
  EXPECT_EQ(t, 1030);  // three frames at the same spot: the last one wins
  EXPECT_FALSE(track_curve_nearest_fix(3, 5, 5, 0.1, t));
}

TEST_F(track_curves_test, liveness_and_the_device_clock_follow_the_pc_tick) {
  int64_t now = 0;
  EXPECT_FALSE(track_curve_device_clock_now(now));
  EXPECT_EQ(now, 0);
  // The two devices have unrelated clocks, 700000 and 900000, so freshness can't be judged from
  // their times; the PC tick at arrival decides.
  frame(4, 700000);
  fake_tick += 300;
  frame(6, 900000);
  fake_tick += 400;
  EXPECT_TRUE(track_curve_device_clock_now(now));
  EXPECT_EQ(now, 900400);  // the device heard last, carried forward
  EXPECT_TRUE(track_curve_fix_fresh(6));
  EXPECT_EQ(track_curve_frame_age_ms(4), 700);
  fake_tick += 700;
  // Device 6 was fresh at an age of 400 ms and no longer is at 1100. The clock still reports
  // 900000 + 1100, but returns false with it.
  EXPECT_FALSE(track_curve_fix_fresh(6));
  EXPECT_FALSE(track_curve_device_clock_now(now));
  EXPECT_EQ(now, 901100);
}

TEST_F(track_curves_test, the_pick_cursor_freezes_recording_and_steps_through_frames) {
  for (int64_t t = 1000; t <= 2000; t += 60) frame(2, t);  // 60 ms: no interval measured
  track_curve_pick_set(2, 1300);
  frame(2, 3000);
  // The frame at 3000 was refused because of the pick, so the newest is still the last of the
  // loop: 1000 + 16 x 60 = 1960.
  EXPECT_EQ(track_curve_newest_fix_ms(2), 1960);
  // Releasing is held off as well while the pick is active, so the device under the cursor can't
  // vanish.
  track_curve_release(2);
  EXPECT_EQ(track_curve_device_count(), 1);

  // An interval out of reason steps by 12 ms: nothing lies within 6 ms of 1312, so the
  // target itself is taken.
  track_curve_pick_step(kRingFrames, 1);
  EXPECT_EQ(track_curve_pick_state().time, 1312);
  // Four steps of 12 ms from 1312 give 1360.
  track_curve_pick_step(kRingFrames, 4);  // 1360 lies on the target
  EXPECT_EQ(track_curve_pick_state().time, 1360);
  track_curve_pick_step(kRingFrames, -1000);
  EXPECT_EQ(track_curve_pick_state().time, 1000);  // clamped to the oldest frame

  track_curve_pick_state().playing = true;
  track_curve_pick_play(5000);
  EXPECT_EQ(track_curve_pick_state().time, 1960);  // capped at 1000 ms, then the newest frame
  EXPECT_FALSE(track_curve_pick_state().playing);
  // The pick may be set before the oldest frame. Playing then adds the capped 1000 ms to 500, and
  // since 1500 is short of 1960 it goes on playing.
  track_curve_pick_set(2, 500);
  track_curve_pick_state().playing = true;
  track_curve_pick_play(5000);
  EXPECT_EQ(track_curve_pick_state().time, 1500);
  EXPECT_TRUE(track_curve_pick_state().playing);
  track_curve_pick_to_start();
  EXPECT_EQ(track_curve_pick_state().time, 1000);
  EXPECT_FALSE(track_curve_pick_state().playing);
}

TEST_F(track_curves_test, to_the_end_moves_to_the_newest_frame_once_and_then_back_to_live) {
  for (int64_t t = 1000; t <= 2000; t += 100) frame(3, t);
  track_curve_pick_set(3, 1200);
  track_curve_pick_set_playing(true);
  track_curve_pick_to_end();
  EXPECT_TRUE(track_curve_pick_state().active);
  EXPECT_EQ(track_curve_pick_state().time, 2000);
  EXPECT_FALSE(track_curve_pick_state().playing);
  track_curve_pick_to_end();  // pressed again at the end: live
  EXPECT_FALSE(track_curve_pick_state().active);

  // Play clears the mark, so the end is reached again before the player ends.
  track_curve_pick_set(3, 1500);
  track_curve_pick_to_end();
  track_curve_pick_step(kRingUsFixes, -1);  // no fixes in ring 1: the pick stays
  // Playing is only switched on and off and no time is played, so the pick still stands at 2000
  // for the next press.
  track_curve_pick_set_playing(true);
  track_curve_pick_set_playing(false);
  track_curve_pick_to_end();  // already at the newest frame: ends
  EXPECT_FALSE(track_curve_pick_state().active);

  track_curve_pick_set(9, 100);  // a device without frames: nothing to move to
  track_curve_pick_to_end();
  EXPECT_FALSE(track_curve_pick_state().active);
}

TEST_F(track_curves_test, the_frame_at_the_pick_prefers_the_newer_of_real_and_restored) {
  frame(2, 1000);
  frame(2, 1012);
  // All frames must go in before the first pick is set, since a pick stops recording.
  track_curve_record_filled_frame(2, 1018, 5, 5, 0, 0, 0);
  track_fix_record f;
  bool filled = false;
  struct row {
    int64_t pick;
    bool found, filled;
    int64_t time;
  };
  // Frames later than the pick don't count: at 1013 the restored 1018 is still ahead, so 1012 is
  // taken. At 1031 the newest is 13 ms old, which is too old to show.
  const row rows[] = {{1013, true, false, 1012}, {1020, true, true, 1018}, {1031, false, false, 0},
                      {999, false, false, 0}};
  for (const row& r : rows) {
    track_curve_pick_set(2, r.pick);
    f = {};
    EXPECT_EQ(track_curve_frame_at_pick(2, f, filled), r.found) << r.pick;
    // The flag keeps its value between rows, so false in the third row, after true in the second,
    // proves that the reader resets it when nothing is found.
    EXPECT_EQ(filled, r.filled) << r.pick;
    if (r.found) EXPECT_EQ(f.time, r.time) << r.pick;
  }
}

TEST_F(track_curves_test, curve_readers_give_the_empty_answers) {
  frame(2, 1000);
  struct row {
    int32_t address, channel;
    const char* text;
  };
  // The text tells why there is no state: the channel isn't a fix curve, the device has frames but
  // no fix, or the device is unknown.
  const row rows[] = {{2, 4, "not a fix curve"}, {2, 9, "not a fix curve"}, {2, 1, "no fix known yet"},
                      {2, 7, "no fix known yet"}, {8, 1, "no rovik"}};
  for (const row& r : rows) {
    std::string text;
    EXPECT_FALSE(track_curve_state_at(r.address, r.channel, 1000, text));
    EXPECT_EQ(text, r.text) << r.address << "/" << r.channel;
  }
  double x[4], y[4], t[4];
  // Starting at 5 shows that the reader itself writes the empty answers, a count of 0 and an index
  // of -1.
  int32_t count = 5, index = 5;
  double vx = 1, vy = 1;
  int64_t newest = 1;
  EXPECT_FALSE(track_curve_polyline(2, 0, 1000, x, y, t, count, vx, vy, newest, index));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(track_curve_curve_count(2, 0), 0);
  EXPECT_EQ(track_curve_channel_name(6), "RT player 1");
  EXPECT_EQ(track_curve_channel_name(9), "?");
}

}  // namespace
}  // namespace vz
