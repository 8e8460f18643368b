// The device list as the map-build assistant sees it: every record with its radio address,
// state and kind, the reference-beacon checks, and device 0's automatic-map-build switch.
#pragma once

#include "map/assistant/assistant_links.h"

namespace vz {

class trobots_list;

class abm_devices_on_device_list final : public abm_devices {
 public:
  explicit abm_devices_on_device_list(trobots_list* (*list)()) : list_(list) {}
  std::vector<abm_device_view> devices() override;
  bool has_device(int32_t address) override;
  bool is_active_beacon(int32_t address) override;
  bool modem_auto_build_map_enabled() override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
