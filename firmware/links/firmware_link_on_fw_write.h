// The firmware write as the device code asks about it: whether the update stage runs, the
// radio settings kept over one update and the defaults confirmed or armed again by CPU id,
// the port hold, and how recently a command-file update started.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/links/firmware_link.h"
#include "firmware/fw_port_hold.h"
#include "firmware/fw_post_update_defaults.h"
#include "firmware/fw_start.h"

namespace vz {

class firmware_link_on_fw_write final : public firmware_link {
 public:
  bool update_stage_is_update() override { return fw_update_is_running(); }
  bool keep_radio_after_update_once() override { return post_update_default_keep_radio(); }
  void clear_keep_radio_after_update_once() override { post_update_default_clear_keep_radio(); }
  void defaults_applied_to_cpu(const std::array<uint8_t, 12>& cpu_id) override {
    post_update_default_confirm(uid_short_hex(cpu_id.data()));
  }
  void rearm_default_after_update(const std::string& cpu_text) override {
    post_update_default_rearm(cpu_text);
  }
  bool port_hold_active() override { return fw_port_hold_active(); }
  bool command_update_started_within(double seconds) override {
    return fw_cmd_update_started_within(seconds);
  }
};

}  // namespace vz
