/*
 * Subscribes to the identity-taken event and, when the window exists, schedules a refresh of its
 * list of beacons.
 */
#include "diagnostics/imupp/window/imu_log_follows_identities.h"

namespace vz {

void imu_log_follows_identities::listen(device_event_lists& events) {
  events.identity_taken.add("IMU log window", [this] { imu_log_beacons_changed(); });
}

void imu_log_follows_identities::imu_log_beacons_changed() {
  if (Timu_log_form* w = window_()) w->schedule_beacons_refresh();
}

}  // namespace vz
