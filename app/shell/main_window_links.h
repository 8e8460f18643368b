// What the main window, its menus, its status bar and its periodic work ask of the other
// parts of the program, one small interface per part that will provide it: the device
// list, the parameter panels, the map window, the map data, the side windows, the IMU
// windows, the live data, the firmware update, the bench lock, the port hand-over and the
// modem port connection. The wiring plugs each part's implementation into window_links();
// until a part exists its link holds a named stand-in (shell_stand_ins.h) that gives the
// neutral answer (nothing exists, nothing runs, nothing to show), and the program lists
// every stand-in still plugged at start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QFont;
class QWidget;

namespace vz {

// What the connection text tells about the units on the ports.
struct connection_unit {
  std::string caption;    // model caption
  std::string port_name;  // the unit's own port (EXT-USB units)
  bool is_rhu = false;    // a radio-to-USB receiver: its stream state follows
  int32_t stream_state = 0;
};
struct connection_facts {
  bool port_open = false;  // the library reports the modem port open
  bool device_list = false;
  bool device0 = false;
  std::string device0_caption;
  uint8_t device0_type = 0;
  std::string modem_port_name;            // the modem port's own name (ttyACM0)
  std::vector<connection_unit> ext_units;  // the EXT-USB units, in list order
  bool not_main_modem = false;            // device 0 is not the recorded main modem
  std::string main_modem_id;              // the recorded main modem's identifier text
};

// The first statistics channel's fix-rate summary.
struct fix_rate_summary {
  std::string text;
  bool has_result = false;  // the channel has data
  double rate_hz = 0;
};

// What the "IMU via modem" hints look at.
struct imu_hint_facts {
  uint8_t device0_type = 0;
  uint8_t selected_type = 0;
  bool accel_shown = false;
  bool gyro_shown = false;
  bool orientation_shown = false;
  int32_t imu_via_modem = 0;  // 1 fusion data, 2 raw data
  bool raw_acceleration = false;
  bool raw_gyroscope = false;
  bool fusion_quaternion = false;
};

struct port_entry {
  uint8_t number = 255;  // 255: none
  std::string name;      // at most 15 characters
  bool main = false;     // the library's main port
};

// The connection text's facts about the port, the device list and its units.
class connection_view {
 public:
  virtual void fill_connection(connection_facts& facts) = 0;

 protected:
  ~connection_view() = default;
};

// The device list: its rows, its selection and the device buttons.
class device_list_view {
 public:
  virtual bool exists() = 0;
  // Device 0's location update mode row; none without device 0.
  virtual std::optional<int32_t> location_update_mode() = 0;
  virtual void set_system_rate_row(double rate) = 0;
  virtual void set_rovik_rate_row(double rate, bool no_data) = 0;
  virtual void show_rovik_fix_rate_row(bool has, double rate) = 0;
  virtual bool high_resolution_mode() = 0;
  virtual bool device0_link_stale() = 0;
  virtual bool device0_active() = 0;
  virtual bool port_opened() = 0;
  virtual void deactivate_all() = 0;
  virtual void relayout_device_buttons() = 0;
  virtual void update_selected_applicability() = 0;
  virtual bool selected_is_robot() = 0;
  virtual bool selected_is_device0() = 0;
  virtual std::optional<uint8_t> selected_type_code() = 0;
  virtual bool usb_ports_list_changed() = 0;
  virtual void refresh_ext_usb_units() = 0;
  virtual bool beacons_autodetect() = 0;
  virtual void set_beacons_autodetect(bool on) = 0;
  virtual void set_tx_radio_block_policy(bool on, bool persist, const std::string& source) = 0;

 protected:
  ~device_list_view() = default;
};

// The parameter panels of the selected device ("symbolic vodudoduz" processors).
class parameter_panels_view {
 public:
  virtual bool exist() = 0;
  virtual void refresh_all(bool flag) = 0;
  // Scrolls the panel so that the grid row stands at its top (as far as the grid lets it);
  // a row outside the grid is left alone.
  virtual void show_row_at_top(int32_t grid_row) = 0;

 protected:
  ~parameter_panels_view() = default;
};

// The map window and its view.
class map_window_view {
 public:
  virtual int32_t view_plane() = 0;
  // A line of the map's message list, by slot.
  virtual void post_message(int slot, const std::string& text, double seconds, uint32_t colour) = 0;
  virtual void show_notice(const std::string& line1, double seconds, uint32_t colour) = 0;
  virtual void stream_capture_off() = 0;
  virtual void redraw() = 0;
  virtual void recalc_left_buttons() = 0;
  virtual void refresh_curve_buttons() = 0;
  virtual bool panel_shown(int panel) = 0;  // 0 top, 1 right, 2 bottom
  virtual void set_panel_shown(int panel, bool shown) = 0;
  virtual void prepare_robot_control() = 0;
  virtual void virtual_pen_click() = 0;
  virtual bool virtual_pen_checked() = 0;

