// The accelerometer calibration window's share of the device events: while it shows, the polling reads the
// extended state of kind 2 and the selected device's readings come here; every IMU block write carries its
// averaging count, and the selected device's IMU answer shows the count it holds. The
// window is looked up at every call: none before start-up made it.
#pragma once

#include "devices/links/device_events.h"

namespace vz {

class Taccel_cal_form;

using accel_cal_window_getter = Taccel_cal_form* (*)();

class accel_calibration_follows_devices final {
 public:
  explicit accel_calibration_follows_devices(accel_cal_window_getter window) : window_(window) {}
  // Registers the window for the device events it follows.
  void listen(device_event_lists& events);
  bool accel_calibration_shown();
  void accel_calibration_sample(float x, float y, float z, uint8_t marker);
  // None without the window.
  std::optional<int32_t> accel_calibration_averaging();
  // The box shows what the selected device holds.
  void accel_calibration_value(const trobot_vodudoduz_parameters& device, uint8_t averaging);

 private:
  bool shown();
  accel_cal_window_getter window_;
};

}  // namespace vz
