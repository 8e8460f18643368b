// The beacons list window reads the program's device list, none before it is made.
#pragma once

#include "diagnostics/radioregs/radioregs_links.h"

namespace vz {

class beacons_list_devices_on_device_list final : public beacons_list_devices {
 public:
  trobots_list* device_list() override;
};

}  // namespace vz
