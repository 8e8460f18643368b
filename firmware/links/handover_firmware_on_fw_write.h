// The firmware write as the port hand-over asks about it: the hand-over waits while an
// update runs, as either of the two tests sees it.
#pragma once

#include "app/shell/control_handover.h"
#include "firmware/fw_start.h"

namespace vz {

class handover_firmware_on_fw_write final : public handover_firmware {
 public:
  bool update_running() override { return fw_update_busy() || fw_update_is_running(); }
};

}  // namespace vz
