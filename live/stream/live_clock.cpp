/*
 * Each clock asks its hook first and falls back to the real clock; the PC milliseconds derive from
 * live_now, so a replaced date-time moves both together.
 */
#include "live/stream/live_clock.h"

#include <cmath>

#include "base/util/date_time.h"
#include "base/util/mono_clock.h"

namespace vz {

live_clock_hooks& live_clocks() {
  static live_clock_hooks hooks;
  return hooks;
}

double live_now() {
  const auto& h = live_clocks();
  return h.now_days ? h.now_days() : now_local_days();
}

int64_t pc_clock_ms() { return datetime_to_unix_ms(live_now()); }

int64_t live_tick_ms() {
  const auto& h = live_clocks();
  return h.tick_ms ? h.tick_ms() : int64_t(std::llround(mono_now() * 1000.0));
}

}  // namespace vz
