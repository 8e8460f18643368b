// The automatic amplifier: its step at the bounds of the three minimum bands, and when it
// steps (every second fresh frame, outside the multichannel view, until it stops).
#include <gtest/gtest.h>

#include <optional>

#include "frames_fixture.h"

using namespace vz;
using frames_test::header_bytes;
using frames_test::record_of;

TEST(amplifier_step, bands_and_bounds) {
  struct step_case {
    int32_t a, m;
    std::optional<int32_t> next;
  } cases[] = {
      // Far too strong: down by one below 5, else halved; at 0 it stops.
      {3, -2000, 2},       {4, -1801, 3},   {5, -1801, 2},  {101, -4000, 50}, {0, -1801, std::nullopt},
      // The signal fits.
      {100, -1800, std::nullopt}, {100, -1300, std::nullopt},
      // Too weak: 30 % of a and 70 % of what would bring the minimum to −1300.
      {100, -650, 170},    {100, -1299, 100 + 1},  // no progress still raises by one
      {10, -1299, 11},     {100, 0, 170},           // no minimum at all: aims at 2a
      {0, -1299, 1},       {0, 0, 1},
      {3999, -100, 4000},  {4000, -1299, std::nullopt},  // capped, then stops at the top
  };
  for (const step_case& c : cases) EXPECT_EQ(amplifier_step(c.a, c.m), c.next) << c.a << " at " << c.m;
}

class auto_amplifier : public frames_test::frames_fixture {};

TEST_F(auto_amplifier, steps_on_every_second_fresh_frame_and_pins_where_it_stops) {
  frames.amplifier.value = 100;
  frames.amplifier.start();
  // Flat at 87: the minimum is 16 · 87 − 2048 = −656 (too weak).
  const std::vector<uint8_t> weak(300, 87);
  ultrasound_rcv_data stale = record_of(header_bytes{});
  stale.page5_flag = 0;

  ASSERT_TRUE(add(weak, record_of(header_bytes{})));
  EXPECT_TRUE(device.amplifier_writes.empty());  // the first fresh frame waits
  ASSERT_TRUE(add(weak, stale));
  EXPECT_TRUE(device.amplifier_writes.empty());  // a repeated measurement does not count
  ASSERT_TRUE(add(weak, record_of(header_bytes{})));
  ASSERT_EQ(device.amplifier_writes.size(), 1u);
  EXPECT_EQ(device.amplifier_writes[0], 169);  // round(30 + 0.7 · round(1300 / 656 · 100))
  EXPECT_EQ(frames.amplifier.value, 169);

  // A fitting signal stops it and pins the value.
  const std::vector<uint8_t> good(300, 45);  // 16 · 45 − 2048 = −1328
  ASSERT_TRUE(add(good, record_of(header_bytes{})));
  ASSERT_TRUE(add(good, record_of(header_bytes{})));
  EXPECT_FALSE(frames.amplifier.running());
  EXPECT_EQ(frames.amplifier.pinned(), 169);
  ASSERT_TRUE(add(weak, record_of(header_bytes{})));
  ASSERT_TRUE(add(weak, record_of(header_bytes{})));
  EXPECT_EQ(device.amplifier_writes.size(), 1u);
}

TEST_F(auto_amplifier, stays_still_where_it_may_not_run) {
  const std::vector<uint8_t> weak(300, 87);
  struct still_case {
    const char* name;
    bool started, device;
    int32_t window_mode;
  } cases[] = {
      {"not started", false, true, kFromBeacon},
      {"no device", true, false, kFromBeacon},
      {"multichannel view", true, true, kMultichannel},
  };
  for (const still_case& c : cases) {
    SCOPED_TRACE(c.name);
    tsignal_frames f;
    f.amplifier.value = 100;
    if (c.started) f.amplifier.start();
    device.present = c.device;
    f.settings.window_mode = c.window_mode;
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(f.add_signal_frame(weak.data(), weak.size(), record_of(header_bytes{}), false, false));
    EXPECT_EQ(f.amplifier.value, 100);
  }
  EXPECT_TRUE(device.amplifier_writes.empty());
}
