// What the request items and device records ask of the rest of the program and of
// library exports that are not wired in yet. Each entry is one replaceable function
// whose empty default gives the neutral answer (not busy, no stream, link up, nothing
// armed...), so that the device code runs on its own and tests set only what they probe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include "tessaro.h"

namespace vz {

// What the ultrasound self-test window has chosen for its next dump.
struct selftest_window_options {
  uint8_t mode = 0;
  bool a_selector_at_first = false;  // one of its selectors is at its first entry
  uint8_t second = 0;
  uint8_t third = 0;  // the value of its third control
};
class trobot_vodudoduz_parameters;  // radio registers, robot control and reset hooks
struct tradio_settings_set;
class defaults_portions;

struct neighbour_services {
  // Program shell.
  std::function<bool()> busy_any;                          // a busy predicate holds
  std::function<bool()> app_closing;                       // the main window is closing
  std::function<bool()> stream_playback_or_update_active;  // log playback or firmware update
  std::function<void(const std::string&)> events_journal_write;
  bool redirect_leak_guard = true;  // setting redirect_leak_guard

  // Library: the current port and its stream reader.
  std::function<bool()> main_stream_active;     // the main port's stream reader is active
  std::function<bool()> udp_link_down_refused;  // the current port is a UDP port whose link is down
  std::function<bool()> port_opened;            // the current port is open
  // A one-request port selection: armed and not yet used / cancel it (true when one
  // was armed) / arm it for the zero-padded 16-byte port name.
  std::function<bool()> single_exchange_pending;
  std::function<bool()> single_exchange_cancel;
  std::function<void(const std::array<uint8_t, 16>&)> select_port_single_exchange;
  // Pauses the named port's stream reader for the given tenths of a second and waits
  // (at most 500 ms) for the reader to acknowledge.
  std::function<void(const std::string&, float)> pause_stream_reader;

  // Other parts of the program.
  std::function<void()> log_empty_record;  // an empty record into the position log
  // Restarts device 0's version read after a failed exchange with another device.
  std::function<void()> restart_modem_version_read;
  std::function<bool()> fw_update_stage_is_update;
  std::function<bool()> ultrasound_receive_windows_visible;  // receive, its twin, self-receive
  std::function<bool()> stream_capture_on;                   // the map window's stream capture
  std::function<bool()> battery_test_running;
  // The range matrix learns whether a channel of an address is in use.
  std::function<void(int32_t address, int channel, bool in_use)> range_channel_in_use;

  // Modem reads: the distance matrix, the map view and its state history, the device
  // list's answers, the position log and the self-test window.
  std::function<bool()> frozen_ranges_busy;      // the frozen-distances queue has work
  std::function<bool()> apply_next_frozen_range;  // false when none is left
  std::function<void()> refresh_submaps_copy;     // the map window's copy of the submaps list
  std::function<void(const pack_ultrasound_ranges&)> store_pack_ranges;
  std::function<bool()> map_loader_busy;
  std::function<int32_t()> submap_countdown;  // a submap change awaits the modem while above 0
  std::function<bool()> submaps_all_frozen;
  std::function<void(const devices_coordinates_pack&)> apply_devices_coordinates_pack;
  std::function<void(const last_ultrasound_ranges&, bool all_frozen)> store_coordinates_pack_ranges;
  std::function<void(const imu_via_modem&)> coordinates_pack_imu_answer;
  // The stream-log blocks of one pass; a block not read has no entries.
  std::function<void(const stream_log* blocks, int count)> log_stream_records_pump;
  std::function<void(bool)> set_map_state_flag;
  std::function<selftest_window_options()> selftest_window;
  // ---- Radio register blocks, robot movement, oscilloscope, interface tests, reset ----
  using device_ref = trobot_vodudoduz_parameters&;
  std::function<std::string(const trobot_vodudoduz_parameters&)> device_display_name;
  // The events log (category, text); the program's events log file when not replaced.
  std::function<void(const std::string&, const std::string&)> events_log_write;
  std::function<void(device_ref, const tradio_settings_set&)> apply_radio_regs;  // a block read
  std::function<void(device_ref, const std::string&)> map_load_progress_text;
  std::function<void(device_ref, const std::string&)> map_load_progress_step;
  std::function<void(device_ref)> refresh_device_caption;
  std::function<void(device_ref, bool force, bool ignore_sleeping)> write_routed_device_params;
  std::function<void(device_ref)> refresh_rhu_unit;  // and lay out the device buttons again
  // The robot odometry window: a stop is pending / the outcome of a movement command.
  std::function<void(device_ref)> robot_odometry_pending_stop;
  std::function<void(device_ref, bool ok)> robot_odometry_told;
  // The map window's robot control and its robot program state.
  std::function<bool()> map_robot_control_on;
  std::function<void(int state)> set_robot_demo_state;
  std::function<void(double seconds)> set_robot_demo_pending;
  // The ultrasound receive window, while it is shown and counts frames.
  std::function<bool()> receive_window_counts_frames;
  std::function<void(int32_t lost)> receive_window_lost_frames;
  // The test database window: (test number, result byte, ok byte, device).
  std::function<void(int32_t, uint8_t, uint8_t, trobot_vodudoduz_parameters*)> interfaces_test_result;
  // The reset tracker: (address, display name, EXT-USB unit).
  std::function<void(int32_t, const std::string&, bool)> reset_tracker_register;

