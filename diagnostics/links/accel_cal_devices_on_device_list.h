// The device list as the accelerometer calibration reads and writes it: the selected
// mobile beacon's IMU block.
#pragma once

#include <cstdint>

#include "diagnostics/accelcal/accelcal_links.h"

namespace vz {

class trobots_list;

class accel_cal_devices_on_device_list : public accel_cal_devices {
 public:
  explicit accel_cal_devices_on_device_list(trobots_list* list = nullptr) : list_(list) {}
  bool list_exists() override;
  int32_t selected_address() override;
  bool reset_calibration() override;
  bool write_calibration(const accel_triple& zero, const accel_triple& k) override;
  bool write_averaging() override;

 private:
  trobots_list* list() const;
  class trobot_vodudoduz_parameters* selected() const;
  trobots_list* list_;
};

}  // namespace vz
