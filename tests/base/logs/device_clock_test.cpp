#include "base/logs/device_clock.h"

#include <gtest/gtest.h>

namespace {
constexpr double kMs = 1.0 / 86400000.0;
}

TEST(device_clock, the_base_follows_the_pc_clock) {
  double now = 45000.25;
  vz::tdevice_timestamp clock;
  clock.now = [&] { return now; };

  clock.sync(1000);  // the first sync always moves the base
  EXPECT_NEAR(clock.to_datetime(1000), now, 1e-9);

  struct {
    uint32_t ahead_ms;
    bool moves;
  } cases[] = {{1500, false}, {2500, true}, {0, false}};
  for (auto c : cases) {
    const double base = clock.base;
    const uint32_t count = 1000 + c.ahead_ms;  // the PC clock stands still meanwhile
    clock.sync(count);
    EXPECT_EQ(clock.base != base, c.moves) << c.ahead_ms;
    EXPECT_NEAR(clock.to_datetime(count), c.moves ? now : now + c.ahead_ms * kMs, 1e-9) << c.ahead_ms;
    clock.sync(1000);
  }

  // The device counter wraps after 2^32 ms: the next sync starts over from now.
  now += 10 * kMs;
  clock.sync(0xFFFFFFF0u);
  now += 20 * kMs;
  clock.sync(5);
  EXPECT_NEAR(clock.to_datetime(5), now, 1e-9);
}
