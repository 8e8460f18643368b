// What the distance table reads of each device on the device list (found, awake, a mobile
// beacon, the frequency, the transmitter's distance filter). The list is looked up at
// every call: it is made after the table.
#pragma once

#include <cstdint>

#include "map/data/range_matrix.h"

namespace vz {

class trobots_list;

class range_matrix_devices_on_device_list final : public range_matrix_devices {
 public:
  explicit range_matrix_devices_on_device_list(trobots_list* (*list)()) : list_(list) {}
  range_device_info device_info(uint8_t address, bool transmitter) override;
  float filter_distance(float distance_mm, uint8_t tx, uint8_t rx, int32_t window) override;
  double now_days() override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