  // Device record: windows and program state its colours and predicates read.
  // The colour picked in the colour dialog while that dialog edits the given record.
  std::function<std::optional<uint32_t>(const trobot_vodudoduz_parameters*)> colour_dialog_pick;
  std::function<bool()> floor_plan_shown;
  std::function<bool()> main_window_exists;
  std::function<bool()> left_mouse_held;
  std::function<bool()> right_mouse_held;
  std::function<bool()> log_player_active;     // a log is played back
  std::function<bool()> fw_window_busy_any;    // the firmware update window is open
  std::function<bool(const trobot_vodudoduz_parameters*)> device_is_lost;
  // The program-wide show-on-map flag of an address.
  std::function<void(int32_t address, bool shown)> show_on_map_flag;
  std::function<bool()> map_submap_selected;    // the map view has a submap selected
  std::function<bool()> submap_rows_modified;   // one of the device list's submap rows
  // Misc commands and the default-settings upload.
  std::shared_ptr<defaults_portions> defaults;  // the portions of the loaded defaults
  // The map window's information list and its left and right message panels: text,
  // seconds shown, colour (0x00BBGGRR).
  std::function<void(const std::string&, int, uint32_t)> info_message;
  std::function<void(const std::string&, int, uint32_t)> left_panel_message;
  std::function<void(const std::string&, int, uint32_t)> right_panel_message;
  // Options of the default-settings application: keep the radio settings; keep them
  // once after a firmware update (and clear that one-shot option).
  std::function<bool()> keep_radio_option;
  std::function<bool()> keep_radio_after_update_once;
  std::function<void()> clear_keep_radio_after_update_once;
  // Writes the device's radio register block back as it is.
  std::function<void(trobot_vodudoduz_parameters&)> write_radio_block;
  // The firmware update learns that the defaults reached the unit with this CPU id.
  std::function<void(const std::array<uint8_t, 12>&)> defaults_applied_to_cpu;
  std::function<void()> clear_submaps_list;
  std::function<void()> reset_submap_state;  // the device list's submap state
  // Device 0's map-erase marks: the submap-pending mark is cleared; the erase command
  // ended (mode_one: its data byte was 1, a pending erase request becomes a done one,
  // else the map-erase mark is cleared); the erase-pending mark is cleared.
  std::function<void()> submap_pending_clear;
  std::function<void(bool mode_one)> map_erase_command_done;
  std::function<void()> map_erase_pending_clear;
  // The command file's completion callback of a router-timings command: ok, status
  // byte, display name of the device ("?" without one). Empty when none is registered.
  std::function<void(bool, uint8_t, const std::string&)> router_timings_done;
  std::function<void(bool ok)> radio_scan_started;                   // the radio scan window
  std::function<void(trobot_vodudoduz_parameters&)> architecture_row_unmodified;
  std::function<void(bool ok)> supermap_command_completed;
  std::function<void(uint8_t value)> cpu_gated_command_done;         // the device list
  std::function<void(trobot_vodudoduz_parameters&, bool ok)> report_yaw_setup;
};

neighbour_services& neighbours();

// Calls that fall back to the neutral answer when nothing is installed.
bool call_or(const std::function<bool()>& fn, bool fallback);
void journal(const std::string& text);

}  // namespace vz
