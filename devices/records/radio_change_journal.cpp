/*
 * Turns device settings into the text and rows of the radio change log, and answers yes/no and
 * lookup questions about devices for other code. For a defaults apply, the device's rows are first
 * copied into a plain value struct, and that copy is then written as one log transaction, so the
 * log needs no device once the copy exists. The other helpers read device 0 or the list's own
 * rows, together with the live stream and map window reached through device_links(). Missing
 * lists, devices or rows mostly lead to a fixed fallback answer instead of an error.
 */
#include "devices/records/radio_change_journal.h"

#include <cctype>
#include <optional>

#include "base/settings/global_params.h"
#include "base/util/radio_change_log.h"
#include "devices/links/device_links.h"
#include "devices/params/radio_register_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

// Leading spaces skipped, then the decimal digits up to the first other character.
std::optional<int64_t> leading_number(const std::string& text) {
  // The 18-digit cap keeps std::stoll inside the int64_t range, so it cannot throw; further digits
  // are dropped. "  38 kbps" gives 38, while "-5", "abc" and empty text give nullopt because no
  // digit follows the spaces.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const size_t first = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - first < 18) ++i;
  if (i == first) return std::nullopt;
  return std::stoll(text.substr(first, i - first));
}

}  // namespace

std::string journal_device_kind_text(const trobot_vodudoduz_parameters* d) {
  if (!d) return "DEVICE";
  // The first matching test names the role, so a type accepted by both the rovik test and the
  // beacon-or-rovik test becomes "ROVIK". Type 54 counts as a modem here by its number, whatever
  // device_type_is_modem says.
  if (device_type_is_modem(d->type_code) || d->type_code == 54) return "MODEM";
  if (device_type_is_rovik(d->type_code)) return "ROVIK";
  if (device_type_is_beacon_or_rovik(d->type_code)) return "BEACON";
  return "DEVICE";
}

std::string journal_device_cpu_text(const trobot_vodudoduz_parameters* d) {
  if (!d || !d->rows.cpu_id) return {};
  return d->rows.cpu_id->cpu_id_text();
}

std::string radio_profile_kbps_text(int32_t profile_id) {
  // The rates do not rise with the id, so the text cannot be worked out from the order. The
  // fallback text starts with a letter, so replay_command_text finds no number in it and answers
  // "MANUAL".
  switch (profile_id) {
    case 0: return "38";
    case 1: return "100";
    case 2: return "500";
    case 3: return "400";
    case 4: return "200";
    default: return "unknown_id_" + std::to_string(profile_id);
  }
}

std::string sleep_state_text(bool sleeping) { return sleeping ? "sleeping" : "awake"; }

std::string sleep_command_text(bool sleep, bool broadcast, int32_t address) {
  if (broadcast) return sleep ? "sleep" : "wake";
  // Only the single-device form carries an address: sleep for device 7 gives "devsleep 7", while a
  // broadcast gives plain "sleep".
  return (sleep ? "devsleep " : "devwake ") + std::to_string(address);
}

std::string broadcast_note_text(bool broadcast) {
  return broadcast ? "BROADCAST - affects every listed device, not just this row" : "single device";
}

std::string replay_command_text(int32_t action_id, const std::string& previous, const std::string& next) {
  if (action_id == rc_radio_profile) {
    // The command is built from the previous value, so running it puts the old profile back; the
    // next value plays no part.
    if (const auto p = leading_number(previous)) return "setprofile " + std::to_string(*p);
  } else if (action_id == rc_radio_address) {
    const auto p = leading_number(previous);
    const auto n = leading_number(next);
    // Both addresses must lie in 1 to 254, otherwise the answer falls through to "MANUAL". The new
    // address comes first, then the old one: a change from 5 to 9 gives "setaddr 9 5".
    if (p && n && *p >= 1 && *p <= 254 && *n >= 1 && *n <= 254)
      return "setaddr " + std::to_string(*n) + " " + std::to_string(*p);
  }
  return "MANUAL";
}

defaults_apply_values defaults_apply_values_of(const trobot_vodudoduz_parameters& d) {
  defaults_apply_values v;
  v.role = journal_device_kind_text(&d);
  v.cpu = journal_device_cpu_text(&d);
  if (d.rows.device_address) v.address = d.rows.device_address->value();
  // Without a main block the channel stays 0 and the frequency text empty. When the block exists,
  // its channel and fbase rows must exist too, as they are read untested.
  if (const tradio_set_rows* main = d.radio_block.rows.get()) {
    v.channel = main->channel->raw;
    v.base_freq_text = main->fbase->value_text();
  }
  if (d.rows.system_profile) v.band = d.rows.system_profile->band;
  if (d.rows.location_update_rate_hz) v.update_rate_text = d.rows.location_update_rate_hz->value_text();
  return v;
}

