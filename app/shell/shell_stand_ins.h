// The stand-ins of the links the shell declares (main_window_links.h, startup.h): each
// gives the neutral answer of a part not built yet (nothing exists, nothing runs, nothing
// to show; a start-up step has nothing to do). window_links() and start_links() start
// with these; the wiring replaces each one whose part exists and notes those left.
//
// A part built only in part may derive its object from the stand-in, override what it
// has built and give the stand-in a name of its own ("shell -> device list (connection
// only)"): it is then listed under that name until it overrides everything.
#pragma once

#include <string>

#include "app/shell/main_window_links.h"
#include "app/shell/startup.h"
#include "base/state/stand_ins.h"

namespace vz {

// ---- main window ----

class connection_stand_in : public connection_view, public stand_in {
 public:
  // The default name lets the object be made without an argument, while a derived class for a
  // partly built part passes a name of its own.
  explicit connection_stand_in(std::string name = "shell -> connection facts") : stand_in(std::move(name)) {}
  // Leaves the struct as it came in, so the caller goes on with whatever values it set before the
  // call.
  void fill_connection(connection_facts&) override {}
};

// Answers as a list without devices: questions about device 0 and the selection get no or an empty
// value, and setters drop what they are given.
class device_list_view_stand_in : public device_list_view, public stand_in {
 public:
  explicit device_list_view_stand_in(std::string name = "shell -> device list") : stand_in(std::move(name)) {}
  bool exists() override { return false; }
  // Empty rather than 0, so that a missing device list cannot be taken for a mode that happens to
  // have the number 0.
  std::optional<int32_t> location_update_mode() override { return std::nullopt; }
  void set_system_rate_row(double) override {}
  void set_rovik_rate_row(double, bool) override {}
  void show_rovik_fix_rate_row(bool, double) override {}
  bool high_resolution_mode() override { return false; }
  // Agrees with device0_active() below: where device 0 is not active, no link of it is reported as
  // stale either.
  bool device0_link_stale() override { return false; }
  bool device0_active() override { return false; }
  bool port_opened() override { return false; }
  void deactivate_all() override {}
  void relayout_device_buttons() override {}
  void update_selected_applicability() override {}
  bool selected_is_robot() override { return false; }
  bool selected_is_device0() override { return false; }
  // Goes with the two selection answers above, both false. The caller must test the optional
  // before it reads a code.
  std::optional<uint8_t> selected_type_code() override { return std::nullopt; }
  bool usb_ports_list_changed() override { return false; }
  void refresh_ext_usb_units() override {}
  bool beacons_autodetect() override { return false; }
  // The value is not kept, so beacons_autodetect() still answers false after a call with true.
  void set_beacons_autodetect(bool) override {}
  void set_tx_radio_block_policy(bool, bool, const std::string&) override {}
};

// exist() is false, and a refresh or a request for a row does nothing; a row asked for here is not
// remembered for panels made later.
class parameter_panels_stand_in : public parameter_panels_view, public stand_in {
 public:
  explicit parameter_panels_stand_in(std::string name = "shell -> parameter panels") : stand_in(std::move(name)) {}
  bool exist() override { return false; }
  void refresh_all(bool) override {}
  void show_row_at_top(int32_t) override {}
};

class map_window_stand_in : public map_window_view, public stand_in {
 public:
  explicit map_window_stand_in(std::string name = "shell -> map window") : stand_in(std::move(name)) {}
  int32_t view_plane() override { return 0; }
  // Messages are dropped, not queued: what is posted while this object is the map link does not
  // appear in a map window that replaces it.
  void post_message(int, const std::string&, double, uint32_t) override {}
  void show_notice(const std::string&, double, uint32_t) override {}
  void stream_capture_off() override {}
  void redraw() override {}
  void recalc_left_buttons() override {}
  void refresh_curve_buttons() override {}
  // Without the map its side panels count as shown, so the View menu offers to hide them.
  bool panel_shown(int) override { return true; }
  void set_panel_shown(int, bool) override {}
  void prepare_robot_control() override {}
  void virtual_pen_click() override {}
  // Stays false after virtual_pen_click(), which changes nothing, so a caller must not expect a
  // click to toggle it.
  bool virtual_pen_checked() override { return false; }
};

// Reports no changed map, which fits the empty save check: nothing is pending that the check would
// have to write.
class map_data_view_stand_in : public map_data_view, public stand_in {
 public:
  explicit map_data_view_stand_in(std::string name = "shell -> map data") : stand_in(std::move(name)) {}
  bool map_changed() override { return false; }
  void delayed_map_save_check() override {}
  void submaps_clear() override {}
};

// The shown answers stay false even after open_test_bench(), so a caller that asks first has no
// bench to check.
class side_windows_stand_in : public side_windows_view, public stand_in {
 public:
  explicit side_windows_stand_in(std::string name = "shell -> side windows") : stand_in(std::move(name)) {}
  void request_monitor_check() override {}
  bool auto_map_build_shown() override { return false; }
  void auto_map_build_save_state(const std::string&) override {}
  bool beacon_bench_shown() override { return false; }
  void beacon_bench_check() override {}
  bool robot_bench_shown() override { return false; }
  void robot_bench_check() override {}
  void open_test_bench(bool) override {}
};

// Keeps no window state: show_imu_3d_window(true) is followed by imu_3d_window_shown() still
// answering false.
class imu_windows_stand_in : public imu_windows_view, public stand_in {
 public:
  explicit imu_windows_stand_in(std::string name = "shell -> IMU windows") : stand_in(std::move(name)) {}
  bool imu_3d_window_shown() override { return false; }
  void show_imu_3d_window(bool) override {}
  // An empty optional says that there are no hints at all, which a default imu_hint_facts could
  // not tell apart from real facts.
  std::optional<imu_hint_facts> imu_hints() override { return std::nullopt; }
};

// Reports no stream: rates are zero, texts are empty and the streaming flag is false, so the
// answers agree with one another.
class live_data_stand_in : public live_data_view, public stand_in {
 public:
  explicit live_data_stand_in(std::string name = "shell -> live data") : stand_in(std::move(name)) {}
  double rovik_stream_rate_hz() override { return 0; }
  fix_rate_summary fix_rates() override { return {}; }
  // No value rather than 0, because 0 ms could be read as a real clock time and used in a
  // calculation.
  std::optional<int64_t> modem_clock_now_ms() override { return std::nullopt; }
  std::string stream_timing_text() override { return {}; }
  // Port 0 is reserved in UDP, so it cannot be mistaken for the port of a running server.
  int32_t udp_position_server_port() override { return 0; }
  bool rovik_positions_streaming() override { return false; }
};

// Never busy, so work that waits for a firmware update to end is not held back by this object.
class firmware_update_stand_in : public firmware_update_view, public stand_in {
 public:
  explicit firmware_update_stand_in(std::string name = "shell -> firmware update") : stand_in(std::move(name)) {}
  bool busy() override { return false; }
  void com_timeouts_check() override {}
  void flash_tick() override {}
  std::string flash_band_text(const QFont&, int) override { return {}; }
  std::string flash_banner_text() override { return {}; }
  void set_flash_band_legacy(bool) override {}
  void flash_journal(const std::string&, const std::string&) override {}
  void open_for_selected(QWidget*) override {}
  bool window_shown() override { return false; }
  // Null goes with window_shown() being false; a caller that wants the widget must test the
  // pointer before using it.
  QWidget* window() override { return nullptr; }
};

// The banner text is empty, so nothing is put at the head of the main window's caption, and the
// tick has no lock to look at.
class bench_lock_stand_in : public bench_lock_view, public stand_in {
 public:
  explicit bench_lock_stand_in(std::string name = "shell -> bench lock") : stand_in(std::move(name)) {}
  void tick() override {}
  std::string banner_text() override { return {}; }
};

// The tick writes no status text, unlike handover_with_status, which sets the status bar's panel
// at each tick once the main window exists.
class port_handover_stand_in : public port_handover_view, public stand_in {
 public:
  explicit port_handover_stand_in(std::string name = "shell -> port hand-over") : stand_in(std::move(name)) {}
  void tick() override {}
};

// With these answers fill_port_menu() ticks the automatic search, since neither a network modem
// nor a fixed port is in use, and lists no serial port.
class modem_port_menu_stand_in : public modem_port_menu, public stand_in {
 public:
  explicit modem_port_menu_stand_in(std::string name = "shell -> modem port menu") : stand_in(std::move(name)) {}
  // The current number is left untouched. fill_port_menu() sets its own to 0 beforehand and reads
  // it only for listed ports, of which there are none here.
  std::vector<port_entry> ports(int32_t&) override { return {}; }
  bool via_udp() override { return false; }
  bool on_fixed_port() override { return false; }
  // The choice is dropped, so a menu filled again afterwards looks the same.
  void choose(int32_t) override {}
};

// ---- start-up ----

class startup_shell_stand_in : public startup_shell_steps, public stand_in {
 public:
  // One name covers the splash, the installation check and the hand-over, because a single object
  // answers for all three.
  explicit startup_shell_stand_in(std::string name = "start-up -> splash, installation, port hand-over")
      : stand_in(std::move(name)) {}
  void splash_show(QWidget*) override {}
  void splash_close(QWidget*) override {}
  void installation_check() override {}
  // Without the hand-over this program always owns the ports.
  bool arbitrate_ports() override { return true; }
  // Nothing has to be given back, because arbitrate_ports() above says yes without taking hold of
  // anything.
  void release_ports() override {}
};

class startup_port_stand_in : public startup_port_steps, public stand_in {
 public:
  explicit startup_port_stand_in(std::string name = "start-up -> modem port connection")
      : stand_in(std::move(name)) {}
  // Opens no port and shows no waiting notice; port_startup_of_shell does both, the notice first.
  void modem_link_start(QWidget*) override {}
};

// Each step returns at once and leaves no device data behind, so steps that follow must not count
// on a demo modem or a distance table from here.
class startup_device_stand_in : public startup_device_steps, public stand_in {
 public:
  explicit startup_device_stand_in(std::string name = "start-up -> device model") : stand_in(std::move(name)) {}
  void device_model_start() override {}
  void fill_demo_modem() override {}
  void raw_distances_start() override {}
  void distance_table_handlers() override {}
  void imu_angle_lock_default() override {}
};

class startup_panel_stand_in : public startup_panel_steps, public stand_in {
 public:
  explicit startup_panel_stand_in(std::string name = "start-up -> parameter panels") : stand_in(std::move(name)) {}
  // Neither pointer is kept, so the window and its status bar may go away without this object
  // being told.
  void hand_status_bar(QMainWindow*, tstatus_bar*) override {}
  void symb_processors_init() override {}
};

// The map steps may be called in whatever order the start-up uses, since none of them leaves
// anything for the next.
class startup_map_stand_in : public startup_map_steps, public stand_in {
 public:
  explicit startup_map_stand_in(std::string name = "start-up -> map window, map data") : stand_in(std::move(name)) {}
  void map_post_init_1() override {}
  void map_post_init_2() override {}
  void apply_saved_map_view() override {}
  void bind_user_input() override {}
  void floors_start() override {}
  void place_map_pages() override {}
  // False tells the caller that there are no floors, in keeping with floors_store(), which writes
  // nothing.
  bool floors_exist() override { return false; }
  void floors_store() override {}
};

// The closing steps are as empty as the starting ones: no log was opened and no callback
// registered here, so there is nothing to undo.
class startup_live_stand_in : public startup_live_steps, public stand_in {
 public:
  explicit startup_live_stand_in(std::string name = "start-up -> live data, outputs") : stand_in(std::move(name)) {}
  void load_tls() override {}
  void outputs_post_init() override {}
  void register_stream_callbacks() override {}
  void debug_regs_log_close() override {}
  void stream_logs_close() override {}
  void network_settings_store() override {}
};

// No picture is prepared and no bench opened by this object, so closing the benches has nothing to
// do.
class startup_side_window_stand_in : public startup_side_window_steps, public stand_in {
 public:
  explicit startup_side_window_stand_in(std::string name = "start-up -> oscilloscope, test benches")
      : stand_in(std::move(name)) {}
  void prepare_oscilloscope_picture() override {}
  void close_test_benches() override {}
};

}  // namespace vz
