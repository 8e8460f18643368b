// The families of commands, each in a file of its own under commands/, plug their
// handlers into the dispatcher by the words of their rows. A new family:
//   1. writes automation/commands/<family>_commands.cpp with
//      void add_<family>_commands(command_dispatcher& d) that calls
//      d.set_handler("<word>", handler) for each word of its rows (the word without the
//      trailing blank, as command_key gives it); a handler gets the line as written and
//      answers through write_command_result;
//   2. declares that function below and calls it from add_command_families;
//   3. plugs its supervisors, if it has any, with set_supervisor (command_file_unit.h).
#pragma once

#include <string>

namespace vz {

class command_dispatcher;

// "status" and "help".
void add_report_commands(command_dispatcher& d);

// Power and transmit: sleep, wake, devsleep, devwake, devoff, devon, notx, tx, txpolicy,
// flashband, nosleep.
void add_power_commands(command_dispatcher& d);

// IMU, heading and fusion: heading, fusion, imurate, yawmode, panel.
void add_imu_commands(command_dispatcher& d);

// The router-timings template: modemtimings.
void add_router_timings_commands(command_dispatcher& d);

// Watches, curves and logs: rssi, uscurves, twinguard, oscillhat, logstate, newlog.
void add_watch_commands(command_dispatcher& d);

// On-device IMU recording: imurec, recstate, recstart, recstop, recpause, recdrain,
// recreset.
void add_recorder_commands(command_dispatcher& d);

// The RHU and the view plane: rhustream, rhufeed, rhumode, rhuparam, viewdir.
void add_rhu_commands(command_dispatcher& d);

// Fusion parameters: usprefilter, ekftrack, loopset, cftau, fparam, fparam2.
void add_fusion_param_commands(command_dispatcher& d);

// Modem membership: autojoin, smreplace, readmit, extusb.
void add_membership_commands(command_dispatcher& d);

// Program settings and diagnostics: heartbeat, guistall, admin, setrate, trtimings,
// fillstats, streamfill, comeback, trafficlog, rovikrate, control, uiview.
void add_settings_commands(command_dispatcher& d);

// The radio: channels and profiles of the modem, the RHU and a stream radio.
void add_radio_channel_commands(command_dispatcher& d);
// The channel sweep (its commands and supervisor; declared in channel_sweep.h).
void add_channel_sweep_commands(command_dispatcher& d);

// Radio reports: one device's main radio block, every device's profile and channel, the
// modem's routed devices.
void add_radio_report_commands(command_dispatcher& d);

// Address guards: one unit on a shared address put to sleep, the RHU's address.
void add_address_guard_commands(command_dispatcher& d);
// The system check's look for two units on one radio address (reported once it held for
// dup_address_confirm_sec), and its forgetting (tests).
void duplicate_address_check();
void duplicate_address_reset();

// The modem's time synchronisation supervisors (time_sync.h).
void add_time_sync_supervisors(command_dispatcher& d);

// The modem's router bits (advnia, boost) and their supervisors, the RHU's mirror.
void add_router_commands(command_dispatcher& d);

// The profile scan (profile_scan.h) and the radio hunt over it.
void add_profile_scan_commands(command_dispatcher& d);
void add_radio_hunt_commands(command_dispatcher& d);
// Forgets an armed hunt (tests).
void radio_hunt_reset();

// Pair distances: one pair measured now, the whole distance table.
void add_pair_distance_commands(command_dispatcher& d);
// Forgets a running measurement (tests).
void pairdist_reset();

// The twin guard and the wake latency (twin_guard.h).
void add_twin_guard_supervisors(command_dispatcher& d);

// "flashexpect", "flashstatus", "bootwindow" and the flash-operation watchdog
// (flash_status.h).
void add_flash_status_commands(command_dispatcher& d);

// "setaddr", "reset", "chaddr", "remove", "applydefaults", "imuread" and their supervisors
// (device_commands.h).
void add_device_commands(command_dispatcher& d);

// "flash" (flash_targets.h).
void add_flash_commands(command_dispatcher& d);

// The map commands: the view (fitmap, center, zonefit, mapzoom, select), the service zone
// (setzone, setzonebox, setzoneauto; zone_commands.h).
void add_map_view_commands(command_dispatcher& d);
void add_zone_commands(command_dispatcher& d);
// The map plan and the submap frame: mapplan, mapstart, maprot, setorigin, setheight,
// rmbeacon.
void add_map_plan_commands(command_dispatcher& d);
// The map as a whole: loadmap, wakemap, mapupload, rovikmap, erasemap, mapapply, search.
void add_map_file_commands(command_dispatcher& d);
// The map's frame and freeze: setaxis, mapaxes, mapupdate, freezemap, unfreezemap, the anchor
// guard and the freeze's return to the main modem (map_frame.h).
void add_map_frame_commands(command_dispatcher& d);
// The firmware-older notice in the map window's messages (a supervisor, no command).
void add_operator_notices(command_dispatcher& d);
void firmware_older_notice();
// Forgets its pace (tests).
void firmware_older_notice_reset();
// The RHU notes (every 2 s), the reason an RHU hears nothing (empty when none is found), and
// since when an awake mobile beacon has been present with a usable main modem (a live
// date-time, 0 = none).
void rhu_notes();
std::string rhu_silence_reason();
double rhu_awake_rovik_since();
void rhu_notes_reset();
// The track curves' noses: cpnose.
void add_curve_nose_commands(command_dispatcher& d);
// "usbscan", "usbconnect", "usbhold", the main-modem port auto-prefer and the USB hold
// (usb_ports.h).
void add_usb_port_commands(command_dispatcher& d);

// Every family this build has.
void add_command_families(command_dispatcher& d);

// The program's own summary of the commands, the answer of "help".
const char* help_text();

}  // namespace vz
