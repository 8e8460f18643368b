// Whether the command file's update is still waiting to start, as the command file's
// checks read it from the write's start record.
#pragma once

#include "firmware/fw_file_checks.h"
#include "firmware/fw_start.h"

namespace vz {

class fw_command_file_watch_on_fw_write final : public fw_command_file_watch {
 public:
  bool update_pending() override { return fw_start_state().cmd_update_pending; }
};

}  // namespace vz
