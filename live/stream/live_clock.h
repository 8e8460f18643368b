// The clocks of the live data: the local date-time (day-based), the PC clock as Unix
// milliseconds of the local wall clock, and a monotonic tick count in milliseconds. Tests
// replace the first and the last so that they can step time without sleeping.
#pragma once

#include <cstdint>

namespace vz {

struct live_clock_hooks {
  double (*now_days)() = nullptr;   // empty: the local clock
  int64_t (*tick_ms)() = nullptr;   // empty: the steady clock
};

live_clock_hooks& live_clocks();

double live_now();          // day-based local date-time
int64_t pc_clock_ms();      // round((now - 25569) * 86400000)
int64_t live_tick_ms();     // monotonic milliseconds

constexpr double kMsPerDay = 86400000.0;

}  // namespace vz
