// What the distance calibration and extended-search dialogs need of the rest of the
// program: the unit on the main port to send the calibration through, whether a device
// answers again, and the device search window to start.
#pragma once

#include <cstdint>

#include "base/state/stand_ins.h"

namespace vz {

class uwbcal_devices {
 public:
  virtual ~uwbcal_devices() = default;
  // Sends the calibration through device 0 when the device list has one; false when
  // nothing was sent.
  virtual bool send_distance_calibration(int32_t address, int32_t reference, double metres) = 0;
  // The device list has a device at the radio address and it is active.
  virtual bool device_active(int32_t address) = 0;
  // The device search window starts looking for the address.
  virtual void start_extended_search(int32_t address) = 0;
};

class uwbcal_devices_stand_in : public uwbcal_devices, public stand_in {
 public:
  uwbcal_devices_stand_in() : stand_in("distance calibration and extended search -> device list and search window") {}
  bool send_distance_calibration(int32_t, int32_t, double) override { return false; }
  bool device_active(int32_t) override { return false; }
  void start_extended_search(int32_t) override {}
};

}  // namespace vz
