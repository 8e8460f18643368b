/*
 * Keeps the program's settings object, repairs its UDP modem list and ties both to the settings
 * file. Loading and saving go through one shared view, which remembers the file so that a save can
 * merge with what another copy of the program wrote. The modem list is kept in a repaired state,
 * with the selected entry mirrored into the single address and port fields, so code that changes
 * the list directly has to normalise it afterwards. The setters at the end change fields and write
 * the file at once.
 */
#include "base/settings/global_params.h"
#include "base/settings/settings_merge.h"

#include <filesystem>
#include <system_error>

#include "base/logs/events_log.h"
#include "base/settings/settings_readers.h"
#include "base/settings/settings_writer.h"
#include "base/strings/string_table.h"
#include "base/util/file_stamps.h"
#include "base/util/program_folder.h"

namespace vz {

bool settings_file_missing = false;
bool apply_default_sync_guard = false;

global_params::global_params() { reset_udp_modem_list(); }

rovik_record* global_params::rovik_settings_slot(int address) {
  return address >= 0 && address < kAddressCount ? &rovik_settings[size_t(address)] : nullptr;
}

robot_record* global_params::robot_settings_slot(int address) {
  return address >= 0 && address < kAddressCount ? &robot_settings[size_t(address)] : nullptr;
}

std::string udp_modem_default_name(int index) { return "hubrex " + std::to_string(index + 1); }

void global_params::reset_udp_modem_list() {
  udp_modems[0] = {udp_modem_default_name(0), kUdpModemDefaultIp, kUdpModemDefaultPort};
  udp_modems_count = 1;
  udp_modem_sel = 0;
  normalize_udp_modem_list();
}

// The count is settled first, because the loop and the selection check rely on it. The mirror
// comes last, so it copies an entry that is already repaired: with three entries, a selection of 5
// becomes 0 and entry 0 is mirrored.
void global_params::normalize_udp_modem_list() {
  if (udp_modems_count > kUdpModemsMax) udp_modems_count = kUdpModemsMax;
  if (udp_modems_count < 1) {
    udp_modems_count = 1;
    // An empty list is rebuilt from the mirrored address and port, so the address in use survives
    // the loss of the list.
    udp_modems[0] = {udp_modem_default_name(0), udp_modem_ip, udp_modem_port};
  }
  for (int i = 0; i < udp_modems_count; ++i) {
    auto& e = udp_modems[size_t(i)];
    e.name = std::string(trim_below_33(e.name));
    if (e.name.empty()) e.name = udp_modem_default_name(i);
    e.ip = std::string(trim_below_33(e.ip));
    if (e.port < 0 || e.port > 65535) e.port = kUdpModemDefaultPort;
  }
  if (udp_modem_sel < 0 || udp_modem_sel >= udp_modems_count) udp_modem_sel = 0;
  udp_modem_ip = udp_modems[size_t(udp_modem_sel)].ip;
  udp_modem_port = udp_modems[size_t(udp_modem_sel)].port;
}

// Any index may be passed: normalising turns one outside the list into 0 and then updates the
// mirror.
void global_params::select_udp_modem(int index) {
  udp_modem_sel = index;
  normalize_udp_modem_list();
}

std::string global_params::udp_modem_menu_caption(int index) const {
  // The count is a public field and may exceed the array until it is normalised, hence the second
  // upper bound.
  if (index < 0 || index >= udp_modems_count || index >= kUdpModemsMax) return "hubrex via UDP...";
  const auto& e = udp_modems[size_t(index)];
  if (e.ip.empty()) return e.name + " via UDP...";
  return e.name + " via UDP (" + e.ip + ":" + std::to_string(e.port) + ")";
}

bool global_params::rhu_fusion_without_state_poll() const { return rhu_fusion_to_map && !rhu_state_poll; }

// A post_track of 1 wins over everything; with any other value, both view_advanced and
// post_off_client must be off.
bool global_params::post_track_enabled() const {
  if (post_track == 1) return true;
  return !view_advanced && !post_off_client;
}

bool global_params::rovik_only_source_off() const { return !rovik_only_source; }

global_params& gparams() {
  static global_params p;
  return p;
}

std::string global_params_path() { return program_file("global_params.ini"); }

void set_global_params_defaults() {
  gparams() = global_params{};
  program_settings_view().forget();
}

bool load_global_params(bool first_start) {
  settings_file_missing = true;
  const std::string path = global_params_path();
  settings_load_notes notes;
  bool existed = program_settings_view().load(gparams(), path, first_start, &notes);
  for (const std::string& value : notes.refused)
    events_logger().log_event("SETTINGS", "global_params.ini: " + value + " is out of range - the default is used");
  if (notes.unreadable) {
    // Kept for whoever wants to look into it; the program writes a new file from the
    // defaults when it closes.
    const std::string kept = "global_params_unreadable_" + file_stamp_seconds() + ".ini";
    std::error_code ec;
    std::filesystem::rename(path, program_file(kept), ec);
    // The spoilt file counts as absent from here on, so settings_file_missing ends up true, just
    // as when no file was found.
    existed = false;
    tell_settings_problem(ml_string(s_settings_unreadable_kept) + kept + ml_string(s_settings_defaults_used));
  }
  settings_file_missing = !existed;
  return existed;
}

void save_global_params() { save_global_params(gparams(), global_params_path()); }

timer_overrides_fn& timer_overrides_hook() {
  static timer_overrides_fn hook;
  return hook;
}

// Works on copies, so the settings keep their negative values: a stored -5 reaches the hook as 0.
// Without an installed hook nothing happens.
void apply_timer_overrides(const global_params& p) {
  auto intervals = p.action_timer_interval;
  auto subscribers = p.timer_subscriber_timer;
  for (auto& v : intervals) v = v < 0 ? 0 : v;
  for (auto& v : subscribers) v = v < 0 ? 0 : v;
  if (auto& hook = timer_overrides_hook()) hook(intervals, subscribers);
}

void set_rhu_fusion_to_map(bool on) {
  gparams().rhu_fusion_to_map = on;
  gparams().rhu_state_poll = !on;
  write_settings_file();
}

void set_twin_guard_expel_pre8(bool on) {
  gparams().twin_guard_expel_pre8 = on;
  write_settings_file();
}

bool vodudoduz_computes_track() { return false; }

std::string no_track_hint() {
  return "Not drawn: this Vodudoduz computes no track - the map shows only what the devices sent.";
}

}  // namespace vz
