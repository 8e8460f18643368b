// The modem clock's offset: windows that rotate and restart, the frame-interval median
// and the offset text.
#include <gtest/gtest.h>

#include "live/live_fixture.h"

using namespace vz;
using namespace livetest;

namespace {
class time_sync_test : public live_test {};
}  // namespace

TEST_F(time_sync_test, offset_texts) {
  struct row {
    double ms;
    const char* text;
  } rows[] = {{12345, "+12.3 s"}, {-250, "-250 ms"}, {0, "+0 ms"},
              {9999, "+9999 ms"}, {10000, "+10.0 s"}, {-10400, "-10.4 s"}};
  for (const row& r : rows) EXPECT_EQ(offset_text(r.ms), r.text) << r.ms;
}

TEST_F(time_sync_test, the_offset_is_the_largest_difference_of_the_window) {
  modem_time_sync s;
  EXPECT_EQ(s.time_offset_text(), "");
  const int64_t pc = pc_clock_ms();
  s.time_sync_sample(pc + 12345, pc);
  s.time_sync_sample(pc + 100 + 12000, pc + 100);  // delayed more: smaller difference
  EXPECT_TRUE(s.time_sync_valid());
  EXPECT_DOUBLE_EQ(s.time_sync_offset_ms(), 12345);
  EXPECT_EQ(s.time_offset_text(), "+12.3 s");
  advance_ms(4999);
  EXPECT_TRUE(s.time_sync_valid());
  advance_ms(2);
  EXPECT_FALSE(s.time_sync_valid());  // valid for 5 s after the last sample
}

TEST_F(time_sync_test, windows_rotate_after_one_length_and_restart_after_four) {
  // us_time_sync_window_s 10: a window of 5000 ms.
  modem_time_sync s;
  int64_t pc = 1'000'000;
  s.time_sync_sample(pc + 900, pc);
  pc += 6000;
  s.time_sync_sample(pc + 100, pc);  // rotated: the previous window's 900 still counts
  EXPECT_DOUBLE_EQ(s.time_sync_offset_ms(), 900);
  pc += 6000;
  s.time_sync_sample(pc + 50, pc);  // rotated again: the previous window is the 100 one
  EXPECT_DOUBLE_EQ(s.time_sync_offset_ms(), 100);
  pc += 21000;
  s.time_sync_sample(pc + 20, pc);  // restarted: no previous window
  EXPECT_DOUBLE_EQ(s.time_sync_offset_ms(), 20);
}

TEST_F(time_sync_test, a_window_setting_of_zero_means_half_a_second) {
  gparams().us_time_sync_window_s = 0;
  modem_time_sync s;
  int64_t pc = 1'000'000;
  s.time_sync_sample(pc + 900, pc);
  pc += 600;
  s.time_sync_sample(pc + 100, pc);
  EXPECT_DOUBLE_EQ(s.time_sync_offset_ms(), 900);  // rotated, the previous one is larger
  pc += 2100;
  s.time_sync_sample(pc + 30, pc);
  EXPECT_DOUBLE_EQ(s.time_sync_offset_ms(), 30);  // more than 4 windows: restarted
}

TEST_F(time_sync_test, frame_intervals_outside_a_third_to_three_times_the_median_are_not_taken) {
  modem_time_sync s;
  int64_t a = 5'000'000;
  for (int i = 0; i < 5; ++i, a += 50) s.time_sync_sample(a, a);
  EXPECT_DOUBLE_EQ(s.frame_median_ms(), 50);
  EXPECT_EQ(s.frame_interval_count(), 4);
  s.time_sync_sample(a + 1000, a + 1000);  // a gap, not a frame
  s.time_sync_sample(a + 1005, a + 1005);  // too short
  s.time_sync_sample(a + 1005, a + 1005);  // not later: no interval
  EXPECT_EQ(s.frame_interval_count(), 4);
}

TEST_F(time_sync_test, real_time_stamps_are_unix_milliseconds_of_the_local_clock) {
  modem_time_sync s;
  const int64_t ms = 1'700'000'000'123;
  EXPECT_DOUBLE_EQ(s.record_time(ms, true), 25569.0 + 1'700'000'000 / 86400.0 + 123 / 86400000.0);
  EXPECT_TRUE(s.stamp_delay_valid());
  EXPECT_DOUBLE_EQ(s.record_time(0, false), stepped_clock::days());
}

// Stamps come from the stream: any 64-bit value, however far from the PC clock, must give
// a number, never an overflow (found by the fuzzer).
TEST_F(time_sync_test, stamps_at_the_ends_of_the_range_give_numbers) {
  modem_time_sync s;
  const int64_t pc = pc_clock_ms();
  s.time_sync_sample(INT64_MIN + 5, pc);
  s.time_sync_sample(INT64_MAX, pc + 10);
  s.fusion_sync_sample(INT64_MIN, pc);
  EXPECT_GT(s.time_sync_offset_ms(), 9e18);
  EXPECT_EQ(s.fusion_clock_at(pc), 0);  // an offset no clock has gives no time
  advance_ms(100);
  int64_t now = 0;
  EXPECT_FALSE(s.modem_clock_now_ms(now));  // the modem's clock would not fit
}
