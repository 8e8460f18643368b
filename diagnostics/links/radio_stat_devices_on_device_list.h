// The device list as the radio statistics window reads it: whether it exists and the
// addresses of the awake devices. It reads the program's device list unless it was given
// one (tests).
#pragma once

#include <cstdint>
#include <vector>

#include "diagnostics/radiostat/radiostat_links.h"

namespace vz {

class trobots_list;

class radio_stat_devices_on_device_list final : public radio_stat_devices {
 public:
  explicit radio_stat_devices_on_device_list(trobots_list* list = nullptr) : list_(list) {}
  bool list_exists() override;
  std::vector<uint8_t> present_addresses() override;

 private:
  trobots_list* list_;
};

}  // namespace vz
