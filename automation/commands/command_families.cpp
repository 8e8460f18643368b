#include "automation/commands/command_families.h"

namespace vz {

void add_command_families(command_dispatcher& d) {
  add_report_commands(d);
  add_flash_status_commands(d);
  add_device_commands(d);
  add_flash_commands(d);
}

}  // namespace vz
