// The program's one wiring place: each area's file plugs that area's implementations into
// the interfaces the other areas declare; every link an area leaves alone keeps the
// named stand-in it starts with, and the program lists those at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vz {

struct coord_enter_links;
class coord_enter_map;

// Every area, in the order the start-up needs them; runs once the application object
// exists and before any window is made.
void wire_program();

// The modem port connection manager: takes the port named on the command line, feeds the
// main window's connection text and port popup, opens the port once dialogs are enabled
// and lets it go at close.
// The command-file interface: the event journal behind every journal line, the command
// file's probe and tick, the crash log.
void wire_automation();
void wire_port_connection();
// The connection manager's port list and choice, as the port menus show them.
class modem_port_menu;
modem_port_menu& connection_port_menu();

// The tool windows, the start-up splash, the import of an earlier installation and the
// port hand-over with the companion 3D viewer: registers their windows with the window
// registry and answers what the start-up and the main window ask of them.
void wire_shell_periphery();
// What the coordinates dialog is given when it is made.
const coord_enter_links& coord_enter_form_links();
// The map's side of the coordinates dialog, given to it whether it is made yet or not.
void plug_coord_enter_map(coord_enter_map* map);

// The device model: plugs what the device code needs of the library's port and of the
// shell, and the stand-ins of the areas not built yet; makes the device list at start-up
// (device_model_start); reads device 0's identity when the main port opens and from the
// port's health check (a modem silent at the opening is asked again); fills the main
// window's connection text from the list. Runs after the connection manager's start,
// whose listener lists it joins.
void wire_devices();
// The IMU area: the RHU post-processing exchange the device records' RHU rows use.
void wire_diag_imu();
// The IMU post-processing: the live data's raw IMU samples and mobile-beacon positions go
// to the IMU log intake. Runs before the live data notes which of its links still stand in.
void wire_diag_imupp();
// The IMU log window's post-processing runs (false before the window is made).
bool imu_post_processing_running();
// The sensor charts and the 3D orientation of the selected device.
void wire_diag_imucharts();
// The robot window's commands and settings: the robot parameter writer and the device list
// the commands find robots in. Runs before the robots note which of their links stand in.
void wire_robot_commands();
// The device model's beats, made with the device list by its start-up step: the polling
// beats and the system check's share on the action timers, the port units.
void start_device_model_beats();
// The device list's links to the map data and the panel's row controls' map action.
class trobots_list;
void plug_device_list_links(trobots_list& list);
// One system check now, outside its beat (nothing before the beats are made).
void run_system_check_now();
// Arms the network's switch to a radio profile in the system check; false before the
// beats are made.
bool request_network_profile_switch(int profile_id);
// The device model's answers to the port hooks (opened, closed, changed, devices came or
// went); part of wire_devices.
void wire_device_model_hooks();

// The firmware write: its answers to the device code (update running, port held), to the
// stream restart and to the main window (busy, the port time-outs on timer 1), and its
// busy predicates; what the flash indicator reads of the write and its restart watch.
// Runs after the areas whose links it takes over, before the indicator's wiring.
void wire_firmware_write();
// The live data and super-map facts a firmware write reads.
void wire_firmware_network();

// The firmware update wizard: registers its window, makes it the write's window and
// answers the main window's firmware link (busy, the window, opening it for the selected
// device, the flash indicator's tick, journal and band texts) and the map popup's "Upload
// firmware" with it.
void wire_firmware_window();
struct map_window_links;
void plug_firmware_window_links(map_window_links& links);
// The windows the map window binds or opens for one device: the robot control window
// follows the controlled robot, the position averaging opens from a mobile beacon's popup.
void plug_map_device_windows(map_window_links& links);

