// The status bar's stream figures from the live data's statistics: the fix-rate summary of
// the shown mobile beacon with its first channel's rate, no stream rate while no mobile
// beacon is heard, and no modem clock before a time sync.
#include "live/links/live_data_view_on_stream_stats.h"

#include <gtest/gtest.h>

#include "live/stream/fix_rate.h"
#include "live/stream/live_clock.h"
#include "live/stream/time_sync.h"

using namespace vz;

TEST(live_data_view_on_stream_stats, the_fix_rate_summary_is_the_shown_mobile_beacons) {
  fix_rates().clear();
  live_data_view_on_stream_stats figures;
  fix_rate_summary s = figures.fix_rates();
  EXPECT_EQ(s.text, "Rovik rate: no data");
  EXPECT_FALSE(s.has_result);

  // Ten own fixes 100 ms apart, the last just now: 10 Hz on the first channel.
  const int64_t now = live_tick_ms();
  for (int i = 0; i < 10; ++i) fix_rates().fix_rate_add(0, 22, 5000 + i * 100, now - (9 - i) * 100);
  s = figures.fix_rates();
  EXPECT_TRUE(s.has_result);
  EXPECT_NEAR(s.rate_hz, 10.0, 0.5);
  EXPECT_EQ(s.text.rfind("Rovik 22: ultrasound ", 0), 0u) << s.text;
  fix_rates().clear();
}

TEST(live_data_view_on_stream_stats, nothing_measured_gives_no_rate_and_no_modem_clock) {
  time_sync().reset();
  live_data_view_on_stream_stats figures;
  EXPECT_EQ(figures.rovik_stream_rate_hz(), 0.0) << "no mobile beacon heard";
  EXPECT_FALSE(figures.modem_clock_now_ms().has_value());
  EXPECT_EQ(figures.stream_timing_text(), "");
}
