// The IMU log window's share of the live data.
#pragma once

#include <cstdint>

#include "diagnostics/imupp/window/imu_log_form.h"
#include "diagnostics/links/imupp_devices_link_on_device_list.h"
#include "live/live_links.h"

namespace vz {

// The live data's share: every sample and position to the window's intake, and the devices
// whose IMU data arrive marked as sending it (the window's beacons list is refreshed for
// them).
class live_imu_log_on_imu_log_window final : public live_imu_log {
 public:
  live_imu_log_on_imu_log_window(imupp_devices_link_on_device_list& devices, imu_log_window_getter window)
      : devices_(devices), window_(window) {}
  void add_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag) override;
  void imu_batch_done(int32_t batch_size) override;
  void add_position_fix(const rovik_coordinates& record) override;

 private:
  imupp_devices_link_on_device_list& devices_;
  imu_log_window_getter window_;
};

}  // namespace vz
