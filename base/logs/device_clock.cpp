#include "base/logs/device_clock.h"

#include <cmath>

#include "base/util/file_stamps.h"

namespace vz {

namespace {
constexpr double kMsPerDay = 86400000.0;
constexpr double kResyncDays = 2.0 / 86400.0;
}  // namespace

double tdevice_timestamp::to_datetime(uint32_t count) const { return base + double(count) / kMsPerDay; }

void tdevice_timestamp::sync(uint32_t count) {
  const double t = now ? now() : now_local_days();
  const double diff = std::fabs(to_datetime(count) - t);
  // Also when the difference is not a number: the base is then rebuilt from now.
  if (!(diff < kResyncDays)) base = t - double(count) / kMsPerDay;
}

tdevice_timestamp& device_clock() {
  static tdevice_timestamp clock;
  return clock;
}

}  // namespace vz
