// The firmware write in the program: what the device code and the live data ask of it, and
// the busy predicates it registers. The main window's firmware link (busy, the port
// time-out check, the flash band, the window) is the firmware window's own view.
#include "app/shell/control_handover.h"
#include "base/device_helpers/device_type_helpers.h"
#include "devices/links/device_links.h"
#include "firmware/firmware_verification.h"
#include "firmware/fw_file_checks.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_links.h"
#include "firmware/fw_port_hold.h"
#include "firmware/fw_post_update_defaults.h"
#include "firmware/fw_start.h"
#include "firmware/fw_two_stage.h"
#include "live/live_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class program_firmware_link : public firmware_link {
 public:
  bool update_stage_is_update() override { return fw_update_is_running(); }
  bool keep_radio_after_update_once() override { return post_update_default_keep_radio(); }
  void clear_keep_radio_after_update_once() override { post_update_default_clear_keep_radio(); }
  void defaults_applied_to_cpu(const std::array<uint8_t, 12>& cpu_id) override {
    post_update_default_confirm(uid_short_hex(cpu_id.data()));
  }
  void rearm_default_after_update(const std::string& cpu_text) override { post_update_default_rearm(cpu_text); }
  bool port_hold_active() override { return fw_port_hold_active(); }
  bool command_update_started_within(double seconds) override { return fw_cmd_update_started_within(seconds); }
};

class program_port_holds : public live_port_holds {
 public:
  bool port_held(const std::string& port) override { return fw_port_hold_is_port(port); }
};

// The port hand-over waits while an update runs, as either of the two tests sees it.
class update_for_handover final : public handover_firmware {
 public:
  bool update_running() override { return fw_update_busy() || fw_update_is_running(); }
};

// What the flash indicator reads of the write and of its restart watch.
class write_for_indicator : public fw_write_watch {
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

class confirm_for_indicator : public fw_confirm_watch {
 public:
  void tick() override { fw_confirm_tick(); }
  int32_t state() override { return fw_confirm_current_state(); }
  std::string banner() override { return fw_confirm_banner(); }
  std::string verify_short_text() override { return fw_verify_short_text(); }
  void clear_if_failed() override { fw_confirm_clear_if_failed(); }
  void clear_if_confirmed() override { fw_confirm_clear_if_confirmed(); }
  void clear_watch() override { fw_confirm_clear(); }
};

class command_file_start : public fw_command_file_watch {
 public:
  bool update_pending() override { return fw_start_state().cmd_update_pending; }
};

}  // namespace

void wire_firmware_write() {
  static write_for_indicator write;
  static confirm_for_indicator confirm;
  flash_links().write = &write;
  flash_links().confirm = &confirm;
  static command_file_start command_file;
  fw_command_file_link() = &command_file;
  static program_firmware_link devices_side;
  device_links().firmware = &devices_side;
  static program_port_holds holds;
  live_links().port_holds = &holds;
  static update_for_handover handover;
  control_handover().links.firmware = &handover;
  fw_register_busy_predicates();
  const fw_link_set& links = fw_links();
  register_link_slot(links.window);
  register_link_slot(links.flash);
  register_link_slot(links.network);
  register_link_slot(links.checks);
}

}  // namespace vz
