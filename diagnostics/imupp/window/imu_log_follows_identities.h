// The IMU log window follows the device identities: a device's new identity may add or
// drop a mobile beacon of the window's list.
#pragma once

#include "devices/links/device_events.h"
#include "diagnostics/imupp/window/imu_log_form.h"

namespace vz {

// A device's new identity may add or drop a mobile beacon of the window's list.
class imu_log_follows_identities final {
 public:
  explicit imu_log_follows_identities(imu_log_window_getter window) : window_(window) {}
  // Registers the window for the identities taken.
  void listen(device_event_lists& events);
  void imu_log_beacons_changed();

 private:
  imu_log_window_getter window_;
};

}  // namespace vz
