// What the radio change log writes of a device: its role, its short CPU id, the data-rate
// text of a radio profile, the power-state and broadcast texts, and the command line that
// replays a change; and the transaction that keeps a device's radio settings before
// default settings overwrite them, so that a unit lost after the apply can be found again.
// Also the device-parameter helpers other areas ask: the waking countdown, the tracking
// quality threshold, rovik mode. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

class trobot_vodudoduz_parameters_basedev;
class trobot_vodudoduz_parameters;
class trobots_list;
class tradio_change_logger;

// "MODEM", "ROVIK", "BEACON" or "DEVICE".
std::string journal_device_kind_text(const trobot_vodudoduz_parameters* d);
// The short CPU-id text; empty without a device or its CPU-id row.
std::string journal_device_cpu_text(const trobot_vodudoduz_parameters* d);
// "38", "100", "500", "400", "200" for profiles 0 to 4, else "unknown_id_" + the id.
std::string radio_profile_kbps_text(int32_t profile_id);
std::string sleep_state_text(bool sleeping);
std::string sleep_command_text(bool sleep, bool broadcast, int32_t address);
std::string broadcast_note_text(bool broadcast);
// The command that replays a profile or address change; "MANUAL" when there is none.
std::string replay_command_text(int32_t action_id, const std::string& previous, const std::string& next);

// The radio settings a device holds before default settings are applied to it.
struct defaults_apply_values {
  std::string role;
  std::string cpu;
  int32_t address = 0;
  int32_t radio_profile = -1;  // the device code of the "Radio profile" row
  int32_t channel = 0;         // the raw channel of the main radio block
  std::string base_freq_text;  // the main block's base frequency as shown
  int32_t band = 0;            // the band the "Profile" row keeps
  std::string update_rate_text;
};
defaults_apply_values defaults_apply_values_of(const trobot_vodudoduz_parameters& d);
// One transaction of seven rows (the values held before the apply); closed also when a
// row fails.
void journal_defaults_apply(tradio_change_logger& log, const defaults_apply_values& values,
                            const std::string& source);
void journal_defaults_apply(const trobot_vodudoduz_parameters* d, const std::string& source);

// The waking-up countdown's start: 20 x (device 0's improved sleep period + 1) while device
// 0 is an active modem other than type 24 with improved sleep on, else 150.
int32_t wake_countdown_start(trobots_list* list);
// The quality lies below device 0's "Tracking quality threshold, %"; false without a list.
bool below_tracking_quality_threshold(trobots_list* list, int32_t quality);
// The device's rovik-mode row is on, or it is a robot type.
bool rovik_mode_or_robot(const trobot_vodudoduz_parameters& d);
// The list's "Service zones active" row is on; false without a list.
bool service_zones_active(trobots_list* list);
// The code of the device's link (first) and position (second) failure status, 0 without
// a device. A mobile beacon whose own stream was heard lately (an own fix for the link, a
// usable fix for the position, within `rovik_own_stream_alive_ms`) is not reported failing
// while `rovik_alive_from_own_stream` is on.
int32_t link_failure_code(const trobot_vodudoduz_parameters* d);
int32_t fix_failure_code(const trobot_vodudoduz_parameters* d);
// The device when it is a device record, else nullptr.
trobot_vodudoduz_parameters* as_device_record(trobot_vodudoduz_parameters_basedev* device);

// The robot record of the map window's current robot; nullptr when none.
trobot_vodudoduz_parameters* current_robot(trobots_list* list);
// The device record whose button or map item opened the map window's device popup;
// nullptr when no device opened it or there is no list.
trobot_vodudoduz_parameters* popup_device(trobots_list* list);
// Millimetre coordinates: the running stream's mode while the main port streams, else
// device 0's "High resolution mode (mm)" row; true without a list.
bool high_resolution_mode(trobots_list* list);
// The same, and the distance table shows 3 decimals in it, else 2.
bool apply_high_resolution_mode(trobots_list* list);
// The map-build assistant is shown or building: rows it uses stay read-only meanwhile.
bool auto_map_build_active();

}  // namespace vz
