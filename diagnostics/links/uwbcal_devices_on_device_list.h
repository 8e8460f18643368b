// The distance calibration dialogs' view of a device list.
#pragma once

#include <cstdint>

#include "diagnostics/uwbcal/uwbcal_links.h"

namespace vz {

class trobots_list;

// The dialogs' view of a device list (the program's own unless one is given); the search
// window is left to whoever has it.
class uwbcal_devices_on_device_list : public uwbcal_devices {
 public:
  explicit uwbcal_devices_on_device_list(trobots_list* list = nullptr) : list_(list) {}
  bool send_distance_calibration(int32_t address, int32_t reference, double metres) override;
  bool device_active(int32_t address) override;

 private:
  trobots_list* list() const;
  trobots_list* list_;
};

}  // namespace vz