void journal_defaults_apply(tradio_change_logger& log, const defaults_apply_values& v, const std::string& source) {
  const std::string kbps = radio_profile_kbps_text(v.radio_profile);
  const std::string address = std::to_string(v.address);
  const uint32_t a = uint32_t(v.address);
  const std::string from_template = "from_defaults_template";
  const std::string pre_apply = "pre-apply value";
  log.txn_begin("defaults apply on dev " + address + ": " + source);
  // The destructor ends the transaction on every way out, including an exception from a row. It is
  // created after txn_begin, so a begin that throws is not followed by an end.
  struct closer {
    tradio_change_logger& log;
    ~closer() { log.txn_end(); }
  } close{log};
  log.row(rc_defaults_apply, v.role, v.cpu, a, "defaults.apply", "device_settings", "device_defaults", "MANUAL",
          source + " - the rows in this transaction are the values held BEFORE the apply", "");
  log.row(rc_radio_profile, v.role, v.cpu, a, "radio.profile_kbps", kbps, from_template, "setprofile " + kbps,
          pre_apply, "");
  // The note ends with the address held before the apply; <newaddr> and <cpu6hex> stay as
  // placeholders for the reader to fill in.
  log.row(rc_radio_address, v.role, v.cpu, a, "radio.address", address, from_template, "MANUAL",
          "pre-apply value; if the unit reappears on another address use \"chaddr <newaddr> <cpu6hex> " + address +
              "\"",
          "");
  log.row(rc_radio_channel, v.role, v.cpu, a, "radio.channel", std::to_string(v.channel), from_template, "MANUAL",
          pre_apply, "");
  log.row(rc_radio_base_freq, v.role, v.cpu, a, "radio.base_freq_mhz", v.base_freq_text, from_template, "MANUAL",
          pre_apply, "");
  log.row(rc_radio_band, v.role, v.cpu, a, "radio.system_profile_band", std::to_string(v.band), from_template,
          "MANUAL", "pre-apply value (numeric band index, not the translated caption)", "");
  log.row(rc_update_rate, v.role, v.cpu, a, "radio.update_rate_hz", v.update_rate_text, from_template, "MANUAL",
          pre_apply, "");
}

// Call it before the defaults are written: the values are read from the device's rows at this
// moment, so a later call would log the new settings as the old ones. A null device logs nothing.
void journal_defaults_apply(const trobot_vodudoduz_parameters* d, const std::string& source) {
  if (!d) return;
  journal_defaults_apply(radio_change_logger(), defaults_apply_values_of(*d), source);
}

int32_t wake_countdown_start(trobots_list* list) {
  trobot_vodudoduz_parameters* zero = list ? list->device0() : nullptr;
  // Each failed condition, here or in the row tests below, leads to the same 150. With improved
  // sleep on, a period of 4 gives 20 * 5 = 100 and a period of 0 gives 20.
  if (!zero || !zero->active || !device_type_is_modem(zero->type_code) || zero->type_code == 24) return 150;
  const tdevice_rows& r = zero->rows;
  if (!r.improved_sleep_mode || !r.improved_sleep_mode->is_enabled() || !r.improved_sleep_period) return 150;
  return 20 * (r.improved_sleep_period->value() + 1);
}

bool below_tracking_quality_threshold(trobots_list* list, int32_t quality) {
  trobot_vodudoduz_parameters* zero = list ? list->device0() : nullptr;
  if (!zero || !zero->rows.tracking_quality_threshold) return false;
  // The comparison is strict: a quality equal to the threshold does not count as below it.
  return quality < zero->rows.tracking_quality_threshold->value();
}

bool service_zones_active(trobots_list* list) {
  return list && list->list_rows().zones_active && list->list_rows().zones_active->is_enabled();
}

namespace {

// The stream can only clear a failure, never raise one: status 0 returns at once, and with the
// option off the code passes unchanged. The device must not be null; both callers test it first.
int32_t failure_code(const trobot_vodudoduz_parameters* d, const tdevice_fail_status& status, bool usable_fix) {
  const int32_t code = status.status();
  if (code == 0 || !gparams().rovik_alive_from_own_stream) return code;
  const bool heard =
      device_links().live->rovik_heard_within(d->radio_address, usable_fix, gparams().rovik_own_stream_alive_ms);
  return heard ? 0 : code;
}

}  // namespace

int32_t link_failure_code(const trobot_vodudoduz_parameters* d) {
  return d ? failure_code(d, d->communication_status, false) : 0;
}

int32_t fix_failure_code(const trobot_vodudoduz_parameters* d) {
  return d ? failure_code(d, d->location_status, true) : 0;
}

trobot_vodudoduz_parameters* as_device_record(trobot_vodudoduz_parameters_basedev* device) {
  // A null pointer passes through the cast as null, so callers need only one test on the result.
  return dynamic_cast<trobot_vodudoduz_parameters*>(device);
}

bool rovik_mode_or_robot(const trobot_vodudoduz_parameters& d) {
  return (d.rows.rovik_mode && d.rows.rovik_mode->is_enabled()) || device_type_is_robot(d.type_code);
}

trobot_vodudoduz_parameters* current_robot(trobots_list* list) {
  return list ? list->robot_by_address(device_links().map_view->current_robot_number()) : nullptr;
}

trobot_vodudoduz_parameters* popup_device(trobots_list* list) {
  const int32_t address = device_links().map_view->popup_device_address();
  // A negative address means that no device opened the popup, so the list is not searched.
  return list && address >= 0 ? list->device_by_address(address) : nullptr;
}

bool high_resolution_mode(trobots_list* list) {
  // An active stream or playback decides before the list is looked at, so its mode wins even over
  // device 0's row. Without one, a missing device 0 or row counts as on, the same as a missing
  // list.
  if (device_links().live->stream_or_playback_active()) return device_links().live->stream_high_resolution();
  if (!list) return true;
  const trobot_vodudoduz_parameters* zero = list->device0();
  const tvodudoduz_parameter_enabling* row = zero ? zero->rows.high_resolution_mode : nullptr;
  return !row || row->is_enabled();
}

bool apply_high_resolution_mode(trobots_list* list) {
  const bool on = high_resolution_mode(list);
  // Asking high_resolution_mode alone leaves the table's decimals as they were; this call is what
  // brings them in line with the mode.
  device_links().map_data->set_distance_decimals(on ? 3 : 2);
  return on;
}

bool auto_map_build_active() { return device_links().map_data->map_build_assistant_open(); }

}  // namespace vz
