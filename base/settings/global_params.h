// The program-wide settings: one object holding every setting of global_params.ini, read
// once at start-up and rewritten whole after every change and at close. Other parts read
// and change the fields directly, then call save_global_params().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/settings/action_timer_count.h"
#include "base/settings/settings_keys.h"

namespace vz {

constexpr int kUdpModemsMax = 32;
constexpr int32_t kUdpModemDefaultPort = 49300;
constexpr const char* kUdpModemDefaultIp = "192.168.100.10";
constexpr int kTimerSubscriberCount = 64;
constexpr int kAddressCount = 256;
// Colours are in the 0x00BBGGRR order; this one is blue.
constexpr int32_t kDeviceDefaultColour = 16711680;
constexpr int32_t kSlidingWindowDefault = 8;

struct udp_modem_entry {
  std::string name;
  std::string ip;
  int32_t port = kUdpModemDefaultPort;
};

// The stored settings of one mobile beacon.
struct rovik_record {
  int32_t colour = kDeviceDefaultColour;
  bool colour_loaded = false;  // the file held a colour for this address
  std::string name;
  bool track_visible = true;
  float gyro_zero_x = 0, gyro_zero_y = 0, gyro_zero_z = 0;
  double gyro_zero_time = 0;  // day-based date-time
  bool gyro_zero_valid = false;  // set on load when gyro_zero_time is not 0
  bool abs_calibration = false;
  int32_t sliding_window = kSlidingWindowDefault;
  bool seen = false;  // the address was in the mobile-beacon list during this run
};

struct robot_record {
  bool loaded = false;
  int32_t colour = kDeviceDefaultColour;
};

struct global_params {
#define VZ_KEY(kind, name, def, rule, lo, hi) key_type_t<key_kind::kind> name = def;
#define VZ_FLOAT(name, decimals, def, rule, lo, hi) float name = def;
#define VZ_TEXT(name, def, rule, words) std::string name = def;
#define VZ_GROUP(group)
#include "base/settings/settings_keys.inc"
#undef VZ_KEY
#undef VZ_FLOAT
#undef VZ_TEXT
#undef VZ_GROUP

  // Entries 0 .. udp_modems_count - 1 are the modems reached over UDP; udp_modem_sel selects
  // one, and udp_modem_ip and udp_modem_port mirror it after normalisation.
  std::array<udp_modem_entry, kUdpModemsMax> udp_modems{};

  // Overrides of the action timers, 0 meaning none: the interval in ms of timers 1..8 (at
  // index n - 1), and the timer of subscribers 1..64. The action timers apply them.
  std::array<int32_t, kActionTimerCount> action_timer_interval{};
  std::array<int32_t, kTimerSubscriberCount> timer_subscriber_timer{};

  // One record per radio address 0..255.
  std::array<rovik_record, kAddressCount> rovik_settings{};
  std::array<robot_record, kAddressCount> robot_settings{};

  // The file held a map view offset; loading never clears it.
  bool map_view_shift_stored = false;
  // The map view centre was stored; map_view_cx and map_view_cy are written only while set.
  bool map_view_centre_stored = false;

  // Every setting at its built-in default, with a one-entry modem list.
  global_params();

  // The record of an address 0..255; nothing for any other address.
  rovik_record* rovik_settings_slot(int address);
  robot_record* robot_settings_slot(int address);

  // One entry: the default name of index 0 at 192.168.100.10:49300, selected.
  void reset_udp_modem_list();
  // Repairs the list (count 1..32, names, addresses, ports, selection) and mirrors the
  // selected entry into udp_modem_ip and udp_modem_port.
  void normalize_udp_modem_list();
  void select_udp_modem(int index);
  // The entry's caption in the status bar's modem menu.
  std::string udp_modem_menu_caption(int index) const;

  bool rhu_fusion_without_state_poll() const;
  bool post_track_enabled() const;
  bool rovik_only_source_off() const;
};

// "hubrex " and index + 1.
std::string udp_modem_default_name(int index);

// ---- The program's one settings object and its file ----

global_params& gparams();

// Set when the settings file did not exist at start-up (the main window then opens maximised).
extern bool settings_file_missing;
// Set by two windows while they copy apply_default_after_update into each other.
extern bool apply_default_sync_guard;

// The settings file in the program folder.
std::string global_params_path();

void set_global_params_defaults();
// Reads the file once at start-up; answers whether it existed. On an installation's first
// start a file that has apply_default_after_update off gets it switched on and is rewritten.
// A file that holds no setting is kept beside under a dated name (the defaults are used
// and the operator is told); each refused value gets an events-log line.
bool load_global_params(bool first_start);
// Rewrites the whole file. The old file stays intact until the new one is complete; a
// failure throws std::system_error.
void save_global_params();

// What a load found wrong with the file, for the program to tell: a file that is there but
// holds no setting at all (binary garbage, a file that cannot be read), and the values
// refused because no port or size can be them ("key= value" as the file gives them).
struct settings_load_notes {
  bool unreadable = false;
  std::vector<std::string> refused;
};

// The same on a given object and file; notes, when given, gather what was wrong with it.
bool load_global_params(global_params& p, const std::string& path, bool first_start,
                        settings_load_notes* notes = nullptr);
void save_global_params(const global_params& p, const std::string& path);
// The file's text as save_global_params writes it.
std::string global_params_text(const global_params& p);

// The action timers install this hook; apply_timer_overrides hands it both override tables
// with every negative override as 0. Loading calls it.
using timer_overrides_fn = std::function<void(const std::array<int32_t, kActionTimerCount>& intervals,
                                              const std::array<int32_t, kTimerSubscriberCount>& subscriber_timers)>;
timer_overrides_fn& timer_overrides_hook();
void apply_timer_overrides(const global_params& p);

// Setters of the program's settings that write the file.
void set_rhu_fusion_to_map(bool on);  // rhu_state_poll becomes the opposite
void set_twin_guard_expel_pre8(bool on);

// This program computes no track of its own; callers draw only what the devices sent.
bool vodudoduz_computes_track();
std::string no_track_hint();

}  // namespace vz
