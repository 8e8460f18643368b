/*
 * Turns level reports into the lock state: the low or high time is stamped before the ages are
 * judged, so a high report cannot take the lock nor a low one release it.
 */
#include "devices/records/imu_angle_lock.h"

namespace vz {

void timu_angle_lock::update_level(uint8_t v, double now) {
  level = v;
  last_report = now;
  if (v < kHighLevel)
    low_time = now;
  else
    high_time = now;
  bool stale = false;
  if (high_seen) {
    stale = now - high_time > kLockAfterSeconds;
  } else {
    high_time = now;
    high_seen = true;
  }
  if (stale) lock_trigger_time = now;
  if (locked) {
    if (now - low_time > kReleaseAfterSeconds) locked = false;
  } else if (stale) {
    locked = true;
  }
}

}  // namespace vz