// The live data: makes the main stream processor, registers its stream callbacks, drains
// it every 10 ms ("Stream polling") and at once on the stream-data message, and serves what
// the device code asks of the live data (plugged over the device model's default).
void wire_live();
// The oscilloscope hold: the live data's link to it (fused records of an RHU, the modem
// stream state). Runs before the live data notes which of its links still stand in.
void wire_diag_hold();
// The ultrasound self-test window: its registration, menu item and the device links its
// self-receive dumps travel. Runs after wire_devices.
void wire_diag_selftest();
// The data outputs (UDP stream, UDP position server, HTTP, MQTT) and their windows: started
// by the start-up's outputs step, opened from the settings menu, stopped before the end.
void wire_outputs();
// The outputs' own start-up and shutdown steps (TLS, their windows' after-creation steps, the
// network settings); the live data's start-up steps hand these on.
class startup_live_steps;
startup_live_steps& outputs_startup_steps();
// The map: makes the map view and the map window at the start-up's post-creation step,
// docks the window into the main window's workspace and plugs it where the main window and
// the start-up ask for it.
void wire_map();
struct map_window_links;
struct map_view_links;
// The map data's views: the submap links of the map view; the distance table, the submap
// buttons and the service-zone editor of the map window.
void plug_map_data_view_links(map_view_links& links);
void plug_map_data_window_links(map_window_links& links);
// The map view's track dots read the live tracks.
void plug_map_track_facts(map_view_links& links);
// The pictures of mobile beacons: the map view draws the devices' settings (the editor's
// while it is shown), read from the icons folder for every device record when the map is
// made; the map window's commands open the editor from the device popup.
void plug_rovik_pictures(map_view_links& links);
class map_position_rules;
class map_device_commands_on_device_list;
map_device_commands_on_device_list& map_commands_with_pictures(map_position_rules& positions);
// The small windows beside the map: made before the map view makes its items (the obstacle
// set shows the obstacles window's selection), bound once the window and the items exist.
class trobot_map_view;
class Tvodudoduz_graph_form;
class Trobot_shortinf_form;
// The robot short-info popup of the map (made by make_map_side_windows).
Trobot_shortinf_form* map_robot_short_info();
void make_map_side_windows();
// The hard handover table window (null before make_map_side_windows).
class Trovik_hard_handover_form;
class Tpreliminary_search_beacons_form;
Trovik_hard_handover_form* hard_handover_window();
// The forced beacon search window; none until the map's side windows are made.
Tpreliminary_search_beacons_form* beacon_search_window();
void bind_map_side_windows(trobot_map_view& view, Tvodudoduz_graph_form& form);
// While the automatic beacon detection runs, the text the map shows.
bool beacons_autodetect_status_text(std::string& text);
// The parameter panel: made with the main window's windows, docked at its right edge and
// bound to the device list once the device model has started.
void wire_parameter_panel();
// The stream capture starts: the device list's pending commit is dropped without writing.
void clear_commit_countdowns();
// A submap is dragged: the device list's pending commit waits at least this many ticks.
void hold_commit_countdown(int32_t ticks);
// The panel's Default action for a device; false when there is no panel.
bool panel_default_action(class trobot_vodudoduz_parameters& device);
// The live data's reset tracking and silent-stream diagnosis read the device list.
void plug_supervisor_devices();
// The map data: the system's submap list, plugged into the submap rows, the modem's
// devices/submaps mask, the modem state and the map view's submap plane; runs after
// wire_devices. The device code's map data and the map view's submap list are taken from
// here when those links are made.
void wire_map_data();
class map_data_link;
map_data_link& devices_map_data_link();
class map_submaps;
map_submaps& map_view_submaps();
class check_map_data;
// The submaps as the system check reads them.
check_map_data& checks_map_data();
// The map: what the device code asks of the map view, as far as the map serves it (the
// coordinates packs reach the device items).
class map_view_link;
map_view_link& devices_map_view_link();
// The map window as the device list's system check uses it: its message lists, its stream
// capture and its notice.
class check_window;
check_window& map_window_checks();
// The map window's picture, as the log player window saves it.
class player_map_window;
player_map_window& map_window_for_player();

// The map project file: the map saver's device keys, dialogs, journal, log links and modem
// upload; the zone editor's zones; the live data's map file; the map window's save and
// load buttons. Runs after the map data is wired.
void wire_map_project();
// Loading a map onto the devices (part of wire_map_project); the map window's side of it.
void wire_map_load();
void clear_map_window_marks();
void enable_map_load_button(bool enabled);
// The map window's traffic log box changed: the radio statistics wiring keeps its rule.
void map_traffic_log_box_changed();
void open_map_loading_window(int32_t load_option);
// The system check's step: an armed reload becomes due once its erase has gone.
void settle_map_erase_reload();
class limiting_zone_model& zones_model_for_editor();
class map_file_commands& map_file_commands_for_window();
// The automatic submap build window: made at start-up, opened from the Tools menu, fed by
// the device list; its visibility decides which height row the beacons offer.
void wire_auto_build();
bool auto_build_window_shown();
// The map-build assistant's model: the device list's beacons and the stream's distance and
// fusion records; once the map window exists, the map view and the window's progress tree.
void wire_assistant();
void plug_assistant_map_window(trobot_map_view& view, Tvodudoduz_graph_form& form);
// The map-build assistant's window: made at start-up, the model's window, opened from the menu.
void wire_abm_window();
void plug_abm_window_map(trobot_map_view& view, Tvodudoduz_graph_form& form);
// The super-map of a tarnex main modem: device 0's files and commands, the map view, the
// map window's messages and menus, the stream's status reports. Runs after the map data.
void wire_supermap();
// The devices' network settings: their messages in the map window's left list.
void wire_network_settings();
// The map tools' windows (map files editor, absolute calibration): their places in the
// creation order, menu items, dialogs and the calibration's devices.
void wire_map_tools();

