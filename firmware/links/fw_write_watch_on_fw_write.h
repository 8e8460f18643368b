// What the flash indicator reads of the write: the wizard's stage, the write job's block
// counter, names and outcome, the two-stage update and the target's CPU id.
#pragma once

#include <cstdint>
#include <string>

#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_start.h"
#include "firmware/fw_two_stage.h"

namespace vz {

class fw_write_watch_on_fw_write final : public fw_write_watch {
 public:
  bool update_busy() override { return fw_update_busy(); }
  bool progress_known() override { return fw_progress_known(); }
  std::string block_fraction_text() override { return fw_block_fraction_text(); }
  int32_t progress_percent() override { return fw_progress_percent(); }
  bool write_ok() override { return fw_write_ok_flag(); }
  std::string job_file_name() override { return fw_job_file_name(); }
  std::string job_device_name() override { return fw_job_device_name(); }
  bool two_stage_active() override { return fw_two_stage_active(); }
  std::string target_cpu_id() override { return fw_target_cpu_id(); }
};

}  // namespace vz
