// The accelerometer calibration window's share of the device code's diagnostics link, laid
// over the link plugged before: while it shows, the polling reads the extended state of
// kind 2 and the selected device's readings come here; every IMU block write carries its
// averaging count, and the selected device's IMU answer shows the count it holds. The
// window is looked up at every call: none before start-up made it.
#pragma once

#include "devices/links/diagnostics_link.h"

namespace vz {

class Taccel_cal_form;

using accel_cal_window_getter = Taccel_cal_form* (*)();

class accel_calibration_link final : public diagnostics_pass_on {
 public:
  accel_calibration_link(diagnostics_link& next, accel_cal_window_getter window)
      : diagnostics_pass_on(next), window_(window) {}
  bool accel_calibration_shown() override;
  void accel_calibration_sample(float x, float y, float z, uint8_t marker) override;
  // -1 without the window.
  int32_t accel_calibration_averaging() override;
  // The box shows what the selected device holds.
  void accel_calibration_value(const trobot_vodudoduz_parameters& device, uint8_t averaging) override;

 private:
  bool shown();
  accel_cal_window_getter window_;
};

}  // namespace vz
