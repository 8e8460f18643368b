// What the accelerometer calibration window needs of the rest of the program: the
// selected device (its address names the saved files; Reset, Calibrate and the averaging
// count are written into its IMU block) and the IMU data folder. The device list's side
// is in diagnostics/links; the stand-in answers as a program without one.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/accelcal/accel_cal.h"

namespace vz {

class accel_cal_devices {
 public:
  virtual ~accel_cal_devices() = default;
  virtual bool list_exists() = 0;
  // The selected device's radio address; -1 when none is selected.
  virtual int32_t selected_address() = 0;
  // The selected device forgets its accelerometer calibration; false when nothing was sent.
  virtual bool reset_calibration() = 0;
  // The selected device's "Ax zero".."Az zero" take the offsets rounded, "Ax K".."Az K"
  // the factors, and its IMU block is written with them.
  virtual bool write_calibration(const accel_triple& zero, const accel_triple& k) = 0;
  // The selected device's IMU block is written again (it carries the averaging count).
  virtual bool write_averaging() = 0;
  // The program's folder and stamp unless a test gives its own.
  virtual std::string imu_folder();   // with its trailing separator
  virtual std::string file_stamp();   // 2024_03_07__1412
};

}  // namespace vz
