// The device list as the listener window reads it.
#pragma once

#include "diagnostics/listener/listener_links.h"

namespace vz {

// The program's device list, none before it is made.
class listener_devices_on_device_list final : public listener_devices {
 public:
  bool list_exists() override;
  trobot_vodudoduz_parameters* selected_device() override;
  bool selected_is_robot() override;
  trobot_vodudoduz_parameters* device0() override;
};

}  // namespace vz
