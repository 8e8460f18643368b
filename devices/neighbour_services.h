// What the request items and device records ask of the rest of the program and of
// library exports that are not wired in yet. Each entry is one replaceable function
// whose empty default gives the neutral answer (not busy, no stream, link up, nothing
// armed...), so that the device code runs on its own and tests set only what they probe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vz {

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
};

neighbour_services& neighbours();

// Calls that fall back to the neutral answer when nothing is installed.
bool call_or(const std::function<bool()>& fn, bool fallback);
void journal(const std::string& text);

}  // namespace vz
