// The device scan of the system check: every record once per run, sorted into the run's
// address lists by problem, and the messages those lists become.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/device_helpers/device_type_helpers.h"
#include "base/messages/message_slots.h"
#include "base/state/busy_predicates.h"
#include "base/strings/string_table.h"
#include "base/util/mono_clock.h"
#include "devices/checks/check_helpers.h"
#include "devices/checks/system_check.h"

#include <algorithm>
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/command_requests.h"
#include "devices/requests/radio_requests.h"

namespace vz {

using namespace checks;

namespace {

constexpr int32_t kPairingPair = 1;        // "Pairing mode": no pairing | pair
constexpr int32_t kLocationRight = 0;      // "Location againist center": right | left
constexpr int32_t kGeneralRobotControl = 1;  // "External device control"

// A request the record does not hold counts as not queued, so callers need no null check of their
// own.
template <class T>
bool queued(const trobot_vodudoduz_parameters& d, int slot = 0) {
  const T* item = d.find_request<T>(slot);
  return item && item->is_queued();
}

// The radio registers are written through two request slots, 0 and 1; a write waiting in either
// one counts.
bool radio_write_queued(const trobot_vodudoduz_parameters& d) {
  return queued<trobot_async_write_cc1101_parameters_regs>(d, 0) ||
         queued<trobot_async_write_cc1101_parameters_regs>(d, 1);
}

bool in_pairing(const trobot_vodudoduz_parameters& d) { return row_value(d.rows.pairing_mode) == kPairingPair; }

// A radio block without rows counts as FEC off, and takes part in the comparison with the modem as
// such.
bool fec_of(const trobot_vodudoduz_parameters& d) {
  return d.radio_block.rows && row_on(d.radio_block.rows->fec);
}

}  // namespace

// Device 0 is read first because scan_device compares the other records with the modem flags set
// here. The capture flag and the submap table must also be ready before the walk, which uses both.
void tsystem_check::device_scan() {
  trobot_vodudoduz_parameters* d0 = device0();
  if (d0) {
    flags_.modem = is_modem(*d0);
    flags_.modem_type24 = flags_.modem && device_type_is_modem_hw27(d0->type_code);
    flags_.rhu_modem = flags_.modem && hw_variant_is_rhu(d0->variant);
    flags_.modem_fec = fec_of(*d0);
    flags_.modem_write_queued = queued<trobot_async_router_params_write>(*d0) ||
                                queued<trobot_async_control_params_write>(*d0) || radio_write_queued(*d0);
  }
  flags_.capture = links_.window->stream_capture_on();
  // The table is rebuilt from nothing on each run, so an address taken out of its submap stops
  // counting as a member. Member addresses outside 0 to 255 are dropped, since they would index
  // past the table.
  submap_members_.fill(false);
  for (const check_submap& s : links_.map_data->submaps())
    for (const check_submap_member& m : s.members)
      if (m.address >= 0 && m.address < 256) submap_members_[size_t(m.address)] = true;
  // The index counts records in the order they are visited; it is not the address.
  int32_t index = 0;
  list_.for_each_device([&](trobot_vodudoduz_parameters& d) { scan_device(d, index++); });
}

// Sorts one record into the run's problem lists and flags. The early returns form stages: an
// inactive record gives nothing, an unconfirmed one only the awake flag, and one still being
// identified only its duplicate mark and version check. Later tests may therefore rely on the
// identification reads being answered.
void tsystem_check::scan_device(trobot_vodudoduz_parameters& d, int32_t index) {
  if (is_ext_unit(&d) || (index == 0 && d.is_in_bootloader()) || !d.active) return;
  const bool awake = !d.sleeping;
  // A sleeping device loses its angle lock even if its start is not confirmed yet, so a lock from
  // before the sleep cannot reach the fusion list.
  if (!awake) d.reset_angle_lock();
  const bool rovik = is_rovik(d);
  const bool beacon = is_beacon(d);
  if (awake && rovik) flags_.awake_rovik = true;
  if (!d.init_confirmed()) return;
  const uint8_t a = d.request_address();
  // This stands before the identification test, so a duplicated address is reported even while the
  // reads are still pending.
  if (d.duplicate_address_flag) list(problem::duplicated).add(a);
  if (d.identification_reads_pending()) {
    // A firmware too old to have its blocks read would never get past its identification:
    // its version, known from the version answer, is judged all the same.
    if (!busy_any()) firmware_version_check(d);
    return;
  }
  trobot_vodudoduz_parameters* d0 = device0();
  if (d.too_close_flag) list(problem::too_close).add(a);
  // The FEC setting is compared only with a modem as device 0, and not while the program is busy
  // or a stream capture is on. The modem's own record equals the flag taken from it and is never
  // listed.
  if (d0 && fec_of(d) != flags_.modem_fec && flags_.modem && !d0->demo_mark && !d.is_kubrel2_slave() && !busy_any() &&
      !flags_.capture)
    list(problem::fec_mismatch).add(a);
  if (d.map_not_uploaded_flag) list(problem::map_not_uploaded).add(a);
  if (rovik && !device_type_is_lumetor_4(d.type_code)) list(problem::not_minus4).add(a);

  if (flags_.modem && rovik) {
    flags_.modem_with_rovik = true;
    if (in_pairing(d)) {
      flags_.rovik_pairing = true;
      const int32_t p = row_value(d.rows.address_of_paired_rovik);
      // Only the beacon with the higher address speaks for the pair. With 7 paired to 4, beacon 7
      // set to the right posts "7/4" in slot 133 for address 7, while beacon 4 stays silent
      // because its partner's address is not lower.
      if (p < a && row_value(d.rows.location_against_center) == kLocationRight)
        left().put_message(message_slot(133, a),
                           "Paired beacons " + std::to_string(a) + "/" + std::to_string(p) +
                               ": Beacon with higher address should be on the left. Change pairing settings.",
                           5, check_colour::red);
      // The entry packs two facts: the address in the low byte and kMark when the level is below
      // 15. fusion_messages takes them apart again and uses the mark to choose green instead of
      // red.
      if (awake && d.angle_lock.level > 10 && d.angle_lock.unlocked_with_recent_fixes())
        list(problem::fusion).add(uint16_t(a | (d.angle_lock.level_below_15() ? address_list::kMark : 0)));
    }
  } else if (beacon && index != 0 && awake && !(d.rows.device_address && d.rows.device_address->modified) &&
             !in_submap(a)) {
    // If submaps exist, the beacon is listed by its address; if there are none, one flag stands
    // for every such beacon.
    if (!links_.map_data->submaps().empty())
      list(problem::coordinates_undefined).add(a);
    else
      flags_.beacon_without_submaps = true;
  }

  if (beacon || rovik) {
    if (queued<trobot_async_write_misc_commands>(d)) flags_.misc_queued = true;
    if (queued<trobot_async_ultrasound_parameters_write>(d) || queued<trobot_async_control_params_write>(d) ||
        queued<trobot_async_imu_params_write>(d) || radio_write_queued(d))
      flags_.device_write_queued = true;
    if (awake) {
      if (flags_.modem) {
        // States other than 1 and 2 set neither flag. Both flags can be set in one run when some
        // devices are in default settings and others are not.
        const int32_t s = d.settings_default_state();
        if (s == 1) flags_.in_default = true;
        if (s == 2) flags_.not_default = true;
        rssi_check(d, a);
      }
      if (d.radio_settings_invalid_flag) list(problem::radio_invalid).add(uint16_t(address_row(d) & 0xFF));
      flags_.awake_beacon_or_rovik = true;
    }
    ++flags_.active_beacons_roviks;
  }

  // The side is worked out afresh each run, so it falls back to 0 once the pairing ends or the
  // partner's record is gone. The higher address gets 1 and the lower 2: with 7 paired to 4,
  // device 7 gets 1 and device 4 gets 2.
  d.pair_side = 0;
  if (rovik && row_value(d.rows.pairing_mode) != 0) {
    const int32_t p = row_value(d.rows.address_of_paired_rovik);
    trobot_vodudoduz_parameters* partner = list_.device_by_address(p);
    if (partner && row_value(d.rows.external_device_control) != kGeneralRobotControl &&
        row_value(partner->rows.external_device_control) != kGeneralRobotControl &&
        row_on(d.rows.send_location_of_center) && address_row(d) != p)
      d.pair_side = address_row(d) > p ? 1 : 2;
  }

  if (awake) {
    // This counts devices with a write pending, not the blocks they have to write.
    if (d.block_write_pending()) ++flags_.pending_writes;
    battery_check(d, a);
  }
  // The pending-identification branch above returns after its own call, so a record's version is
  // checked at most once per run.
  if (!busy_any()) firmware_version_check(d);
}

// The range test must come before the lookup: a negative address cast to size_t would index far
// outside the table.
bool tsystem_check::in_submap(int32_t address) const {
  return address >= 0 && address < 256 && submap_members_[size_t(address)];
}

// The limits are uneven at their edges: -80 is still acceptable and -81 is low, while -19 already
// counts as high and -20 does not. A missing row or one without data is not judged.
void tsystem_check::rssi_check(trobot_vodudoduz_parameters& d, uint8_t a) {
  if (!d.rows.rssi || d.rows.rssi->no_data || d.is_kubrel2_slave()) return;
  const int32_t r = d.rows.rssi->value();
  if (r < -80) list(problem::rssi_low).add(a);
  if (r >= -19) list(problem::rssi_high).add(a);
}

// Lists a device as discharged only after its voltage has stayed low for more than three seconds.
// With external power monitored the limit is 3.9 V, otherwise 3.6 V, so 3.7 V is low in the first
// case and fine in the second. Device 0 is left out of both the power and the voltage reports.
void tsystem_check::battery_check(trobot_vodudoduz_parameters& d, uint8_t a) {
  const double v = row_value(d.rows.supply_voltage);
  const bool monitor = row_on(d.rows.monitor_external_power);
  const double threshold = monitor ? 3.9 : 3.6;
  const bool device0 = d.radio_address == 0;
  const bool charger = charger_attached(d);
  if (monitor && !device0 && !charger) list(problem::no_external_power).add(a);
  if (device0) return;
  // A voltage of 0 is treated as no reading and, like a good voltage, clears the start time in the
  // else branch.
  if (v > 0 && v < threshold) {
    // The first low reading only starts the timer. Times here are in days, hence 3.0 / 86400.0 for
    // three seconds; a single good reading makes the wait begin again.
    if (d.low_voltage_start == 0) {
      d.low_voltage_start = messages_clock()();
    } else if (now_ - d.low_voltage_start > 3.0 / 86400.0) {
      if (charger) {
        // A charging device is listed only if its state data is under five seconds old. This age
        // is in seconds, unlike the day-based timer above.
        if (d.state_data_time != 0 && mono_now() - d.state_data_time < 5.0) list(problem::charging_discharged).add(a);
      } else {
        list(problem::discharged).add(a);
      }
    }
  } else {
    d.low_voltage_start = 0;
  }
}

// Turns the lists filled by device_scan into messages, so it must run after the scan of the same
// run.
void tsystem_check::device_list_messages() {
  post_address_list_warning(message_slot(41), problem::too_close, s_chk_too_close);
  post_address_list_warning(message_slot(42), problem::duplicated, s_chk_duplicated);
  // At most four duplicated addresses are kept for duplicated_list. With six listed the count is
  // 4; with two, the last two places are set to 0, so no address from an earlier run remains.
  duplicated_count = std::min<int32_t>(list(problem::duplicated).count, 4);
  for (int i = 0; i < 4; ++i)
    duplicated_addresses[size_t(i)] = i < duplicated_count ? list(problem::duplicated).entries[size_t(i)] & 0xFF : 0;
  post_address_list_warning(message_slot(43), problem::fec_mismatch, s_chk_fec_mismatch);
  post_address_list_warning(message_slot(44), problem::discharged, s_chk_discharged);
  post_address_list_notice(message_slot(85), problem::charging_discharged, s_chk_charging_discharged,
                           check_colour::amber, "");
  // The external power warning is not posted while the program is busy.
  if (!busy_any()) post_address_list_warning(message_slot(101), problem::no_external_power, s_chk_no_external_power);
  post_address_list_notice(message_slot(126), problem::rssi_low, s_chk_rssi_low, check_colour::amber,
                           ". Check antennas on beacons and modem");
  post_address_list_notice(message_slot(127), problem::rssi_high, s_chk_rssi_high, check_colour::red,
                           ". Place beacons at least 2 meters from the modem");
  post_address_list_warning(message_slot(169), problem::radio_invalid, s_chk_radio_invalid);
}

// The coordinates warning is held back during a capture, other busy work, the battery test or the
// map building assistant.
void tsystem_check::coordinates_and_upload_messages() {
  if (!flags_.capture && !busy_any() && !links_.environment->battery_test_shown() &&
      !links_.environment->map_build_assistant_visible())
    post_address_list_warning(message_slot(39), problem::coordinates_undefined, s_chk_coordinates_undefined);
  const trobot_vodudoduz_parameters* d0 = device0();
  tmessages_list_item* upload = message_slot(24);
  // The map warning needs device 0 with its ia_flag set, and gives way while the message in slot
  // 24 is on the list.
  if (d0 && d0->ia_flag && !(upload && upload->in_list))
    post_address_list_warning(message_slot(40), problem::map_not_uploaded, s_chk_map_not_uploaded);
}

// Posts only when the mode is switched on at the modem but not reported active. If the scan found
// devices for not_minus4, the message names them; otherwise a plain line is posted.
void tsystem_check::advanced_nia_message() {
  const trobot_vodudoduz_parameters* d0 = device0();
  if (!d0 || !d0->active || !is_modem(*d0) || d0->ia_flag || flags_.modem_type24 || flags_.rhu_modem) return;
  if (advanced_nia_reported_active || !row_on(d0->rows.advanced_nia_mode)) return;
  if (list(problem::not_minus4).empty())
    left().put_message(message_slot(178), "Advanced NIA mode is not active", 2, check_colour::red);
  else
    post_address_list_warning(message_slot(178), problem::not_minus4, s_chk_advanced_nia);
}

void tsystem_check::fusion_messages() {
  const address_list& fusion = list(problem::fusion);
  if (fusion.empty()) return;
  tdemo_robot_context& demo = links_.environment->demo_context();
  // A running demonstration silences these messages, as does a stopped one whose robot is away
  // from its start. A paused one, or one stopped at the start, lets them through.
  if (demo.active && (demo.state == 1 || (demo.state == 0 && !demo.at_start_point))) return;
  for (int i = 0; i < fusion.count; ++i) {
    const uint16_t e = fusion.entries[size_t(i)];
    const int32_t a = e & 0xFF;
    trobot_vodudoduz_parameters* d = list_.find_device_by_address(a);
    // The list holds addresses, not records, so pairing and link are tested again here before
    // anything is posted.
    if (!d || !in_pairing(*d) || uart_link_lost(*d)) continue;
    trobot_vodudoduz_parameters* partner = list_.find_device_by_address(row_value(d->rows.address_of_paired_rovik));
    if (!partner || uart_link_lost(*partner)) continue;
    const int32_t p = address_row(*partner);
    // Both beacons of a pair may be listed, but only the higher address posts, which gives one
    // message per pair.
    if (a < p) continue;
    left().put_message(message_slot(5, a),
                       "Paired beacons " + std::to_string(a) + "/" + std::to_string(p) +
                           " ultrasonic and IMU fusion not completed. Angular difference: " +
                           std::to_string(d->angle_lock.level) + " degrees",
                       3, (e & address_list::kMark) ? check_colour::green : check_colour::red);
  }
}

std::vector<int32_t> tsystem_check::duplicated_list() const {
  // The clamp keeps the end iterator inside the array whatever the count holds.
  const int32_t count = std::clamp(duplicated_count, 0, int32_t(duplicated_addresses.size()));
  return std::vector<int32_t>(duplicated_addresses.begin(), duplicated_addresses.begin() + count);
}

}  // namespace vz
