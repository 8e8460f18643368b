/*
 * Keeps one process-wide listener list, created on first use, and passes each sample through it
 * before the IMU log gets it.
 */
#include "live/raw_imu_samples.h"

namespace vz {

listener_list<void(const raw_imu& record)>& raw_imu_listeners() {
  static listener_list<void(const raw_imu& record)> listeners;
  return listeners;
}

void hand_raw_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag) {
  raw_imu_listeners().notify(record);
  live_links().imu_log->add_imu_sample(record, batch_size, source_tag);
}

}  // namespace vz
