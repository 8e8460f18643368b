// The automatic gain search on the program's device list: the awake beacons and mobile
// beacons, their calibrated limits and stored gains, the measurement request cached on
// device 0, and the gain written into a beacon.
#pragma once

#include "bench/autogain/auto_gain.h"

namespace vz {

class trobots_list;

class auto_gain_list_devices : public auto_gain_devices {
 public:
  explicit auto_gain_list_devices(trobots_list* list = nullptr) : list_(list) {}
  std::vector<uint8_t> awake_beacons() override;
  std::vector<uint8_t> awake_roviks() override;
  int32_t amplifier_limit(uint8_t beacon) override;
  std::optional<int32_t> stored_gain(uint8_t beacon) override;
  void request_measurement(uint8_t beacon, uint8_t rovik, uint16_t gain) override;
  save_outcome save_gain(uint8_t beacon, uint32_t gain, bool manual) override;

 private:
  trobots_list* list() const;
  std::vector<uint8_t> awake(uint8_t (*kind)(uint32_t));
  trobots_list* list_;
};

}  // namespace vz
