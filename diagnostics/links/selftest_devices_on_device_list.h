// The device list as the self-test window reads it.
#pragma once

#include "diagnostics/selftest/selftest_window_links.h"

namespace vz {

// The program's device list, none before it is made. The device model keeps no mark of
// the modem's update reports yet: every awake, identified unit is asked.
class selftest_devices_on_device_list final : public selftest_devices {
 public:
  trobot_vodudoduz_parameters* selected_device() override;
  bool selected_is_robot() override;
  bool answered_since_update(const trobot_vodudoduz_parameters&) override { return true; }
};

}  // namespace vz