// The firmware update's flash indicator: its messages on the map window's lists (its tick
// and the flash journal come through the main window's firmware link the wizard plugged).
void wire_firmware();
// The flash bands on the map window and the strip above the status bar, and the Default
// applied after an update (its subscriber on the action timers). Runs between
// wire_firmware_write and wire_firmware.
void wire_flash_bands();

// The received ultrasound frames: their receive distances and range factor from the
// system's submaps, and the streamed signals into the receive oscilloscope's model. Runs
// after the map data.
void wire_diag_frames();
// The receive oscilloscope window: its registration, menu items, the device it hands the
// frame display and the block answers it takes.
void wire_diag_rxosc();
// The ultrasound listener window: the selected device's beats it listens to, and the block
// answers it takes.
void wire_diag_listener();

// The robots: the records' user payload handlers and their device files, the payload
// monitor following the selection, the payload records' log lines and stream output.
// Runs before the device list is made, so that every record gets its handler.
void wire_robots();
// The q58 robots' payload handler: the device list's power state, the map window's
// controlled robot and the robot records' firmware versions.
void wire_q58();
// The robot control window: its links to the device list, the map window and the UDP
// robot servers, its instance, its main menu item, the payload handlers' feed and the UDP
// servers' window link. Runs before the UDP servers note which of their links stand in.
void wire_robot_control();
class Trobot_odo_form;
// The window's one instance; null before start-up made it.
Trobot_odo_form* robot_control_window();
class robot_program_area;
// The window's program editor and its upload; null before the window was made.
robot_program_area* robot_window_program();
// The window's program runs, on the robot of the address when it is one (else on the robot
// the window shows); false before the window was made.
bool run_robot_window_program(int32_t address);
// The window's "Manual" box is ticked (false before the window was made).
bool robot_window_manual_box();
class robot_commands_panel;
// The robot window's commands panel; null before the window is made.
robot_commands_panel* robot_window_commands();
struct map_window_links;
// The map's top buttons: the robot edition's assistant and robot control button, the
// service zone offer, device 0's robot mode.
void plug_robot_panels(map_window_links& links);
class Tvodudoduz_graph_form;
// The map window the map's wiring made; null before it and after the main window is gone.
Tvodudoduz_graph_form* map_window_form();
// The map view of that window; null while the window is not there.
trobot_map_view* map_view_made();
// The radio statistics window and the device search over radio profiles: their device
// list, traffic log and modem links, their windows, the statistics menu item, and the
// device code's counters reaching the statistics window.
void wire_diag_radiostat();
// The device search window once the start-up made it, else null: whatever starts a search
// (the search dialog of the IMU windows, the command file's scan) reaches it here.
class Trf_scan_form;
Trf_scan_form* device_search_window();
// The map view's coordinates packs hand their user payload area to the robots.
void plug_robots_map_links(map_view_links& links);
// What leaves for the data outputs: the live data's records, the map view's mobile-beacon
// positions (while the modem's model wants them), qualities and stationary-beacon
// positions, and the user payload records (nothing reaches the hub before the outputs exist).
class live_outputs_on_output_hub;
live_outputs_on_output_hub& outputs_feed();

