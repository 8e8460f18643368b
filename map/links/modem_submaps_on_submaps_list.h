// The modem state's count of the system's submaps.
#pragma once

#include "base/device_helpers/shared_objects.h"

namespace vz {

class modem_submaps_on_submaps_list final : public modem_submaps {
 public:
  int submap_count() override;
};

}  // namespace vz