 protected:
  ~map_window_view() = default;
};

// The map data: the map's changes, its delayed save and the submaps.
class map_data_view {
 public:
  virtual bool map_changed() = 0;
  virtual void delayed_map_save_check() = 0;
  virtual void submaps_clear() = 0;

 protected:
  ~map_data_view() = default;
};

// The side windows the main window looks after: the request monitor, the automatic map
// build and the test benches.
class side_windows_view {
 public:
  virtual void request_monitor_check() = 0;
  virtual bool auto_map_build_shown() = 0;
  virtual void auto_map_build_save_state(const std::string& name) = 0;
  virtual bool beacon_bench_shown() = 0;
  virtual void beacon_bench_check() = 0;
  virtual bool robot_bench_shown() = 0;
  virtual void robot_bench_check() = 0;
  virtual void open_test_bench(bool selected_is_robot) = 0;  // "Devices multitest"

 protected:
  ~side_windows_view() = default;
};

// The IMU windows: the 3D orientation view and what the "IMU via modem" hints look at.
class imu_windows_view {
 public:
  virtual bool imu_3d_window_shown() = 0;
  virtual void show_imu_3d_window(bool shown) = 0;
  // None unless the device list, the map window and the accelerometer, gyroscope and
  // 3D orientation windows exist and a device is selected.
  virtual std::optional<imu_hint_facts> imu_hints() = 0;

 protected:
  ~imu_windows_view() = default;
};

// Stream processing and the data outputs.
class live_data_view {
 public:
  virtual double rovik_stream_rate_hz() = 0;
  virtual fix_rate_summary fix_rates() = 0;
  virtual std::optional<int64_t> modem_clock_now_ms() = 0;
  virtual std::string stream_timing_text() = 0;
  virtual int32_t udp_position_server_port() = 0;  // 0 none, below 0 not opened
  // The mobile beacons' positions stream (whatever clock or own fixes come with them).
  virtual bool rovik_positions_streaming() = 0;

 protected:
  ~live_data_view() = default;
};

// The firmware update and its flash band.
class firmware_update_view {
 public:
  virtual bool busy() = 0;
  virtual void com_timeouts_check() = 0;  // every tick of timer 1
  virtual void flash_tick() = 0;
  virtual std::string flash_band_text(const QFont& font, int width) = 0;
  virtual std::string flash_banner_text() = 0;
  virtual void set_flash_band_legacy(bool on) = 0;
  virtual void flash_journal(const std::string& tag, const std::string& text) = 0;
  virtual void open_for_selected(QWidget* main_window) = 0;  // places nothing itself
  virtual bool window_shown() = 0;
  virtual QWidget* window() = 0;

 protected:
  ~firmware_update_view() = default;
};

// The bench lock banner: its check and the text the caption starts with.
class bench_lock_view {
 public:
  virtual void tick() = 0;
  virtual std::string banner_text() = 0;

 protected:
  ~bench_lock_view() = default;
};

// The port hand-over with the companion 3D viewer, every tick of timer 2.
class port_handover_view {
 public:
  virtual void tick() = 0;

 protected:
  ~port_handover_view() = default;
};

// The modem port connection manager, as the status bar's port popup uses it.
class modem_port_menu {
 public:
  virtual std::vector<port_entry> ports(int32_t& current_number) = 0;
  virtual bool via_udp() = 0;
  virtual bool on_fixed_port() = 0;
  virtual void choose(int32_t tag) = 0;

 protected:
  ~modem_port_menu() = default;
};

// Every link holds an object: the stand-in until the wiring plugs the part's own.
struct main_window_links {
  main_window_links();

  connection_view* connection;
  device_list_view* devices;
  parameter_panels_view* panels;
  map_window_view* map;
  map_data_view* map_data;
  side_windows_view* side_windows;
  imu_windows_view* imu_windows;
  live_data_view* live;
  firmware_update_view* firmware;
  bench_lock_view* bench_lock;
  port_handover_view* handover;
  modem_port_menu* ports;

  // Opening another part's window from a menu item, by the item's name; each window
  // adds its opener when its part is wired, as the window registry takes its maker. An
  // item whose window is not there yet does nothing.
  std::map<std::string, std::function<void()>> open_window;
};
main_window_links& window_links();

void open_window_of(const std::string& item_name);
// The parameter panels show the selected device anew, when they exist.
void refresh_parameter_panels();
void show_parameter_panel_row_at_top(int32_t grid_row);
// This program's version, major.minor.build.
std::string program_version_text();

}  // namespace vz