// The ultrasound amplifier self-calibration window: registers it, opens it from the Tools
// menu and the amplifier-limit row, and puts it where the device code's block answers,
// polling and selection reach it (over the links plugged before it).
void wire_diag_selfcal();
// The radio test emission and spectrum scan windows: their window order places, menu items,
// device list side, and device 0's RSSI and the scan answers, device events it listens to.
void wire_diag_radio();
// The distances chart: its window, its Tools menu item and the distance table it reads.
void wire_diag_distchart();
// The radio registers, beacons list and parameter mismatch windows: made at start-up, the
// register block answers and the device selection reaching them over the links plugged
// before, the map window's check box and device popup item and the Tools menu opening them.
void wire_diag_radioregs();
// The power monitor window and the supply voltages of the state answers.
void wire_diag_powermon();
// The beacon-pair distance window, its polling beats and the receive dumps it takes.
void wire_diag_pairdist();
// The position averaging window and the live positions it takes.
void wire_diag_rovikstat();
// The radio sniffer window and its feed from the main stream.
void wire_diag_sniffer();
// The handover telemetry window, the mobile beacons' handover records it takes, the map's
// submaps it names and the hard handover table window it fills.
void wire_diag_handover();
// The mobile beacon status log: its window, the location status reports it takes and the
// device selection it follows; the map's device popup opens it for a device. The mobile
// beacon log view: its window and the log player's lines that fill it.
void wire_diag_rovikstatus();
void open_rovik_status_window(int32_t address);
// The distance calibration and extended-search dialogs, the first opened from the map.
void wire_diag_uwbcal();
void open_distance_calibration_window(int32_t address);
void open_rovik_log_view_window();
// The battery test: its window, the state answers' voltages and the router block's test
// byte it answers for; the main menu and Shift+A on the map show it.
void wire_bench_battery();
// The BER/PER radio test window: the radio menu shows it; device 0's state answers bring
// it their counters while it shows.
void wire_bench_perr_berr();
// The automatic gain window: the main menu opens it; the auto-gain dumps and the
// amplifier command's answers reach it as one of the windows that take block answers.
void wire_bench_autogain();
// The beacon and modem test bench: its window, the stage windows' reports, the device
// code's interfaces-test and state answers, the main menu's and the map's openers. Runs
// after the device model plugs its bench link and before the stage windows note theirs.
void wire_bench_multitest();
// The map's test shortcuts open the bench; its Wi-Fi stage countdown reports to it.
void plug_map_test_benches(map_window_links& links);
// The robot test bench: its window, the Kubrel-2 handler's test records, the robot
// workbook; a selected robot's polling beats reach the oscilloscope as those of the bench's
// stage device. Runs before the kubrel handlers note which of their links stand in.
void wire_bench_robot();
void open_battery_test_window();
// The device checks' view of the windows and the build profile.
class check_environment;
check_environment& battery_checks_environment();
// The map window's robot demonstration context; null while the window is not there.
class tdemo_robot_context;
tdemo_robot_context* map_robot_demo();
// The accelerometer calibration: its window, the extended state readings it takes and the
// averaging count the IMU block carries; the main menu shows it, Shift+Space on the map
// switches its pause while it shows.
void wire_diag_accelcal();
void toggle_accel_calibration_pause();
// What the map window's shortcuts reach: the receive oscilloscope (null before start-up
// made it), whether the ultrasound self-test window shows, the assistant's cluster restart.
class Tusound_rx_form;
Tusound_rx_form* receive_oscilloscope_window();
bool selftest_window_visible();
void assistant_reactivate_current_cluster();
// A device taken out of the network leaves the assistant's window (nothing before it is made).
void assistant_drop_beacon(int32_t address);
// The map window's radio registers check box shows or hides the register window.
void show_radio_regs_window(bool shown);
// The device popup's mismatch item: the mismatch window shows what differs of the device.
void show_parameter_mismatch(int32_t address);
// The kubrel robots' handlers: the map window's controlled robot and message list and the
// device list's power state, and the Kubrel-2 motors log the UDP servers append to. Runs
// before wire_robot_udp, which notes the links it leaves standing.
void wire_kubrel();
// The UDP robot servers: their GUI-thread poster and the records' Wi-Fi rows; the servers
// are made here and joined when the application is about to quit.
void wire_robot_udp();
// The system check's robot share: the payloads, the robot records' steps, the robot window
// and the map window's hand in the demonstration; the device model's check links take it.
class check_robots;
check_robots& robot_checks_of_program();
// The servers by robot address (nullptr before wire_robot_udp).
class udp_robot_servers;
udp_robot_servers* robot_udp_servers();
// The robot window's program area: the operator's file dialogs and boxes, the robots' UDP
// servers for scripts (the robot control window's wiring plugs the rest of its links).
void wire_robot_program();

}  // namespace vz
