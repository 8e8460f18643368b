/*
 * Feeds timed positions to the realtime player and checks the points it puts out against values
 * worked out by hand or by a separate fit. A sample goes into the stream of its key, first passes
 * through unchanged, and later feeds a quadratic fit whose values are blended on a 10 ms grid and
 * emitted with a delay. Other tests cover repeats, angles, jumps, resets, the two other drawing
 * laws and the hand-over of new points to a track or device item. The control state and the three
 * program players are shared, so tests put them back or clear them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/settings/global_params.h"
#include "base/util/random.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "live/live_service.h"
#include "live/realtime/realtime_player.h"

namespace vz {
namespace {

using item = trealtime_player_log_item;

// Starts each test from default control values with jitter off, since a random shift of repeated
// positions would spoil exact comparisons. The previous state is put back afterwards because
// rtp_control() is shared by the whole program.
class realtime_player_test : public ::testing::Test {
 protected:
  void SetUp() override {
    control = rtp_control();
    rtp_control() = rtp_control_state{};
    rtp_control().no_jitter = true;
    random_seed(7);
  }
  void TearDown() override { rtp_control() = control; }

  // Adds a sample that moves along x only, without an angle and with a reset distance of 0, and
  // demands that the player accepts it. Tests that need one of those call add_point themselves.
  static item add(trealtime_player& p, float x, int64_t time, int32_t key = 26) {
    bool ok = false;
    item r = p.add_point(key, x, 0, 0, 0, false, time, ok, 0, 0);
    EXPECT_TRUE(ok);
    return r;
  }

  rtp_control_state control;
};

// An independent least-squares oracle: the quadratic through the anchor (tau 0, value v0)
// fitted to the samples, evaluated at t seconds after the anchor.
double quadratic_at(const std::vector<std::pair<double, double>>& samples, double v0, double t) {
  // Sums for the normal equations of v - v0 = c1 * tau + c2 * tau^2. There is no constant term, so
  // the curve is forced through the anchor.
  double a2 = 0, a3 = 0, a4 = 0, s1 = 0, s2 = 0;
  for (auto [tau, v] : samples) {
    a2 += tau * tau;
    a3 += tau * tau * tau;
    a4 += tau * tau * tau * tau;
    s1 += (v - v0) * tau;
    s2 += (v - v0) * tau * tau;
  }
  // The two equations are solved by determinants. det is 0 unless at least two samples have
  // different times that are not the anchor's own, so callers must pass such a set.
  const double det = a2 * a4 - a3 * a3;
  const double c1 = (a4 * s1 - a3 * s2) / det;
  const double c2 = (a2 * s2 - a3 * s1) / det;
  return v0 + c1 * t + c2 * t * t;
}

// A rising zigzag: 0, 0.15, 0.3, 0.15, 0.3, 0.45 and so on. Neighbours differ, so none counts as a
// repeat, and no quadratic fits it exactly, so successive fits give different values.
float wobble(int i) { return float(i % 3) * 0.1f + float(i) * 0.05f; }
// One sample every 100 ms from 1000 on. The index starts at 0, so the sample called 3 in the notes
// below is i = 2 at 1200.
int64_t time_of(int i) { return 1000 + 100 * i; }

// Follows one stream through its three phases with F = 3 and B = 5: pass-through, waiting, then
// fitting and emitting.
TEST_F(realtime_player_test, first_samples_pass_through_then_the_grid_is_blended_and_emitted) {
  trealtime_player p(3, 5, 0, kRtpOutputCapacity);
  for (int i = 0; i < 3; ++i) {
    const item r = add(p, wobble(i), time_of(i));
    EXPECT_EQ(r.raw, 1);
    EXPECT_FLOAT_EQ(float(r.x), wobble(i));
  }
  trealtime_player_stream& s = p.get_stream(26);
  ASSERT_EQ(s.output().size(), 3u);
  // Samples 4 to 8: too few for F + B = 8 earlier positions; nothing new.
  for (int i = 3; i < 8; ++i) {
    add(p, wobble(i), time_of(i));
    EXPECT_EQ(s.new_point_count(), 0) << i;
  }
  EXPECT_EQ(s.output().size(), 3u);
  item slot;
  int32_t blends = 0;
  // No fit has run yet, so the grid has no slot to offer.
  EXPECT_FALSE(s.blend_slot(1210, slot, blends));

  // Sample 9: the first fit fills the grid from the anchor (sample 3) up to sample 8's
  // time; its reference (sample 3 itself) emits nothing yet.
  add(p, wobble(8), time_of(8));
  EXPECT_EQ(s.new_point_count(), 0);
  ASSERT_TRUE(s.blend_slot(1210, slot, blends));
  EXPECT_EQ(blends, 1);
  std::vector<std::pair<double, double>> fit1;
  // The fit uses the eight samples before the newest, i = 7 down to 0, at -0.2 to 0.5 s from the
  // anchor. The sample that triggers it is left out.
  for (int i = 7; i >= 0; --i) fit1.push_back({(time_of(i) - 1200) / 1000.0, double(wobble(i))});
  // Slot 1210 lies 10 ms after the anchor at 1200, hence 0.01 s.
  const double a = quadratic_at(fit1, double(wobble(2)), 0.01);
  EXPECT_NEAR(slot.x, a, 1e-5);
  // 1700 is the time of i = 7, the newest sample in the fit; the grid ends there and does not
  // reach ahead.
  EXPECT_TRUE(s.blend_slot(1700, slot, blends));
  EXPECT_FALSE(s.blend_slot(1710, slot, blends));

  // Sample 10: the second fit moves each slot 80 % of the way to its own value, and the
  // grid times below sample 4's time are emitted.
  add(p, wobble(9), time_of(9));
  std::vector<std::pair<double, double>> fit2;
  // The window moves on by one sample, to i = 8 down to 1, while the anchor stays at i = 2.
  for (int i = 8; i >= 1; --i) fit2.push_back({(time_of(i) - 1200) / 1000.0, double(wobble(i))});
  const double b = quadratic_at(fit2, double(wobble(2)), 0.01);
  ASSERT_GT(s.new_point_count(), 0);
  // Entries 0 to 2 are the samples passed through at the start, so the first computed point is
  // entry 3.
  const item& first_emitted = s.output()[3];
  EXPECT_EQ(first_emitted.time, 1210);
  EXPECT_EQ(first_emitted.raw, 0);
  EXPECT_EQ(first_emitted.count, 8);
  // The first fit set the slot to a; the second leaves 20 % of that and adds 80 % of b.
  EXPECT_NEAR(first_emitted.x, 0.2 * a + 0.8 * b, 1e-5);
  EXPECT_EQ(s.output().back().time, 1300);
}

// Sums F + B of 2 or 0 are too small for a fit, so all twelve samples come out raw instead of
// stopping after the third.
TEST_F(realtime_player_test, few_live_positions_always_pass_through) {
  struct counts {
    int32_t f, b;
  };
  for (counts c : {counts{1, 1}, counts{0, 2}, counts{2, 0}, counts{0, 0}}) {
    trealtime_player p(c.f, c.b, 50, kRtpOutputCapacity);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(add(p, wobble(i), time_of(i)).raw, 1) << c.f << "/" << c.b << " " << i;
    EXPECT_EQ(p.get_stream(26).output().size(), 12u);
  }
}

// Counts from a settings file can be anything: sums beyond any history neither overflow nor
// ask for a jump ring of that size.
TEST_F(realtime_player_test, absurd_counts_only_pass_samples_through) {
  trealtime_player p(INT32_MAX, INT32_MAX, 50, kRtpOutputCapacity);
  // Only the first three samples get through. After that each call returns the last point put out,
  // so the time stays at that of i = 2.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(add(p, wobble(i), time_of(i)).time, time_of(std::min(i, 2))) << i;
  EXPECT_EQ(p.get_stream(26).output().size(), 3u);  // too few samples for ever
}

// Three equal positions are sent in. Only x and y of the second may move, each by 0.00001 to
// 0.001; z is kept. The small extra margins allow for float rounding near 2 and 3.
TEST_F(realtime_player_test, repeated_positions_jitter_only_the_second_unless_switched_off) {
  for (bool no_jitter : {false, true}) {
    rtp_control().no_jitter = no_jitter;
    trealtime_player p(3, 5, 0, kRtpOutputCapacity);
    for (int i = 0; i < 3; ++i) {
      bool ok = false;
      p.add_point(5, 2.0f, 3.0f, 1.0f, 0, false, time_of(i), ok, 0, 0);
    }
    const auto& raw = p.get_stream(5).raw_samples();
    ASSERT_EQ(raw.size(), 3u);
    for (size_t i : {size_t(0), size_t(2)}) {
      EXPECT_EQ(raw[i].x, 2.0f);
      EXPECT_EQ(raw[i].y, 3.0f);
    }
    if (no_jitter) {
      EXPECT_EQ(raw[1].x, 2.0f);
      EXPECT_EQ(raw[1].y, 3.0f);
    } else {
      for (double moved : {raw[1].x - 2.0, raw[1].y - 3.0}) {
        EXPECT_GE(moved, 0.00001 - 1e-7);
        EXPECT_LE(moved, 0.001 + 1e-6);
      }
    }
    EXPECT_EQ(raw[1].z, 1.0f);
  }
}

// Whole turns are added or taken away until the angle is within 180 degrees of the one before, so
// the curve has no leap at the wrap: -179 after 179 is stored as 181, and 0 after 720 gains two
// turns.
TEST_F(realtime_player_test, angles_are_unwrapped_against_the_previous_sample) {
  struct row {
    float previous, angle, stored;
  };
  const row rows[] = {{179, -179, 181}, {-179, 179, -181}, {10, 350, -10}, {720, 0, 720}, {0, 90, 90}};
  for (const row& r : rows) {
    trealtime_player p(3, 5, 0, kRtpOutputCapacity);
    bool ok = false;
    p.add_point(1, 0, 0, 0, r.previous, true, 1000, ok, 0, 0);
    p.add_point(1, 1, 0, 0, r.angle, true, 1100, ok, 0, 0);
    EXPECT_FLOAT_EQ(p.get_stream(1).raw_samples().back().angle, r.stored) << r.previous << " " << r.angle;
  }
}

// Angles no turn-by-turn loop can bring near the previous one must not hang the GUI thread.
TEST_F(realtime_player_test, absurd_angles_are_stored_without_hanging) {
  // At 1e30 a float is too coarse for 360 to change it, so repeated subtraction would never end.
  for (float angle : {1e30f, -1e30f, INFINITY, NAN}) {
    trealtime_player p(3, 5, 0, kRtpOutputCapacity);
    bool ok = false;
    p.add_point(1, 0, 0, 0, 10, true, 1000, ok, 0, 0);
    p.add_point(1, 1, 0, 0, angle, true, 1100, ok, 0, 0);
    const float stored = p.get_stream(1).raw_samples().back().angle;
    // A finite angle must still land within half a turn of 10. For infinity and NaN it is enough
    // that the call returns.
    if (std::isfinite(angle)) {
      EXPECT_LE(std::fabs(stored - 10.0f), 180.0f) << angle;
    }
  }
}

TEST_F(realtime_player_test, an_emission_bound_beyond_ten_seconds_empties_both_lists) {
  // Samples 4 on lie 19 s (or 89 s) after the anchor, sample 3: the first fit whose
  // reference is among them empties both lists, and the next sample starts a new track.
  for (int64_t late : {int64_t(20000), int64_t(90000)}) {
    trealtime_player p(3, 5, 0, kRtpOutputCapacity);
    for (int i = 0; i < 3; ++i) add(p, wobble(i), time_of(i));
    // The loop runs to i = 9 because the tenth sample brings the second fit, the first one whose
    // reference lies beyond the gap.
    for (int i = 3; i < 10; ++i) add(p, wobble(i), late + 100 * i);
    trealtime_player_stream& s = p.get_stream(26);
    EXPECT_TRUE(s.output().empty()) << late;
    EXPECT_TRUE(s.raw_samples().empty()) << late;
    // With both lists empty this sample counts as the first of a track and passes through raw.
    EXPECT_EQ(add(p, 1.0f, late + 2000).raw, 1);
    EXPECT_EQ(s.output().size(), 1u);
  }
}

// The steps of 0.1 stay under the reset distance of 2, while the leap from 0.2 to 10 exceeds it.
// The old samples and points are dropped and the far sample becomes the first of a new track.
TEST_F(realtime_player_test, a_far_sample_with_a_reset_distance_restarts_the_track) {
  trealtime_player p(3, 5, 0, kRtpOutputCapacity);
  bool ok = false;
  for (int i = 0; i < 3; ++i) p.add_point(26, float(i) * 0.1f, 0, 0, 0, false, time_of(i), ok, 0, 2.0f);
  p.add_point(26, 10.0f, 0, 0, 0, false, time_of(3), ok, 0, 2.0f);
  trealtime_player_stream& s = p.get_stream(26);
  ASSERT_EQ(s.raw_samples().size(), 1u);
  EXPECT_EQ(s.raw_samples()[0].x, 10.0f);
  ASSERT_EQ(s.output().size(), 1u);
  EXPECT_EQ(s.output()[0].raw, 1);
}

// The same leap from 0.09 to 30 is sent with a threshold and with 0, which switches the test off.
// The steps of 0.01 before it must not raise the flag in either case.
TEST_F(realtime_player_test, a_jump_is_flagged_only_with_a_threshold) {
  for (int32_t j : {50, 0}) {
    trealtime_player p(3, 5, j, kRtpOutputCapacity);
    item r;
    for (int i = 0; i < 10; ++i) r = add(p, float(i) * 0.01f, time_of(i));
    EXPECT_EQ(r.flags & kRtpJumpFlag, 0) << j;
    r = add(p, 30.0f, time_of(10));
    EXPECT_EQ((r.flags & kRtpJumpFlag) != 0, j != 0) << j;
  }
}

// The source bit is part of the key, so one address can own two separate streams, and resetting
// one leaves the other alone. A cleared player builds a stream anew when the next sample arrives.
TEST_F(realtime_player_test, streams_are_kept_per_whole_key_and_cleared) {
  trealtime_player p(3, 5, 0, kRtpOutputCapacity);
  add(p, 1, 1000, 26);
  add(p, 1, 1000, 26 | kRtpSecondSource);
  EXPECT_EQ(p.stream_count(), 2u);
  EXPECT_EQ(p.find_stream(27), nullptr);
  p.reset_stream(26);
  EXPECT_TRUE(p.get_stream(26).output().empty());
  EXPECT_EQ(p.get_stream(26 | kRtpSecondSource).output().size(), 1u);
  p.clear();
  EXPECT_EQ(p.stream_count(), 0u);
  add(p, 1, 2000, 26);
  EXPECT_EQ(p.get_stream(26).output().size(), 1u);
}

TEST_F(realtime_player_test, the_spline_law_draws_the_segment_between_the_middle_samples) {
  trealtime_player p(3, 5, 0, kRtpOutputCapacity);
  bool ok = false;
  item r;
  // Five samples are not enough for this law: each call hands back its own sample and the output
  // list stays empty. The sixth brings the first segment.
  for (int i = 0; i < 5; ++i) r = p.add_point_by_mode(3, float(i), 0, 0, time_of(i), kRtpModeSpline, 0, ok);
  EXPECT_EQ(r.time, time_of(4));  // too few: the sample itself
  EXPECT_TRUE(p.get_stream(3).output().empty());
  r = p.add_point_by_mode(3, 5.0f, 0, 0, time_of(5), kRtpModeSpline, 0, ok);
  const auto& out = p.get_stream(3).output();
  // Q2 is sample 2 and Q3 sample 3: ten steps, each stamped with the time of the next.
  ASSERT_EQ(out.size(), 10u);
  // The position belongs to the start of a step and the time to its end: the first point has x =
  // 2.0 but is stamped 1210, and entry 5 has x = 2 + 5 / 10.
  EXPECT_EQ(out.front().time, time_of(2) + 10);
  EXPECT_EQ(out.front().flags & kRtpSplineSegmentStart, kRtpSplineSegmentStart);
  EXPECT_NEAR(out.front().x, 2.0, 1e-9);  // a straight line stays on itself
  EXPECT_NEAR(out[5].x, 2.5, 1e-9);
  EXPECT_EQ(out.back().time, time_of(3));
  // The call returns the last point of the segment, not the sample just added.
  EXPECT_EQ(r.time, out.back().time);
}

// Eight equal positions must come out equal: smoothing may not drift or overshoot when nothing
// moves.
TEST_F(realtime_player_test, the_smoothed_law_holds_a_standing_device_still) {
  trealtime_player p(3, 5, 0, kRtpOutputCapacity);
  bool ok = false;
  for (int i = 0; i < 8; ++i) p.add_point_by_mode(4, 1.5f, 2.5f, 0, time_of(i), kRtpModeSmoothed, 0, ok);
  const auto& out = p.get_stream(4).output();
  ASSERT_GT(out.size(), 1u);
  EXPECT_EQ(out.front().raw, 1);
  for (const item& q : out) {
    EXPECT_NEAR(q.x, 1.5, 1e-9);
    EXPECT_NEAR(q.y, 2.5, 1e-9);
  }
  EXPECT_FALSE(p.get_stream(4).live());
}

// Takes the place of the real track and writes down what a flush hands over: dots with path,
// address and time, the times of moves, and the logged address and second. The other calls are
// accepted and ignored.
class fake_target : public rtp_track_target {
 public:
  bool device_item(int32_t) override { return true; }
  void adjust_dots(int32_t) override {}
  bool add_track_dot(int32_t path, int32_t address, const item& q, int32_t, float, int64_t) override {
    dots.push_back({path, address, q.time});
    return true;
  }
  void record_dot(int32_t, int64_t) override {}
  void restart_dot_search(int32_t) override {}
  void move_dot(int32_t, int64_t time, double, double, double, bool) override { moved.push_back(time); }
  void log_point(double, uint8_t address, int32_t second, double, double, double) override {
    logged.push_back({address, second});
  }
  struct dot {
    int32_t path, address;
    int64_t time;
  };
  std::vector<dot> dots;
  std::vector<int64_t> moved;
  std::vector<std::pair<int, int>> logged;
};

// Each new point is handed over once, to the drawing and the log together. The settings are
// program-wide, so they are copied first and put back at the end.
TEST_F(realtime_player_test, a_flush_draws_or_logs_the_new_points_once) {
  global_params& g = gparams();
  const global_params saved = g;
  trealtime_player p(3, 5, 0, kRtpOutputCapacity);
  const int32_t key = 26 | kRtpSecondSource;
  add(p, 1, 1000, key);
  fake_target t;
  g.csv_log_realtime_player = false;
  p.flush_to_track(t, key, 0xFF, true, 2, 0);
  EXPECT_EQ(p.get_stream(key).new_point_count(), 1);  // skipped and not logging: still pending
  g.csv_log_realtime_player = true;
  g.realtime_player2 = false;
  p.flush_to_track(t, key, 0xFF, false, 2, 1);
  ASSERT_EQ(t.dots.size(), 1u);
  EXPECT_EQ(t.dots[0].path, 2);
  // The dot carries the plain address 26, without the source bit that is part of the stream's key.
  EXPECT_EQ(t.dots[0].address, 26);
  ASSERT_EQ(t.logged.size(), 1u);
  EXPECT_EQ(t.logged[0], std::make_pair(26, 1));
  // The previous flush used up the pending point, so this one must add nothing.
  p.flush_to_track(t, key, 0xFF, false, 2, 0);
  EXPECT_EQ(t.dots.size(), 1u);
  add(p, 2, 1100, key);
  g.realtime_player2 = true;
  p.flush_to_device_item(t, key, false);
  // Only the new point at 1100 moves the device item, and it is logged too, which makes two log
  // entries with the earlier one.
  EXPECT_EQ(t.moved, std::vector<int64_t>{1100});
  EXPECT_EQ(t.logged.size(), 2u);
  g = saved;
}

}  // namespace
}  // namespace vz

// A device record that becomes inactive takes its track out of all three program players.
namespace vz {
namespace {

// Key 24 gets the same sample as key 23 in each player and must keep it, which shows that only the
// streams of the inactive device are reset.
TEST_F(realtime_player_test, an_inactive_device_resets_its_streams_in_every_player) {
  live_service service;
  device_links().live = &service;
  for (trealtime_player* p : {&rtp_player_1(), &rtp_player_imu(), &rtp_player_2()}) {
    add(*p, 1.0f, 1000, 23);
    add(*p, 1.0f, 1000, 24);
  }
  trobot_vodudoduz_parameters record(23);
  record.radio_address = 23;
  // The record is made active first, so that the next call is a real change to inactive.
  record.set_active(true);
  record.set_active(false);
  for (trealtime_player* p : {&rtp_player_1(), &rtp_player_imu(), &rtp_player_2()}) {
    EXPECT_TRUE(p->get_stream(23).output().empty());
    EXPECT_EQ(p->get_stream(24).output().size(), 1u);
    // These players outlive the test, so their streams are removed here.
    p->clear();
  }
  // The links hold a pointer to the local service and must let go of it before it is destroyed.
  reset_device_links();
}

}  // namespace
}  // namespace vz
