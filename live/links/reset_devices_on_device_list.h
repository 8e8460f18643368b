// The device list as the reset tracking sees it: device 0's address and the uptime of a
// device it reset. The list is looked up at every call (it is made after the links are set).
#pragma once

#include "live/trackers/device_health.h"

namespace vz {

class trobots_list;

// The beep stays with the wiring, which has the toolkit.
class reset_devices_on_device_list : public reset_devices {
 public:
  explicit reset_devices_on_device_list(trobots_list* (*list)()) : list_(list) {}
  // Device 0's "Device address".
  bool device0_address(int32_t& address) override;
  bool uptime(int32_t address, bool main_unit, double& uptime_s, double& changed_s_ago) override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
