// The frame statistics of a USB unit's fused stream: frames lost by the stamp gaps on a
// fixed and a measured grid, frames lost in the air by the frame counter, the measured
// period, the per-second roll and the status text.
#include <gtest/gtest.h>

#include "live/log/log_lines.h"
#include "live/stream/gap_fill.h"
#include "live/stream/stream_supervisors.h"
#include "live/live_fixture.h"

using namespace vz;

namespace {

// Feeds made-up frames to the gap filler and the stamp guard and checks their counts, verdicts and
// texts. For the filler, each frame updates the current second of its channel, kept per owner and
// address; a tick after a full second moves those counts into the totals, which the log line
// reads. The guard is tested separately, frame by frame, on one object that carries its clock
// offset from one call to the next.
processed_imu frame(uint8_t address, int64_t stamp, int counter = -1, bool valid = true) {
  processed_imu r{};
  r.address = address;
  r.timestamp_ms = uint64_t(stamp);
  r.realtime_stamp = 1;
  r.fusion_flags = valid ? 0 : 1;
  // Without a counter the field stays 0, so such frames look like a counter that never moves.
  if (counter >= 0) r.frame_counter = uint8_t(counter);
  return r;
}

class gap_fill_test : public livetest::live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    g.reset();
  }
  // Two frames `gap` ms apart on a fresh channel; the lost frames they count.
  int32_t lost_for(int64_t gap) {
    // The reset makes every case start from a channel with no previous stamp and no measured
    // period; without it the counts would add up from case to case.
    g.reset();
    g.note_frame(owner, "ttyACM1", frame(5, 1000), livetest::stepped_clock::days());
    g.note_frame(owner, "ttyACM1", frame(5, 1000 + gap), livetest::stepped_clock::days());
    return g.states().at(0).second.lost;
  }
  gap_fill g;
  // Points at g and not at a processor, so it can serve as an identity but must not be
  // dereferenced.
  const tstream_process_class* owner = reinterpret_cast<const tstream_process_class*>(&g);
};

TEST_F(gap_fill_test, stamp_gaps_count_lost_frames_on_a_fixed_grid) {
  gparams().stream_fill_grid_src = 0;
  gparams().stream_fill_grid_ms = 12;
  // The gap is rounded to whole 12 ms steps, halves down, and one step is the normal distance: 18
  // ms is 1.5 steps, taken as 1, none lost; 19 ms is taken as 2, one lost.
  const std::pair<int64_t, int32_t> cases[] = {{12, 0}, {18, 0}, {19, 1}, {30, 1}, {36, 2}};
  for (auto [gap, lost] : cases) EXPECT_EQ(lost_for(gap), lost) << gap << " ms";
}

TEST_F(gap_fill_test, stamp_gaps_count_lost_frames_on_a_measured_grid) {
  gparams().stream_fill_grid_src = 1;
  // A fresh channel has measured nothing yet, so its period starts from this value.
  gparams().stream_fill_grid_ms = 10;
  // Halves go to the even number.
  const std::pair<int64_t, int32_t> rounded[] = {{14, 0}, {24, 1}, {25, 1}, {26, 2}, {35, 3}};
  // 25 ms is 2.5 periods, taken as 2, one lost; 35 ms is 3.5, taken as 4, three lost.
  for (auto [gap, lost] : rounded) EXPECT_EQ(lost_for(gap), lost) << gap << " ms";
  gparams().stream_fill_lost_rule = 0;
  // Under rule 0 the 2.9 periods count as 2, one lost, where rounding would give 3 and two lost.
  EXPECT_EQ(lost_for(29), 1);
}

TEST_F(gap_fill_test, stamps_at_the_ends_of_64_bits_count_the_most_lost_frames_without_wrapping) {
  for (int source : {0, 1}) {
    gparams().stream_fill_grid_src = source;
    g.reset();
    // The distance between these two stamps does not fit a signed 64-bit number, so a plain
    // subtraction would overflow; both figures must stop at the 32-bit maximum.
    g.note_frame(owner, "", frame(5, INT64_MIN + 5), 0);
    g.note_frame(owner, "", frame(5, INT64_MAX - 5), 0);
    EXPECT_EQ(g.states()[0].second.lost, INT32_MAX) << source;
    EXPECT_EQ(g.states()[0].second.gapmax, INT32_MAX);
  }
}

TEST_F(gap_fill_test, a_frame_counter_jump_adds_the_missed_frames_to_air) {
  gparams().stream_fill_seq_src = 1;  // the angm byte, modulus 256
  struct jump {
    int from, to, air;
  };
  // The step is taken modulo 256: 255 to 1 is a step of 2, so one frame was missed. 13 to 10 would
  // be a step of 253, but it is treated as going back and adds nothing.
  for (const jump j : {jump{10, 13, 2}, jump{13, 10, 0}, jump{255, 1, 1}, jump{10, 11, 0}}) {
    g.reset();
    g.note_frame(owner, "", frame(5, 1000, j.from), 0);
    // The stamps are 12 ms apart in every case, so the differences in air come from the counter
    // alone.
    g.note_frame(owner, "", frame(5, 1012, j.to), 0);
    EXPECT_EQ(g.states()[0].second.air, j.air) << j.from << " -> " << j.to;
  }
  // A counter that never changes was never seen counting: no air.
  g.reset();
  for (int i = 0; i < 4; ++i) g.note_frame(owner, "", frame(5, 1000 + 12 * i, 7), 0);
  EXPECT_EQ(g.states()[0].second.air, 0);
}

