// The firmware write in the program: the firmware area's answers to the device code, the
// flash indicator, the command file, the port hand-over and the live data, and the busy
// predicates it registers. The main window's firmware link (busy, the port time-out check,
// the flash band, the window) is the firmware window's own view.
#include "app/shell/control_handover.h"
#include "devices/links/device_links.h"
#include "firmware/fw_file_checks.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_links.h"
#include "firmware/fw_port_hold.h"
#include "firmware/fw_start.h"
#include "firmware/links/firmware_link_on_fw_write.h"
#include "firmware/links/fw_command_file_watch_on_fw_write.h"
#include "firmware/links/fw_confirm_watch_on_fw_verification.h"
#include "firmware/links/fw_write_watch_on_fw_write.h"
#include "firmware/links/handover_firmware_on_fw_write.h"
#include "live/live_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class program_port_holds : public live_port_holds {
 public:
  bool port_held(const std::string& port) override { return fw_port_hold_is_port(port); }
};

}  // namespace

void wire_firmware_write() {
  static fw_write_watch_on_fw_write write;
  static fw_confirm_watch_on_fw_verification confirm;
  flash_links().write = &write;
  flash_links().confirm = &confirm;
  static fw_command_file_watch_on_fw_write command_file;
  fw_command_file_link() = &command_file;
  static firmware_link_on_fw_write devices_side;
  device_links().firmware = &devices_side;
  static program_port_holds holds;
  live_links().port_holds = &holds;
  static handover_firmware_on_fw_write handover;
  control_handover().links.firmware = &handover;
  fw_register_busy_predicates();
  const fw_link_set& links = fw_links();
  register_link_slot(links.window);
  register_link_slot(links.flash);
  register_link_slot(links.network);
  register_link_slot(links.checks);
}

}  // namespace vz
