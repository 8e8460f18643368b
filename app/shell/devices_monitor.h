// Subscriber 1 "Devices monitor": feeds the accelerometer window with what it needs to
// know about device 0 and the selected device while the window is shown. The device list
// and the window fill in the links when they exist.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace vz {

struct selected_device_state {
  int32_t type_code = 0;
  int32_t imu_via_modem = 0;   // the "IMU via modem" mode value
  bool raw_acceleration = false;  // the "IMU raw acceleration" switch
};

struct devices_monitor_links {
  std::function<bool()> device_list_exists;
  std::function<int32_t()> device0_type_code;
  std::function<std::optional<selected_device_state>()> selected_device;
  std::function<bool()> accel_window_shown;
  // device 0's type, the selected device's type (-1: none), its IMU-via-modem mode, raw switch
  std::function<void(int32_t, int32_t, int32_t, bool)> accel_window_feed;
};
devices_monitor_links& devices_monitor();

void devices_monitor_tick();
void devices_monitor_init();  // registers subscriber 1

}  // namespace vz
