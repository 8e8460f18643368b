// A device's IMU angle lock: it follows the level byte the device reports with its short
// telemetry. The lock is taken by a low report (below 15) that comes more than 5 s after the
// last high one, and released by a high report that comes more than 30 s after the last low
// one. It also counts the positions in a row that came without a usable fix.
#pragma once

#include <cstdint>

namespace vz {

class timu_angle_lock {
 public:
  static constexpr uint8_t kHighLevel = 15;
  static constexpr double kLockAfterSeconds = 5;
  static constexpr double kReleaseAfterSeconds = 30;
  static constexpr int32_t kRecentFixMisses = 10;

  // now: seconds on a monotonic clock.
  void update_level(uint8_t v, double now);
  void reset() { *this = timu_angle_lock{}; }
  void note_position(bool fix_usable) { misses = fix_usable ? 0 : misses + 1; }
  bool unlocked_with_recent_fixes() const { return misses < kRecentFixMisses && !locked; }
  bool level_below_15() const { return level < kHighLevel; }

  bool locked = false;
  uint8_t level = 0;
  int32_t misses = 0;
  double last_report = 0;
  double low_time = 0;
  double high_time = 0;
  bool high_seen = false;  // high_time holds a time (the first report starts the clock)
  double lock_trigger_time = 0;
};

}  // namespace vz
