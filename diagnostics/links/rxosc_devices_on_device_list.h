// The program's device list as the receive oscilloscope reads it, looked up at every call:
// none before start-up made it.
#pragma once

#include <cstdint>
#include <vector>

#include "diagnostics/rxosc/rxosc_links.h"

namespace vz {

// The program's device list, none before it is made.
class rxosc_devices_on_device_list final : public rxosc_devices {
 public:
  trobot_vodudoduz_parameters* selected_device() override;
  trobot_vodudoduz_parameters* device0() override;
  trobot_vodudoduz_parameters* find_device_by_address(int32_t a) override;
  std::vector<trobot_vodudoduz_parameters*> awake_beacons_and_roviks() override;
  void select_device(trobot_vodudoduz_parameters& device) override;
};

}  // namespace vz
