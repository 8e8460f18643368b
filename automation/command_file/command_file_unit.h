// The command-file unit: the probe thread that notices the command file, the command-file
// tick (timer subscriber 44 on action timer 1) that runs the flash watchdog, the boot note
// and the supervisors in their fixed order and then at most one command, and the unit's
// start and end.
#pragma once

#include <functional>
#include <string>

namespace vz {

// The supervisors of the tick, in the order they run. Each comes with its own family of
// commands and is plugged with set_supervisor; an empty slot is skipped.
enum class supervisor_slot : int {
  main_modem_port,         // main-modem port auto-prefer
  wake_latency,            // wake latency after a wake broadcast
  anchor_guard,            // map frame anchor guard
  twin_guard,              // twin guard of pre-8.x stationary units
  freeze_return,           // return to the main modem after a map freeze
  pair_distance,           // beacon-pair distance result
  channel_sweep,           // radio channel sweep
  profile_scan,            // radio profile scan
  usb_hold,                // USB hold of short-lived ports
  radio_hunt,              // radio hunt
  advnia_confirm,          // advanced NIA mode confirmation
  apply_defaults_confirm,  // apply-defaults confirmation
  address_change_confirm,  // address change confirmation
  rhu_param_read,          // deferred RHU parameter read
  rhu_mirror,              // RHU mirror
  firmware_older_notice,   // firmware older than the package
  rhu_notes,               // RHU operator notes
  modem_restart_watch,     // modem restart watch for the time synchronisation
  advnia_permanent,        // confirmation of the permanent advanced NIA mode
  time_sync_confirm,       // modem time synchronisation confirmation
  panel_docking,           // the parameter panel kept docked beside the map
  count
};
void set_supervisor(supervisor_slot slot, std::function<void()> step);
// The flash-operation watchdog: runs first in every tick, before the supervisors.
void set_flash_watchdog(std::function<void()> step);
// The boot note's report of the View menu, and whether the main window exists yet.
void set_boot_note_source(std::function<bool()> main_window_exists, std::function<std::string()> view_report);

// Whether the probe saw the command file at its latest look.
bool command_file_seen();

// One tick: nothing before the program runs or while it closes.
void command_file_tick();

// Start: the probe thread, subscriber 44 on action timer 1, the crash hook.
void command_file_unit_init();
// End: the probe stops (at most 3 s waited), the journal's last lines are written.
void command_file_unit_finish();
// Starts and stops the probe alone (tests).
void command_probe_start();
void command_probe_stop();

}  // namespace vz
