#include "base/util/mono_clock.h"

#include <chrono>

namespace vz {

seconds_clock& mono_clock_hook() {
  static seconds_clock hook;
  return hook;
}

double mono_now() {
  if (const auto& hook = mono_clock_hook()) return hook();
  // Offset by one second so that even a clock read right after boot is never 0.
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return 1.0 + std::chrono::duration<double>(since).count();
}

}  // namespace vz
