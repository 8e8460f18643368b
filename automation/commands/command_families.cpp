/*
 * Plugs the command families into one dispatcher by handing it to each family's add function in
 * turn; the handlers and supervisors themselves live with their families.
 */
#include "automation/commands/command_families.h"

namespace vz {

void add_command_families(command_dispatcher& d) {
  add_report_commands(d);
  add_power_commands(d);
  add_imu_commands(d);
  add_router_timings_commands(d);
  add_watch_commands(d);
  add_recorder_commands(d);
  add_rhu_commands(d);
  add_fusion_param_commands(d);
  add_membership_commands(d);
  add_settings_commands(d);
  add_radio_channel_commands(d);
  // This call plugs the sweep's supervisor as well as its words; without it a started sweep would
  // not step, nor would an owed home channel be paid.
  add_channel_sweep_commands(d);
  add_radio_report_commands(d);
  add_address_guard_commands(d);
  add_time_sync_supervisors(d);
  add_router_commands(d);
  add_profile_scan_commands(d);
  add_radio_hunt_commands(d);
  add_pair_distance_commands(d);
  add_twin_guard_supervisors(d);
  add_flash_status_commands(d);
  add_device_commands(d);
  add_flash_commands(d);
  // The map commands.
  add_map_view_commands(d);
  add_zone_commands(d);
  add_map_plan_commands(d);
  add_map_file_commands(d);
  add_map_frame_commands(d);
  add_operator_notices(d);
  // USB ports: usbscan, usbconnect, usbhold, the auto-prefer and hold supervisors.
  add_usb_port_commands(d);
  // The track curves' noses: cpnose.
  add_curve_nose_commands(d);
}

}  // namespace vz
