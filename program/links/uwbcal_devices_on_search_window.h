// The distance calibration dialogs on the program's device list, and the extended search
// they ask for in the device search window, once start-up made it.
#pragma once

#include <cstdint>

#include "diagnostics/links/uwbcal_devices_on_device_list.h"

namespace vz {

class uwbcal_devices_on_search_window final : public uwbcal_devices_on_device_list {
 public:
  void start_extended_search(int32_t address) override;
};

}  // namespace vz
