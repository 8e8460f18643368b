// The applicability of every record at once: after the interface mode or another
// program-wide input changed, each active record runs its rules and the panel is laid
// out once at the end. GUI thread only.
#pragma once

#include "base/queue/async_queue_db.h"

namespace vz {

class trobots_list;

void refresh_applicability_of_all(trobots_list& list);

// The device-wide IMU sensor fusion switch: every record's summary switch shows it, and
// every active, awake mobile beacon whose own switch applies is switched and written.
void set_imu_fusion_for_all_roviks(trobots_list& list, bool on);

// The device list's place among the parts that follow the interface mode (the program's
// one list, once it exists); the wiring plugs it into the mode refresh hooks.
class applicability_mode_refresh final : public mode_dependent {
 public:
  void refresh_for_mode() override;
};

}  // namespace vz