TEST_F(gap_fill_test, frames_are_counted_and_the_measured_period_follows_the_stream) {
  const double now = livetest::stepped_clock::days();
  // The first frame has nothing before it to measure a gap from, so it counts as real and never as
  // a loss.
  g.note_frame(owner, "ttyACM1", frame(5, 1000), now);
  ASSERT_EQ(g.states().size(), 1u);
  EXPECT_EQ(g.states()[0].second.real, 1);
  EXPECT_EQ(g.states()[0].second.lost, 0);
  for (int i = 1; i <= 50; ++i) g.note_frame(owner, "ttyACM1", frame(5, 1000 + 10 * i), now);
  int32_t samples = 0;
  const double period = g.grid_period(0, samples);  // key 0: the last key seen
  // The starting period of 12 ms weighs as much as 255 samples, so fifty gaps of 10 ms pull it
  // down without reaching 10.
  EXPECT_LT(period, 12.0);
  EXPECT_GT(period, 10.0);
  EXPECT_EQ(samples, 255 + 50);
  // A gap of more than three periods leaves the period as it was.
  g.note_frame(owner, "ttyACM1", frame(5, 1500 + 200), now);
  int32_t after = 0;
  EXPECT_EQ(g.grid_period(5, after), period);
  EXPECT_EQ(after, samples);
  // The long gap is kept out of the period but still counts as loss and as the largest gap.
  EXPECT_GT(g.states()[0].second.lost, 0);
  EXPECT_EQ(g.states()[0].second.gapmax, 1700 - 1500);
}

TEST_F(gap_fill_test, stamps_going_back_or_without_real_time_restart_the_tracking_and_still_count) {
  const double now = livetest::stepped_clock::days();
  g.note_frame(owner, "", frame(5, 1000), now);
  g.note_frame(owner, "", frame(5, 900), now);  // back: no loss, tracking restarts
  processed_imu no_rt = frame(5, 2000);
  // Taken as a normal stamp, 2000 after 900 would be a gap of 1100 ms and many lost frames.
  no_rt.realtime_stamp = 0;
  g.note_frame(owner, "", no_rt, now);
  const tfill_state& s = g.states()[0];
  EXPECT_EQ(s.second.real, 3);
  EXPECT_EQ(s.second.lost, 0);
  // With the tracking invalid, the next frame starts afresh instead of being compared with an old
  // stamp; -1 cannot be mistaken for a counter byte.
  EXPECT_FALSE(s.valid);
  EXPECT_EQ(s.last_counter, -1);
}

TEST_F(gap_fill_test, counters_roll_once_a_second_into_the_totals_of_all_channels) {
  g.note_frame(owner, "", frame(5, 1000), livetest::stepped_clock::days());
  g.note_frame(owner, "", frame(6, 1000), livetest::stepped_clock::days());
  g.note_frame(owner, "", frame(6, 1036), livetest::stepped_clock::days());
  advance_ms(999);
  // One millisecond short of a second, the three frames are still in the running counts and the
  // totals must read 0.
  g.tick(owner, livetest::stepped_clock::days());
  EXPECT_EQ(g.last_second_totals().real, 0);
  advance_ms(1);
  g.tick(owner, livetest::stepped_clock::days());
  EXPECT_EQ(g.last_second_totals().real, 3);
  // Channels stand in the order they were first seen, so index 1 is address 6 with its two frames;
  // the roll also clears its running counts.
  EXPECT_EQ(g.states()[1].totals.real, 2);
  EXPECT_EQ(g.states()[1].second.real, 0);
  // The processor's removal drops its channels and their share of the totals.
  g.drop_processor(owner);
  EXPECT_TRUE(g.states().empty());
  EXPECT_EQ(g.last_second_totals().real, 0);
}

