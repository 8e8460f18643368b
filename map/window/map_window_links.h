// What the map window needs of the areas around it: the device list (the device the map
// looks at, the robots, the selection by a click) and the main window (its status panel and
// the desktop's web opener). Until the wiring plugs the real ones the stand-ins answer that
// no device exists and take what they are given without a trace.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/shell_stand_ins.h"
#include "base/state/stand_ins.h"
#include "map/control/robot_search.h"
#include "map/window/map_file_commands.h"
#include "map/window/manual_motion.h"
#include "map/window/map_floor_links.h"
#include "map/window/map_commands_links.h"
#include "map/window/map_player_cells.h"
#include "map/window/map_rows_overlay.h"
#include "map/window/map_window_logic.h"
#include "map/window/map_tables.h"
#include "map/window/sensor_panel.h"
#include "map/window/status_overlays.h"
#include "map/window/toolbar_links.h"

namespace vz {

class map_window_devices {
 public:
  virtual ~map_window_devices() = default;
  virtual bool exists() = 0;
  // The selected device, else device 0.
  virtual reference_device reference() = 0;
  // The delayed single click: the device pressed on the map becomes the selected one.
  virtual void select_pressed_device() = 0;
  // Empties every device's track dots and timed marks.
  virtual void clear_device_tracks() = 0;
  // The robots in index order, each with the device at its own radio address.
  virtual std::vector<robot_sleep_facts> robots() = 0;
  // Device 0 is an active modem: the robots' sleeping list may be written to it.
  virtual bool modem_active() = 0;
  virtual void write_robots_sleeping(const std::array<uint8_t, 32>& bits) = 0;
  // What the hover hint of the device at the address tells.
  virtual device_hint_facts hint_facts(int32_t address) = 0;
  // ---- The units the test shortcuts choose from ----
  // The selected device or robot record; none without a selection.
  virtual std::optional<test_unit> selected_unit() = 0;
  // The device records in address order, then the robot records in robot-address order.
  virtual std::vector<test_unit> test_units() = 0;
  // The unit becomes the selected device.
  virtual void select_unit(const test_unit& unit) = 0;
  // A modem in robot mode 1 or 2 keeps the left, right and bottom panels hidden.
  virtual bool side_panels_locked() = 0;
  // Device 0 is a modem; none without device 0.
  virtual std::optional<bool> device0_modem() = 0;
  // One of the selected device's two ultrasonic frequency rows holds a typed, unwritten value.
  virtual bool selected_frequency_modified() = 0;
  // The address of device 0 when it is an active mobile beacon on the port whose
  // identification reads are done; none otherwise.
  virtual std::optional<int32_t> device0_rovik_ready() = 0;
  // Device 0's time from reset in seconds while it is active, its identification reads are
  // done and the main port is open; none otherwise (or before its first answer).
  virtual std::optional<double> device0_uptime_s() = 0;
  // The gradient CSV becomes the distance calibration of the map's distances.
  virtual void load_distance_grad_file(const std::string& file) = 0;
};

// The production test benches the test shortcuts open: the main window's "Devices
// multitest" for the selected unit, and whether the bench of a kind shows already.
class map_test_benches {
 public:
  virtual ~map_test_benches() = default;
  virtual bool bench_shown(bool robot) = 0;
  virtual void open_multitest() = 0;
  // The Wi-Fi stage's countdown ran out: the bench takes the modem's scan result.
  virtual void wifi_countdown_over() = 0;
};

class map_test_benches_stand_in : public map_test_benches, public stand_in {
 public:
  map_test_benches_stand_in() : stand_in("map window shortcuts -> production test benches") {}
  bool bench_shown(bool) override { return false; }
  void open_multitest() override {}
  void wifi_countdown_over() override {}
};

class map_window_shell {
 public:
  virtual ~map_window_shell() = default;
  // The status panel of the request counters.
  virtual void show_request_counters(const std::string& text) = 0;
  // The maker's web site (the address the Help menu opens, fixed in the program, never made
  // from text the window was given), handed to the desktop's opener.
  virtual void open_product_site() = 0;
  // The placement manual on the maker's site, likewise fixed in the program.
  virtual void open_placement_manual() = 0;
  // Another copy of the program runs on this machine (asked anew at every call).
  virtual bool another_instance_running() = 0;
  // The Internet reachability ping: a finished ping waits, and is handed to the events log.
  virtual bool ping_result_pending() = 0;
  virtual void post_ping_result() = 0;
  // The automatic beacon detection's line while it runs ("Auto detecting beacons").
  virtual bool beacons_autodetect_notice(std::string& text) = 0;
};

// The parameter panel's commit countdown: typed values wait while a submap is dragged.
class map_parameter_panel {
 public:
  virtual ~map_parameter_panel() = default;
  // The countdown is raised to `ticks` when it is below.
  virtual void hold_commit_countdown(int32_t ticks) = 0;
  // The panel's Default action for the device at the radio address.
  virtual void default_settings(int32_t address) = 0;
};

class map_parameter_panel_stand_in : public map_parameter_panel, public stand_in {
 public:
  map_parameter_panel_stand_in() : stand_in("map window -> parameter panel: commit countdown") {}
  void hold_commit_countdown(int32_t) override {}
  void default_settings(int32_t) override {}
};

// What the administrator's strip above the map switches elsewhere: the library's traffic
// error log (held by this box or the radio statistics window's) and the radio registers
// window.
class map_admin_links {
 public:
  virtual ~map_admin_links() = default;
  virtual void traffic_log_box_changed() = 0;
  virtual void show_radio_registers(bool shown) = 0;
};

class map_admin_links_stand_in : public map_admin_links, public stand_in {
 public:
  map_admin_links_stand_in() : stand_in("map window -> traffic log and radio registers window") {}
  void traffic_log_box_changed() override {}
  void show_radio_registers(bool) override {}
};

// The map data's edits the window's keys and wheel start: the current submap's turn and
// the map's state history.
class map_window_map_edits {
 public:
  virtual ~map_window_map_edits() = default;
  // Turns the current submap by hundredths of a degree and sends it to the modem.
  virtual void rotate_current_submap(int32_t centideg) = 0;
  // The map holds changes that were not applied to the modem.
  virtual bool map_changed() = 0;
  // Back to the last applied state; the changed mark is cleared.
  virtual void history_revert() = 0;
  virtual void history_undo() = 0;
  virtual void history_redo() = 0;
  // A waypoint snapshot held back after a drag is recorded once its time has passed, or at
  // once (before an undo).
  virtual void settle_path_snapshot(bool at_once) = 0;
  // The map data's share of the window's 100 ms and 500 ms timers.
  virtual void tick_100ms() = 0;
  virtual void tick_500ms() = 0;
};

class map_window_map_edits_stand_in : public map_window_map_edits, public stand_in {
 public:
  map_window_map_edits_stand_in() : stand_in("map window -> map data: submap turn, state history") {}
  void rotate_current_submap(int32_t) override {}
  bool map_changed() override { return false; }
  void history_revert() override {}
  void history_undo() override {}
  void history_redo() override {}
  void settle_path_snapshot(bool) override {}
  void tick_100ms() override {}
  void tick_500ms() override {}
};

// What the window's once-a-second checks read: device 0's location update rates and the
// stream's two clocks.
struct location_rate_facts {
  bool present = false;  // device 0 is present
  int index = -1;        // its "Location update rate" choice
  double actual_hz = 0;  // its "System update rate, Hz"
};
class map_window_status {
 public:
  virtual ~map_window_status() = default;
  virtual location_rate_facts location_rates() = 0;
  // Rovik frames minus modem fixes (ms), when the stream saw both clocks in the last 5 s.
  virtual std::optional<double> clock_difference_ms() = 0;
  // The main port was opened at some time in this run, or the modem is reached over UDP.
  virtual bool modem_link_seen() = 0;
};

class map_window_status_stand_in : public map_window_status, public stand_in {
 public:
  map_window_status_stand_in() : stand_in("map window -> device 0's update rates, stream clocks") {}
  location_rate_facts location_rates() override { return {}; }
  std::optional<double> clock_difference_ms() override { return std::nullopt; }
  bool modem_link_seen() override { return false; }
};

class map_window_devices_stand_in : public map_window_devices, public stand_in {
 public:
  map_window_devices_stand_in() : stand_in("map window -> device list") {}
  bool exists() override { return false; }
  reference_device reference() override { return {}; }
  void select_pressed_device() override {}
  void clear_device_tracks() override {}
  std::vector<robot_sleep_facts> robots() override { return {}; }
  bool modem_active() override { return false; }
  void write_robots_sleeping(const std::array<uint8_t, 32>&) override {}
  device_hint_facts hint_facts(int32_t) override { return {}; }
  std::optional<test_unit> selected_unit() override { return std::nullopt; }
  std::vector<test_unit> test_units() override { return {}; }
  void select_unit(const test_unit&) override {}
  bool side_panels_locked() override { return false; }
  std::optional<bool> device0_modem() override { return std::nullopt; }
  bool selected_frequency_modified() override { return false; }
  std::optional<int32_t> device0_rovik_ready() override { return std::nullopt; }
  std::optional<double> device0_uptime_s() override { return std::nullopt; }
  void load_distance_grad_file(const std::string&) override {}
};

class map_window_shell_stand_in : public map_window_shell, public stand_in {
 public:
  map_window_shell_stand_in() : stand_in("map window -> main window") {}
  void show_request_counters(const std::string&) override {}
  void open_product_site() override {}
  void open_placement_manual() override {}
  bool another_instance_running() override { return false; }
  bool ping_result_pending() override { return false; }
  void post_ping_result() override {}
  bool beacons_autodetect_notice(std::string&) override { return false; }
};

// The firmware window, opened from a device's popup for that device.
class map_firmware_opener {
 public:
  virtual ~map_firmware_opener() = default;
  virtual void open_for_device(int32_t address) = 0;
};

class map_firmware_opener_stand_in : public map_firmware_opener, public stand_in {
 public:
  map_firmware_opener_stand_in() : stand_in("map window -> firmware window") {}
  void open_for_device(int32_t) override {}
};

// The windows that follow one device of the map: the robot control window shows the
// robot the map controls and clears its path from the map's menu; the position averaging
// opens for a mobile beacon's popup.
class map_device_windows {
 public:
  virtual ~map_device_windows() = default;
  virtual void robot_controlled(int32_t address) = 0;
  virtual void clear_robot_path(int32_t address) = 0;
  virtual void open_position_averaging(int32_t address) = 0;
  // A mobile beacon's status log opens for the device.
  virtual void open_rovik_status(int32_t address) = 0;
  // The log view of the mobile beacons' engine lines in the played log opens.
  virtual void open_rovik_log_view() = 0;
  // A UWB beacon's distance calibration dialog opens for the device.
  virtual void open_distance_calibration(int32_t address) = 0;
  // The robot window takes the robot and runs its program; false without that window.
  virtual bool run_robot_program(int32_t address) = 0;
  // The robot window shows, on the robot it is bound to.
  virtual void open_robot_panel() = 0;
  // The robot window's manual power shows the value; its change handler stays quiet.
  virtual void show_robot_power(int32_t power) = 0;
  // The robot window shows the bound robot's parameters and manual-control state.
  virtual void show_robot_parameters() = 0;
  // The forced beacon search window opens.
  virtual void open_forced_beacon_search() = 0;
  // The coordinates window opens at the screen point for a beacon or mobile beacon, with
  // its place on the map (metres).
  virtual void open_coordinates(int32_t address, const tvector_3d& at, int screen_x, int screen_y) = 0;
  // The robot window's stop button is clicked (Ctrl+S); false without that window.
  virtual bool robot_window_stop() = 0;
};

class map_device_windows_stand_in : public map_device_windows, public stand_in {
 public:
  map_device_windows_stand_in() : stand_in("map window -> robot control and position averaging windows") {}
  void robot_controlled(int32_t) override {}
  void clear_robot_path(int32_t) override {}
  void open_position_averaging(int32_t) override {}
  void open_rovik_status(int32_t) override {}
  void open_rovik_log_view() override {}
  void open_distance_calibration(int32_t) override {}
  bool run_robot_program(int32_t) override { return false; }
  void open_robot_panel() override {}
  void show_robot_power(int32_t) override {}
  void show_robot_parameters() override {}
  void open_forced_beacon_search() override {}
  void open_coordinates(int32_t, const tvector_3d&, int, int) override {}
  bool robot_window_stop() override { return false; }
};

// The windows the map window's shortcuts reach: the receive oscilloscopes' freeze (F12)
// and zoom history (Ctrl+Z/Ctrl+Y while their zoom keys are active), the ultrasound
// self-test window (Shift+B), the map-build assistant's cluster restart (Ctrl+N), the
// battery test (Shift+A) and the accelerometer calibration's pause (Shift+Space).
class map_shortcut_windows {
 public:
  virtual ~map_shortcut_windows() = default;
  virtual void oscilloscope_freeze() = 0;
  // back: undo, else redo; false when no oscilloscope takes the step.
  virtual bool oscilloscope_zoom_step(bool back) = 0;
  virtual void open_selftest_window() = 0;
  virtual void reactivate_current_cluster() = 0;
  // Shift+A: the battery test window shows.
  virtual void open_battery_test() = 0;
  // Shift+Space, once per press: the accelerometer calibration window, while it shows,
  // switches its pause.
  virtual void toggle_accel_calibration_pause() = 0;
};

class map_shortcut_windows_stand_in : public map_shortcut_windows, public stand_in {
 public:
  map_shortcut_windows_stand_in() : stand_in("map window shortcuts -> oscilloscope, self-test and assistant windows") {}
  void oscilloscope_freeze() override {}
  bool oscilloscope_zoom_step(bool) override { return false; }
  void open_selftest_window() override {}
  void reactivate_current_cluster() override {}
  void open_battery_test() override {}
  void toggle_accel_calibration_pause() override {}
};

class map_port_menu_stand_in : public modem_port_menu_stand_in {
 public:
  map_port_menu_stand_in() : modem_port_menu_stand_in("map window -> modem port menu") {}
};

struct map_window_links {
  map_window_devices* devices = &shared_stand_in<map_window_devices_stand_in>();
  map_window_shell* shell = &shared_stand_in<map_window_shell_stand_in>();
  map_device_commands* commands = &shared_stand_in<map_device_commands_stand_in>();
  map_stream_capture* stream = &shared_stand_in<map_stream_capture_stand_in>();
  manual_motion_link* motion = nullptr;  // none: the robot controls send nothing
  // The radio profiles and device 0's rows the robot search reads and changes; none: the
  // search reports every setting unknown and starts nothing.
  robot_search_radio* radio = nullptr;
  robot_search_device0* modem = nullptr;
  map_floor_plans* floors = &shared_stand_in<map_floor_plans_stand_in>();
  map_window_map_edits* edits = &shared_stand_in<map_window_map_edits_stand_in>();
  map_window_status* status = &shared_stand_in<map_window_status_stand_in>();
  map_file_commands* map_files = &shared_stand_in<map_file_commands_stand_in>();
  // The robot short-info popup that the map shows over a robot; none: no popup.
  class Trobot_shortinf_form* robot_info = nullptr;
  // The tables, the channel panel, the status texts and the toolbar cells painted on the map.
  map_tables_data* tables = &shared_stand_in<map_tables_data_stand_in>();
  sensor_panel_link* sensors = &shared_stand_in<sensor_panel_link_stand_in>();
  status_overlay_source* overlays = &shared_stand_in<status_overlay_source_stand_in>();
  map_toolbar_links* toolbar = &shared_stand_in<map_toolbar_links_stand_in>();
  // The window puts its own player and recorder cells here when it is made.
  toolbar_player_cells* player_cells = &shared_stand_in<toolbar_player_cells_stand_in>();
  // The player, recorder and curve cells: the track curves' pick, the recorder, the live
  // data's curve and real-time player settings.
  player_track_store* player = &shared_stand_in<player_track_store_stand_in>();
  recorder_cells_source* recorder = &shared_stand_in<recorder_cells_source_stand_in>();
  map_live_settings* live = &shared_stand_in<map_live_settings_stand_in>();
  // The bottom button rows and the top buttons: the submap list and super-map, the robot
  // window and device 0.
  map_rows_source* rows = &shared_stand_in<map_rows_source_stand_in>();
  robot_panels_source* panels = &shared_stand_in<robot_panels_source_stand_in>();
  map_firmware_opener* firmware = &shared_stand_in<map_firmware_opener_stand_in>();
  map_device_windows* device_windows = &shared_stand_in<map_device_windows_stand_in>();
  map_shortcut_windows* shortcut_windows = &shared_stand_in<map_shortcut_windows_stand_in>();
  map_test_benches* benches = &shared_stand_in<map_test_benches_stand_in>();
  // The port submenu of device 0's popup: the modem port's connection manager.
  modem_port_menu* ports = &shared_stand_in<map_port_menu_stand_in>();
  map_parameter_panel* panel = &shared_stand_in<map_parameter_panel_stand_in>();
  map_admin_links* admin = &shared_stand_in<map_admin_links_stand_in>();
};

}  // namespace vz
