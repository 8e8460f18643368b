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

// Device stamps come from outside and may lie anywhere in 64 bits: sums and differences of
// stamps saturate at +-INT64_MAX instead of wrapping (never INT64_MIN, so that a magnitude
// can always be taken).
inline int64_t stamp_clamp(__int128 v) {
  constexpr __int128 hi = INT64_MAX;
  return int64_t(v > hi ? hi : v < -hi ? -hi : v);
}
inline int64_t stamp_add(int64_t a, int64_t b) { return stamp_clamp(__int128(a) + b); }
inline int64_t stamp_sub(int64_t a, int64_t b) { return stamp_clamp(__int128(a) - b); }

}  // namespace vz
