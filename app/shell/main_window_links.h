// What the main window, its menus, its status bar and its periodic work ask of the other
// parts of the program: the device list, the map window, stream processing, the firmware
// update, the map data and the tool windows. Each part fills its slots when it starts;
// an empty slot gives the neutral answer (nothing exists, nothing runs, nothing to show),
// so the main window works before those parts do.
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

struct main_window_links {
  // ---- Identity ----
  std::function<std::string()> version_text;  // the program's version, major.minor.build

  // ---- Firmware update and bench lock ----
  std::function<bool()> fw_update_busy;
  std::function<void()> fw_com_timeouts_check;  // every tick of timer 1
  std::function<void()> flash_tick;
  std::function<std::string(const QFont& font, int width)> flash_band_text;
  std::function<std::string()> flash_banner_text;
  std::function<void(bool on)> flash_band_set_legacy;
  std::function<void(const std::string& tag, const std::string& text)> flash_journal;
  std::function<void(QWidget* main_window)> fw_open_for_selected;  // places nothing itself
  std::function<bool()> fw_window_shown;
  std::function<QWidget*()> fw_window;
  std::function<void()> bench_lock_tick;
  std::function<std::string()> bench_lock_banner_text;
  std::function<void()> handover_tick;  // every tick of timer 2

  // ---- Device list ----
  std::function<void(connection_facts&)> connection;
  std::function<bool()> device_list_exists;
  std::function<std::optional<int32_t>()> location_update_mode;  // device 0's row; none: no device 0
  std::function<void(double rate)> set_system_rate_row;
  std::function<void(double rate, bool no_data)> set_rovik_rate_row;
  std::function<void(bool has, double rate)> show_rovik_fix_rate_row;
  std::function<bool()> high_resolution_mode;
  std::function<bool()> device0_link_stale;
  std::function<bool()> device0_active;
  std::function<bool()> port_opened;
  std::function<void()> deactivate_all;
  std::function<void()> relayout_device_buttons;
  std::function<void()> update_selected_applicability;
  std::function<bool()> selected_is_robot;
  std::function<bool()> selected_is_device0;
  std::function<std::optional<uint8_t>()> selected_type_code;
  std::function<std::optional<uint8_t>()> device0_type_code;
  std::function<bool()> usb_ports_list_changed;
  std::function<void()> refresh_ext_usb_units;

  // ---- Stream processing and outputs ----
  std::function<double()> rovik_stream_rate_hz;
  std::function<fix_rate_summary()> fix_rates;
  std::function<std::optional<int64_t>()> modem_clock_now_ms;
  std::function<std::string()> stream_timing_text;
  std::function<int32_t()> udp_position_server_port;  // 0 none, below 0 not opened

  // ---- Modem port connection manager ----
  std::function<std::vector<port_entry>(int32_t& current_number)> modem_port_list;
  std::function<bool()> modem_via_udp;
  std::function<bool()> modem_on_fixed_port;
  std::function<void(int32_t tag)> port_menu_choose;

  // ---- Map window, map data and side windows ----
  std::function<int32_t()> view_plane;
  std::function<void(int slot, const std::string& text, double seconds, uint32_t colour)> post_map_message;
  std::function<void(const std::string& line1, double seconds, uint32_t colour)> show_map_notice;
  std::function<void()> stream_capture_off;
  std::function<void()> map_redraw;
  std::function<void()> recalc_left_buttons;
  std::function<void()> refresh_curve_buttons;
  std::function<bool(int panel)> panel_shown;  // 0 top, 1 right, 2 bottom
  std::function<void(int panel, bool shown)> set_panel_shown;
  std::function<void()> prepare_robot_control;
  std::function<bool()> beacons_autodetect;
  std::function<void(bool on)> set_beacons_autodetect;
  std::function<void(bool on, bool persist, const std::string& source)> set_tx_radio_block_policy;
  std::function<bool()> map_changed;
  std::function<void()> delayed_map_save_check;
  std::function<bool()> auto_map_build_shown;
  std::function<void(const std::string& name)> auto_map_build_save_state;
  std::function<void()> request_monitor_check;
  std::function<bool()> imu_3d_window_shown;
  std::function<void(bool shown)> show_imu_3d_window;
  // None unless the device list, the map window and the accelerometer, gyroscope and
  // 3D orientation windows exist and a device is selected.
  std::function<std::optional<imu_hint_facts>()> imu_hints;
  std::function<void()> submaps_clear;
  std::function<bool()> beacon_bench_shown;
  std::function<void()> beacon_bench_check;
  std::function<bool()> robot_bench_shown;
  std::function<void()> robot_bench_check;
  std::function<void(bool selected_is_robot)> open_test_bench;  // "Devices multitest"
  std::function<bool()> symb_processors_exist;
  std::function<void(bool flag)> symb_processors_refresh;
  std::function<void()> symb_processors_update;

  // Opening another part's window from a menu item, by the item's name. An item whose
  // window is not there yet does nothing.
  std::map<std::string, std::function<void()>> open_window;
};
main_window_links& window_links();

// Calls that fall back to the neutral answer when the slot is empty.
bool link_or(const std::function<bool()>& fn, bool fallback = false);
void link_run(const std::function<void()>& fn);
void open_window_of(const std::string& item_name);
// The version text link, or this program's own version when nothing fills it.
std::string program_version_text();

}  // namespace vz
