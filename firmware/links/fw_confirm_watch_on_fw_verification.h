// What the flash indicator reads of the restart watch that follows a write: the image
// verification's short text and the restart confirmation's state, banner and clearing.
#pragma once

#include <cstdint>
#include <string>

#include "firmware/firmware_verification.h"
#include "firmware/fw_flash_indicator.h"

namespace vz {

class fw_confirm_watch_on_fw_verification final : public fw_confirm_watch {
 public:
  void tick() override { fw_confirm_tick(); }
  int32_t state() override { return fw_confirm_current_state(); }
  std::string banner() override { return fw_confirm_banner(); }
  std::string verify_short_text() override { return fw_verify_short_text(); }
  void clear_if_failed() override { fw_confirm_clear_if_failed(); }
  void clear_if_confirmed() override { fw_confirm_clear_if_confirmed(); }
  void clear_watch() override { fw_confirm_clear(); }
};

}  // namespace vz
