// The power monitor counts the same awake devices of the device list as the radio
// statistics do.
#pragma once

#include <cstdint>
#include <vector>

#include "diagnostics/links/radio_stat_devices_on_device_list.h"
#include "diagnostics/powermon/powermon_links.h"

namespace vz {

class power_monitor_links_on_device_list final : public power_monitor_links {
 public:
  bool list_exists() override { return devices_.list_exists(); }
  std::vector<uint8_t> present_addresses() override { return devices_.present_addresses(); }

 private:
  radio_stat_devices_on_device_list devices_;
};

}  // namespace vz
