/*
 * Answers whether a position is used, shown or held, from device 0's parameters, the times of the
 * beacons' own fixes and the age of quality packets. Questions about device 0 fall back to 0 or
 * false when the list or the device is missing. Apart from position_hold, which clears a hold that
 * has run out, the functions change no device.
 */
#include "live/stream/position_rules.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/date_time.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

constexpr double kSecondDays = 1.0 / 86400.0;
// How long a quality packet keeps deciding when a mobile beacon's position is drawn.
constexpr double kQualityFreshDays = 20 * kSecondDays;
// Positions the modem computed right after a submap write still use the old submaps.
constexpr double kSubmapWriteSettleS = 1.0;

trobot_vodudoduz_parameters* device0_of(trobots_list* list) { return list ? list->device0() : nullptr; }

}  // namespace

own_fix_times& own_fixes() {
  static own_fix_times f;
  return f;
}

// With the fallback on, the modem steps in once the own fixes have been silent for the set time:
// at 3000 ms, a fix 2 s old still blocks it and one 3 s old no longer does.
bool modem_position_usable(const global_params& p, const own_fix_times& fixes, int address, double now) {
  if (!p.rovik_only_source) return true;
  if (!p.rovik_only_fallback) return false;
  const double last = address >= 0 && address < kAddressCount ? fixes.last[size_t(address)] : fixes.latest;
  if (last <= 0) return true;
  const double elapsed = now - last;
  // A fix time ahead of the clock, as after the clock was set back, must not shut the modem out
  // until the clock catches up.
  if (elapsed < 0) return true;
  return elapsed >= double(p.rovik_own_stream_alive_ms) / 86400000.0;
}

bool modem_position_usable(int address) {
  return modem_position_usable(gparams(), own_fixes(), address, now_local_days());
}

int32_t rovik_position_quality(bool invalid, int32_t last_quality, double quality_time) {
  if (invalid) return 0;
  // A received quality of 0 stays 0; only a negative figure or a time of 0 counts as no packet yet
  // and gives 100.
  return last_quality >= 0 && quality_time != 0 ? last_quality : 100;
}

bool rovik_position_shown_at_once(bool usable, double quality_time, double now) {
  const bool quality_stale = quality_time == 0 || now - quality_time > kQualityFreshDays;
  return quality_stale && usable;
}

bool position_hold(trobot_vodudoduz_parameters* device, double now) {
  if (!device || device->tracking_hold_until == 0) return false;
  if (now < device->tracking_hold_until) return true;
  // Clearing the hold keeps it from coming back to life if the clock is later set back.
  device->tracking_hold_until = 0;
  return false;
}

int32_t quality_threshold(trobots_list* list) {
  const trobot_vodudoduz_parameters* zero = device0_of(list);
  return zero && zero->rows.tracking_quality_threshold ? zero->rows.tracking_quality_threshold->value() : 0;
}

int32_t track_show_mode(trobots_list* list) {
  const trobot_vodudoduz_parameters* zero = device0_of(list);
  return zero && zero->rows.track_show_mode ? zero->rows.track_show_mode->index : 0;
}

bool inertial_fixes_accepted(trobots_list* list) {
  const trobot_vodudoduz_parameters* zero = device0_of(list);
  // A variant of 0x35 passes, since 0x35 >> 4 is 3; 0x25 does not.
  return zero && device_type_is_modem_hw32(zero->type_code) && (zero->variant >> 4) == 3;
}

bool position_outputs_modem(trobots_list* list) {
  const trobot_vodudoduz_parameters* zero = device0_of(list);
  return zero && device_type_is_modem_hw27(zero->type_code);
}

bool modem_blocks_coordinates_packs(trobots_list* list, double written, double now) {
  const trobot_vodudoduz_parameters* zero = device0_of(list);
  if (!zero) return false;
  // Tested before the modem type, so the pause after a submap write holds for whatever type device
  // 0 has.
  if (written != 0 && now - written < kSubmapWriteSettleS) return true;
  return device_type_is_tarnex(zero->type_code) != 0;
}

}  // namespace vz
