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

// Every family this build has.
void add_command_families(command_dispatcher& d);

// The program's own summary of the commands, the answer of "help".
const char* help_text();

}  // namespace vz
