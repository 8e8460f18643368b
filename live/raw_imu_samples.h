// The raw inertial samples of mobile beacons, the stream's and the relay's, reach every
// window that follows them and then the IMU log: the windows register in their own area's
// wiring (raw_imu_listeners().add("sensor charts", ...)); the IMU log is the one link that
// keeps them. No window hands a sample on to another.
#pragma once

#include <cstdint>

#include "base/state/listener_list.h"
#include "live/live_links.h"

namespace vz {

listener_list<void(const raw_imu& record)>& raw_imu_listeners();

// The sample to every listener, then to the IMU log (batch_size: the records of the drained
// batch, 0 for one by one; source_tag 0 for the stream's own).
void hand_raw_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag);

}  // namespace vz
