#include "program/wiring/wiring.h"

#include "app/shell/control_handover.h"
#include "app/shell/devices_monitor.h"
#include "app/shell/main_window_links.h"
#include "app/shell/port_connection.h"
#include "app/shell/startup.h"
#include "app/testdrive/test_drivers.h"
#include "app/tools/bench_lock_banner.h"
#include "app/tools/coord_enter_form.h"
#include "app/widgets/press_feedback.h"
#include "automation/commands/command_notices.h"
#include "automation/commands/profile_scan.h"
#include "base/state/stand_ins.h"
#include "base/util/switches.h"
#include "devices/links/device_links.h"
#include "devices/params/grid_presenter.h"
#include "diagnostics/frames/frames_links.h"
#include "diagnostics/radio/radio_links.h"
#include "diagnostics/selftest/selftest_window_links.h"
#include "firmware/fw_links.h"
#include "map/links/floors_modem_on_device0.h"
#include "robots/commands/robot_commands_links.h"
#include "robots/control/robot_control_links.h"
#include "robots/motion/motion_links.h"
#include "robots/payload/kubrel/kubrel_links.h"
#include "robots/program/robot_program_links.h"
#include "robots/robot_links.h"
#include "robots/udp/udp_robot_links.h"

namespace vz {

namespace {

// The links the shell and the areas below the wiring declare, whoever plugs (or forgot to
// plug) them; the areas' own wiring registers the links it plugs.
void register_link_slots() {
  const main_window_links& w = window_links();
  register_link_slot(w.connection);
  register_link_slot(w.devices);
  register_link_slot(w.panels);
  register_link_slot(w.map);
  register_link_slot(w.map_data);
  register_link_slot(w.side_windows);
  register_link_slot(w.imu_windows);
  register_link_slot(w.live);
  register_link_slot(w.firmware);
  register_link_slot(w.bench_lock);
  register_link_slot(w.handover);
  register_link_slot(w.ports);

  const startup_links& s = start_links();
  register_link_slot(s.shell);
  register_link_slot(s.ports);
  register_link_slot(s.devices);
  register_link_slot(s.panels);
  register_link_slot(s.map);
  register_link_slot(s.live);
  register_link_slot(s.side_windows);

  register_link_slot(switches_links().shell);
  register_link_slot(switches_links().panels);

  const handover_links& h = control_handover().links;
  register_link_slot(h.map);
  register_link_slot(h.devices);
  register_link_slot(h.firmware);

  register_link_slot(device_links().live);
  register_link_slot(device_links().firmware);

  register_link_slot(devices_monitor().devices);
  register_link_slot(devices_monitor().accel_window);
  register_link_slot(port_connection_link().live);
  register_link_slot(port_connection_link().notices);
  register_link_slot(press_feedback_links());
  register_link_slot(bench_lock_banner().map_window);
  register_link_slot(coord_enter_form_links().devices);
  register_link_slot(coord_enter_form_links().map);
  register_link_slot(parameter_panel_link());
  register_link_slot(command_notices_link());
  register_link_slot(profile_scan_window_link());

  // The robot control window's wiring plugs these after the areas that declare them.
  register_link_slot(motion_links().window);
  register_link_slot(robot_commands_links().map);
  register_link_slot(robot_commands_links().start);
  register_link_slot(program_links().window);
  register_link_slot(program_links().map);
  // The receive oscilloscope's wiring plugs these after the areas that declare them.
  register_link_slot(received_frames_links().device);
  register_link_slot(selftest_window_links().receive_oscilloscope);

  // The link sets of the robots, the firmware update and the radio windows.
  const robot_link_set& robots = robot_links();
  register_link_slot(robots.devices);
  register_link_slot(robots.outputs);
  register_link_slot(robots.imu_lock);
  const udp_robot_link_set& udp = udp_robot_links();
  register_link_slot(udp.gui);
  register_link_slot(udp.window);
  register_link_slot(udp.motors_logs);
  register_link_slot(udp.wifi_rows);
  const robot_control_link_set& control = robot_control_links();
  register_link_slot(control.devices);
  register_link_slot(control.map);
  register_link_slot(control.udp);
  register_link_slot(control.run_buttons);
  register_link_slot(control.commands);
  register_link_slot(robot_commands_links().devices);
  const kubrel_link_set& kubrel = kubrel_links();
  register_link_slot(kubrel.map);
  register_link_slot(kubrel.extras);
  register_link_slot(kubrel.bench);
  const fw_link_set& fw = fw_links();
  register_link_slot(fw.window);
  register_link_slot(fw.flash);
  register_link_slot(fw.network);
  register_link_slot(fw.checks);
  register_link_slot(fw_surroundings());
  register_link_slot(radio_links().devices);
  register_link_slot(radio_links().program);
}

}  // namespace

void wire_program() {
  wire_automation();  // first: what the others journal reaches the event journal
  wire_port_connection();
  wire_shell_periphery();
  wire_robot_commands();
  wire_robots();  // before the device list is made: its records get their handlers
  wire_bench_robot();  // before the kubrel handlers note their bench link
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
  start_test_drivers();
  wire_outputs();  // before the live data notes which of its links still stand in
  wire_diag_hold();
  wire_diag_imupp();
  wire_bench_multitest();  // before the stage windows
  wire_diag_selftest();
  wire_live();
  wire_firmware_network();
  wire_firmware_window();  // before the write notes which of its links still stand in
  wire_firmware_write();  // before the indicator notes which of its links still stand in
  wire_flash_bands();
  wire_firmware();
  wire_diag_radio();
  wire_diag_selfcal();
  wire_diag_radiostat();
  wire_diag_distchart();
  wire_diag_radioregs();
  wire_diag_rxosc();
  wire_diag_listener();
  wire_diag_powermon();
  wire_diag_pairdist();
  wire_diag_rovikstat();
  wire_diag_sniffer();
  wire_diag_handover();
  wire_diag_rovikstatus();
  wire_diag_uwbcal();
  wire_diag_accelcal();
  wire_bench_battery();
  wire_diag_imucharts();  // over the shell's side windows
  wire_bench_perr_berr();
  wire_bench_autogain();
  // What each link holds is read once the start-up has made everything.
  register_link_slots();
}

}  // namespace vz