TEST_F(gap_fill_test, the_status_text_shows_the_settings_the_guard_and_each_channel) {
  const std::string empty = g.status_text(0);
  // The length 22 must match the literal, or the comparison fails whatever the text says.
  EXPECT_EQ(empty.substr(0, 22), "fill=0 mode=0(hold+cub");
  EXPECT_NE(empty.find("\r\n  stampguard=off (stream_stamp_guard_ms=0"), std::string::npos);
  EXPECT_TRUE(empty.ends_with("\r\n  (no stream frames seen yet)"));
  const double now = livetest::stepped_clock::days();
  // A frame restored by the RHU creates the channel but is not counted as real, so the text below
  // shows real=0 and the starting period with its 255 frames.
  g.note_rhu_frame(owner, "ttyACM1", 7, now);
  const std::string t = g.status_text(now);
  EXPECT_NE(t.find("\r\n  port ttyACM1 addr 7: period=12.00ms (255 frames, grid in force 12.00ms): last second: "
                   "real=0 filled=0 (prov=0 herm=0 reshaped=0 endshaped=0) lost=0 air=0 late=0 unfilled=0 gapmax=0ms "
                   "cover=n/a; base=0 frames live; total: "),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("rhu_restored=1 (DEFERRING to RHU)\r\n  rhu_restored total (all keys)=1"), std::string::npos);
  // The deferring mark lapses with time since the last RHU frame; by 2001 ms it must be gone.
  advance_ms(2001);
  EXPECT_EQ(g.status_text(livetest::stepped_clock::days()).find("DEFERRING"), std::string::npos);
}

TEST(stamp_guard_test, a_clock_step_beyond_the_guard_is_replaced_in_the_following_stamps) {
  stamp_guard guard;
  stamp_guard_settings s;
  s.grid_ms = 12;
  s.guard_ms = 50;
  struct step {
    int counter;
    int64_t stamp, expect_stamp;
    int32_t verdict;
  };
  // The fourth stamp is 200 ms past the predicted 1036, beyond the 50 ms guard, so 200 becomes the
  // offset taken off later stamps: 1261 gives 1061, and its 1 ms of jitter survives.
  const step steps[] = {
      {0, 1000, 1000, kGuardNotJudged},  // locks
      {1, 1012, 1012, kGuardKept},
      {2, 1024, 1024, kGuardKept},
      {3, 1236, 1036, kGuardReplaced},  // 200 ms after the predicted stamp
      {4, 1248, 1048, kGuardReplaced},
      {5, 1261, 1061, kGuardReplaced},  // 1 ms late: kept, still reduced by the step
  };
  int x = 0;
  for (const step& st : steps) {
    int64_t out = 0, expected = 0;
    EXPECT_EQ(guard.check(&x, 7, st.counter, 256, st.stamp, s, out, expected), st.verdict) << st.counter;
    EXPECT_EQ(out, st.expect_stamp) << st.counter;
  }
  // One clock step, though three stamps were replaced: the frames after the step are judged with
  // the offset already removed, so they do not count as new steps.
  EXPECT_EQ(guard.steps, 1);
  EXPECT_EQ(guard.last_step, 200);
  EXPECT_EQ(guard.replaced, 3);
  // Judged is 5 for six frames because the first one locks the guard and is not judged.
  EXPECT_NE(guard.text(s).find("stampguard=on guard=50ms gap_pct=2 relock=60000ms period_frames=256 judged=5 steps=1 "
                               "replaced=3 relocked=0 off=200ms"),
            std::string::npos)
      << guard.text(s);
  // A frame counter that did not advance relocks on the stamp as received.
  int64_t out = 0, expected = 0;
  EXPECT_EQ(guard.check(&x, 7, 5, 256, 5000, s, out, expected), kGuardRelocked);
  // Relocking also forgets the offset of 200; otherwise this would come out as 4800.
  EXPECT_EQ(out, 5000);
}

TEST(stamp_guard_test, with_the_guard_off_every_stamp_is_kept_as_received) {
  stamp_guard guard;
  // The default settings leave the guard at 0 ms, which turns it off, so even jumps of 300 ms pass
  // unchanged.
  stamp_guard_settings s;
  int x = 0;
  for (int i = 0; i < 3; ++i) {
    int64_t out = 0, expected = 0;
    EXPECT_EQ(guard.check(&x, 7, i, 256, 1000 + 300 * i, s, out, expected), kGuardNotJudged);
    EXPECT_EQ(out, 1000 + 300 * i);
  }
  EXPECT_EQ(guard.text(s), "stampguard=off (stream_stamp_guard_ms=0: the frame stamps are used as received)");
}

}  // namespace

// The fused-track line of the CSV log carries the program's fill totals of the last
// completed second.
TEST_F(gap_fill_test, the_log_lines_take_the_totals_of_the_last_second) {
  // The log line reads the program's shared gap filler, not the fixture's g, so the frames must go
  // there. It is reset first because its state outlives a single test.
  gap_fill& program = stream_gap_fill();
  program.reset();
  program.note_frame(owner, "", frame(5, 1000), livetest::stepped_clock::days());
  program.note_frame(owner, "", frame(5, 1036), livetest::stepped_clock::days());
  advance_ms(1000);
  // The totals change at a tick, so without this call the log line would still show the previous
  // second.
  program.tick(owner, livetest::stepped_clock::days());
  const tfill_counters totals = program.last_second_totals();
  ASSERT_EQ(totals.real, 2);
  EXPECT_EQ(current_log_line_context().fill_totals, (std::array<int32_t, 3>{totals.real, totals.filled, totals.lost}));
  // Takes the channels out of the shared object again, since their owner is an address inside this
  // fixture and ends with it.
  program.drop_processor(owner);
}
