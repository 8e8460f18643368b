// What the request items and device records ask of the rest of the program and of
// library exports that are not wired in yet. Each entry is one replaceable function
// whose empty default gives the neutral answer (not busy, no stream, link up, nothing
// armed...), so that the device code runs on its own and tests set only what they probe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vz {

class defaults_portions;
class trobot_vodudoduz_parameters;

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
  std::function<int32_t()> modem_comport_num;   // port number of the current serial port (1: none)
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
  std::function<bool(uint8_t type, uint8_t variant)> device_is_imu_variant;
  // The range matrix learns whether a channel of an address is in use.
  std::function<void(int32_t address, int channel, bool in_use)> range_channel_in_use;

  // Misc commands and the default-settings upload.
  std::shared_ptr<defaults_portions> defaults;  // the portions of the loaded defaults
  std::function<std::string(const trobot_vodudoduz_parameters&)> device_display_name;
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
