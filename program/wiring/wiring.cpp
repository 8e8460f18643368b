#include "program/wiring/wiring.h"

#include "app/shell/control_handover.h"
#include "app/shell/devices_monitor.h"
#include "app/shell/main_window_links.h"
#include "app/shell/port_connection.h"
#include "app/shell/startup.h"
#include "app/tools/bench_lock_banner.h"
#include "app/tools/coord_enter_form.h"
#include "app/widgets/press_feedback.h"
#include "base/state/stand_ins.h"
#include "base/util/switches.h"
#include "devices/links/device_links.h"
#include "devices/params/grid_presenter.h"
#include "diagnostics/frames/frames_links.h"
#include "diagnostics/selftest/selftest_window_links.h"
#include "program/wiring/floors_for_program.h"
#include "robots/commands/robot_commands_links.h"
#include "robots/motion/motion_links.h"
#include "robots/program/robot_program_links.h"

namespace vz {

namespace {

// Every link the areas declare, as the wiring left it: what still holds a stand-in is
// noted, whoever plugged (or forgot to plug) it.
void note_stand_ins_in_use() {
  const main_window_links& w = window_links();
  note_if_stand_in(w.connection);
  note_if_stand_in(w.devices);
  note_if_stand_in(w.panels);
  note_if_stand_in(w.map);
  note_if_stand_in(w.map_data);
  note_if_stand_in(w.side_windows);
  note_if_stand_in(w.live);
  note_if_stand_in(w.firmware);
  note_if_stand_in(w.bench_lock);
  note_if_stand_in(w.handover);
  note_if_stand_in(w.ports);

  const startup_links& s = start_links();
  note_if_stand_in(s.shell);
  note_if_stand_in(s.ports);
  note_if_stand_in(s.devices);
  note_if_stand_in(s.panels);
  note_if_stand_in(s.map);
  note_if_stand_in(s.live);
  note_if_stand_in(s.side_windows);

  note_if_stand_in(switches_links().shell);
  note_if_stand_in(switches_links().panels);

  const handover_links& h = control_handover().links;
  note_if_stand_in(h.map);
  note_if_stand_in(h.devices);
  note_if_stand_in(h.firmware);

  note_if_stand_in(device_links().live);
  note_if_stand_in(device_links().firmware);

  note_if_stand_in(devices_monitor().devices);
  note_if_stand_in(devices_monitor().accel_window);
  note_if_stand_in(port_connection_link().live);
  note_if_stand_in(port_connection_link().notices);
  note_if_stand_in(press_feedback_links());
  note_if_stand_in(bench_lock_banner().map_window);
  note_if_stand_in(coord_enter_form_links().devices);
  note_if_stand_in(coord_enter_form_links().map);
  note_if_stand_in(parameter_panel_link());

  // The robot control window's wiring plugs these after the areas that declare them.
  note_if_stand_in(motion_links().window);
  note_if_stand_in(robot_commands_links().map);
  note_if_stand_in(robot_commands_links().start);
  note_if_stand_in(program_links().window);
  note_if_stand_in(program_links().map);
  // The receive oscilloscope's wiring plugs these after the areas that declare them.
  note_if_stand_in(received_frames_links().device);
  note_if_stand_in(selftest_window_links().receive_oscilloscope);
}

}  // namespace

void wire_program() {
  wire_automation();  // first: what the others journal reaches the event journal
  wire_port_connection();
  wire_shell_periphery();
  wire_robot_commands();
  wire_robots();  // before the device list is made: its records get their handlers
  wire_kubrel();
  wire_robot_control();  // before the UDP servers note their window link
  wire_robot_udp();
  wire_q58();
  wire_robot_program();
  wire_diag_imu();  // before the devices note which of their links still stand in
  wire_devices();
  wire_map_data();
  wire_diag_frames();
  wire_map_project();
  wire_floors();
  wire_supermap();
  wire_network_settings();
  wire_map_tools();
  wire_auto_build();
  wire_assistant();
  wire_abm_window();
  wire_map();
  wire_parameter_panel();
  wire_test_panel_edit();
  wire_outputs();  // before the live data notes which of its links still stand in
  wire_diag_hold();
  wire_diag_imupp();
  wire_bench_multitest();  // over the bench link the devices plugged; before the stage windows
  wire_diag_selftest();
  wire_live();
  wire_firmware_network();
  wire_firmware_window();  // before the write notes which of its links still stand in
  wire_firmware_write();  // before the indicator notes which of its links still stand in
  wire_flash_bands();
  wire_firmware();
  wire_diag_radio();  // after the device model plugs its diagnostics link
  wire_diag_selfcal();
  wire_diag_radiostat();
  wire_diag_distchart();
  wire_diag_radioregs();
  wire_diag_rxosc();  // over the diagnostics and block-answer links laid before
  wire_diag_listener();  // over the diagnostics and block-answer links laid before
  wire_diag_powermon();
  wire_diag_pairdist();  // over the diagnostics and block-answer links laid before
  wire_diag_rovikstat();
  wire_diag_sniffer();
  wire_diag_handover();
  wire_diag_rovikstatus();  // over the diagnostics link laid before
  wire_diag_uwbcal();  // over the diagnostics link laid before
  wire_diag_accelcal();  // over the diagnostics link laid before
  wire_bench_battery();  // over the bench link the devices plugged
  wire_diag_imucharts();  // over the IMU log's stream link and the shell's side windows
  wire_bench_perr_berr();  // over the bench link the devices plugged
  wire_bench_autogain();  // over the block answers' link the diagnostic windows laid before
  // Every link still served by a stand-in is named once in the events log.
  note_stand_ins_in_use();
  log_stand_ins();
}

}  // namespace vz
