// The small block the modem keeps for every beacon and mobile beacon: height, pairing,
// real-time player, geographic position, location shifts and axis remapping. Packed
// from the device's rows before a write; an answer is taken only while the operator
// has no change of the block waiting.
#include <string>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_links.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/modem_requests.h"
#include "devices/requests/network_requests.h"

namespace vz {

using namespace netgate;

namespace {

// The modem speaks the 45-byte form from firmware 7.78.
bool routed_extended(const trobot_vodudoduz_parameters& d) {
  // The form follows the modem, not the beacon: a modem's record answers for itself, while other
  // records ask device 0 of their own list.
  const trobot_vodudoduz_parameters* modem = &d;
  if (!device_type_is_modem(d.type_code)) {
    trobots_list* list = list_of(d);
    modem = list ? list->device0() : nullptr;
    if (!modem || device_type_is_modem_hw27(modem->type_code)) return false;
  }
  return modem->firmware_version_number() > 778;
}

// Latitude and longitude travel in degrees x 10^7; the rows show them as geographic text.
int32_t geo_value(const tvodudoduz_parameter_text* row, const geo_axis& axis) {
  // A geopos row hands over its stored integer without a trip through text. A missing row and a
  // text that does not parse both go out as 0 degrees.
  if (!row) return 0;
  if (auto* geo = dynamic_cast<const tvodudoduz_parameter_geopos*>(row)) return geo->degrees_e7;
  return parse_geo_text(axis, row->text).value_or(0);
}

// The reverse of geo_value. It does not look at the modified mark: an existing row takes the
// answer's position and is settled, whatever it held before.
void take_geo(tvodudoduz_parameter_text* row, const geo_axis& axis, int32_t degrees_e7) {
  if (!row) return;
  if (auto* geo = dynamic_cast<tvodudoduz_parameter_geopos*>(row)) {
    geo->set_degrees_e7(degrees_e7);
  } else {
    row->set_text(geo_text(axis, degrees_e7));
  }
  settle(row);
}

// One list serves two ends: a modified row here holds back the answer in apply_routed_answer, and
// a successful write settles the same rows. A row added to the packing but not here could have an
// operator's change overwritten by the next answer.
std::vector<tvodudoduz_parameter*> pairing_rows(const tdevice_rows& r) {
  return {r.pairing_mode, r.address_of_paired_rovik, r.location_against_center, r.pairing_pair_base,
          r.heading_shift, r.imu_fusion_for_angle, r.send_location_of_center, r.communication_in_pair,
          r.handovers_right_follows_left, r.shift_x, r.shift_y, r.shift_z, r.pairing_shift_x,
          r.pairing_shift_y, r.pairing_shift_z, r.x_remapping_mode, r.y_remapping_mode, r.z_remapping_mode,
          r.show_location_before_remapping, r.address_of_beacon_for_x, r.address_of_beacon_for_y,
          r.address_of_beacon_for_z};
}

// Kept apart from the pairing rows because a change here does not send the other mobile beacons to
// be read again.
std::vector<tvodudoduz_parameter*> player_rows(const tdevice_rows& r) {
  return {r.real_time_player_streaming, r.real_time_player_for_gaps, r.high_rate_extrapolation,
          r.real_time_player_backward_us_samples, r.real_time_player_forward_us_samples};
}

// An operator's change made on the operator's behalf: the row is marked modified.
template <class Row, class V>
void change(Row* row, V value) {
  if (!row) return;
  row->set_value(value);
  row->set_modified_as(true, true);
}

bool robot_master_beacon(const trobot_vodudoduz_parameters& d) { return d.variant == 23; }

// Switching pairing on or off drags the rows that only make sense with it.
void pairing_consistency(trobot_vodudoduz_parameters& d) {
  // Runs just before packing, so the dragged rows that belong to this block travel with it. The
  // test is the modified mark, which stays until a write succeeds: another write started before
  // that sets these rows again, over whatever was entered in between.
  tdevice_rows& r = d.rows;
  if (!modified(r.pairing_mode)) return;
  change(r.imu_fusion_for_angle, 1);
  change(r.send_location_of_center, 1);
  change(r.communication_in_pair, 0);
  trobots_list* list = list_of(d);
  // The partner comes from the paired address row and may be absent or this very record, hence the
  // checks below. external_device_control is not packed into this block, so the change made to it
  // here is a mark on the row and nothing more.
  trobot_vodudoduz_parameters* partner = list ? list->device(int_of(r.address_of_paired_rovik)) : nullptr;
  if (int_of(r.pairing_mode) != 0) {
    if (robot_master_beacon(d)) change(r.external_device_control, 1);
    if (partner && partner != &d) change(partner->rows.external_device_control, 1);
    return;
  }
  change(r.shift_x, 0.0);
  change(r.shift_y, 0.0);
  change(r.shift_z, 0.0);
  // The value 1, which switching on sets, is taken back to 0; another value in the row stays as it
  // is.
  if (int_of(r.external_device_control) == 1) change(r.external_device_control, 0);
  if (partner && partner != &d && int_of(partner->rows.external_device_control) == 1)
    change(partner->rows.external_device_control, 0);
}

}  // namespace

// Bits and scales here must stay the mirror image of apply_routed_answer, or a written value comes
// back as a different one.
routed_device_params pack_routed_device_params(const trobot_vodudoduz_parameters& d, uint8_t flags) {
  const tdevice_rows& r = d.rows;
  routed_device_params p{};
  p.height = scaled(float_of(r.height), 1000);
  p.byte2 = uint8_t((flags & 0x1F) << 2);
  uint8_t pairing = uint8_t(int_of(r.pairing_mode) & 7);
  // Bits 3 and 7 are inverted: they are set when their row is off. Mode 1 with
  // location_against_center 0, fusion and centre location on, communication 0 and handovers on
  // gives 1 + 8 + 16 + 32 = 0x39.
  if (int_of(r.location_against_center) == 0) pairing |= 1 << 3;
  if (on(r.imu_fusion_for_angle)) pairing |= 1 << 4;
  if (on(r.send_location_of_center)) pairing |= 1 << 5;
  if (int_of(r.communication_in_pair) != 0) pairing |= 1 << 6;
  if (!on(r.handovers_right_follows_left)) pairing |= 1 << 7;
  p.bytes10[0] = pairing;
  p.bytes10[1] = uint8_t(int_of(r.address_of_paired_rovik));
  // Hundredths in 15 bits, the low byte here and the upper seven bits in byte24. A base of 3.00 is
  // 300 = 0x012C, sent as 0x2C and 0x01 and read back as 1 * 256 + 44 = 300.
  const int32_t base_cm = scaled(float_of(r.pairing_pair_base), 100);
  p.bytes10[2] = uint8_t(base_cm & 0xFF);
  p.byte24 = uint8_t((base_cm >> 8) & 0x7F);
  p.long16 = geo_value(r.latitude, kLatitude);
  p.long20 = geo_value(r.longitude, kLongitude);
  p.flag14_7 = on(r.real_time_player_streaming) ? 1 : 0;
  p.flag13_7 = on(r.real_time_player_for_gaps) ? 1 : 0;
  p.flag14_6 = on(r.high_rate_extrapolation) ? 1 : 0;
  p.value13 = int_of(r.real_time_player_backward_us_samples) & 0x1F;
  p.value14 = int_of(r.real_time_player_forward_us_samples) & 0x1F;
  p.value15 = int_of(r.heading_shift);
  p.extended = routed_extended(d) ? 1 : 0;
  if (p.extended) {
    const tvodudoduz_parameter_float* shifts[6] = {r.shift_x,         r.shift_y,         r.shift_z,
                                                   r.pairing_shift_x, r.pairing_shift_y, r.pairing_shift_z};
    for (int i = 0; i < 6; ++i) p.ext_words[i] = int16_t(scaled(float_of(shifts[i]), 1000));
    // Two bits per axis from the bottom up, the display switch on top: modes 1, 2 and 3 with the
    // switch on give 1 + 8 + 48 + 128 = 0xB9.
    p.ext_bytes[0] = uint8_t((int_of(r.x_remapping_mode) & 3) | (int_of(r.y_remapping_mode) & 3) << 2 |
                             (int_of(r.z_remapping_mode) & 3) << 4 |
                             (on(r.show_location_before_remapping) ? 0x80 : 0));
    p.ext_bytes[1] = uint8_t(int_of(r.address_of_beacon_for_x));
    p.ext_bytes[2] = uint8_t(int_of(r.address_of_beacon_for_y));
    p.ext_bytes[3] = uint8_t(int_of(r.address_of_beacon_for_z));
  }
  return p;
}

bool read_routed_device_params(trobot_vodudoduz_parameters& d) {
  if (!link_ready()) return false;
  auto& read = d.request<trobot_async_routed_device_params_read>();
  read.record.extended = routed_extended(d) ? 1 : 0;
  return read.start_count(0);
}

bool write_routed_device_params(trobot_vodudoduz_parameters& d, uint8_t flags, bool mark_pending) {
  if (!link_ready() || !d.active) return false;
  // A write with no flags needs the block read first: it sends all the rows at once, and rows not
  // yet read would replace the device's own settings. Flag bit 0 also lifts the next demand, that
  // the device be awake and confirmed.
  if (flags == 0 && !d.routed_read) return false;
  if (!(flags & 1) && (!d.is_awake() || !d.init_confirmed())) return false;
  if (d.map_upload_mark & d.kMapLoadRouted)
    device_links().map_data->map_load_progress_text(
        d, std::string("general settings") +
               (device_type_is_modem(d.type_code) ? " for modem" : " for beacon " + std::to_string(d.radio_address)));
  pairing_consistency(d);
  // Raised before the start and lowered by routed_write_done on success, so a write that did not
  // start or failed still counts as pending.
  if (mark_pending) d.routed_write_pending = true;
  return d.request<trobot_async_routed_device_params_write>().start_which(pack_routed_device_params(d, flags), 0);
}

void apply_routed_answer(trobot_vodudoduz_parameters& d, const routed_device_params& p) {
  tdevice_rows& r = d.rows;
  // Height is judged by its own mark: a pairing change that is waiting does not hold it back.
  if (!modified(r.height)) take(r.height, p.height / 1000.0);
  bool read_again = false;
  bool apply_rows = true;
  if (!device_type_is_modem(d.type_code)) {
    d.nailed_to_floorplan = (p.byte2 >> 3) & 1;
    if (p.byte2 & 0x20) {
      // The device's own answer is not trusted yet: its rows stay, and it is read again.
      apply_rows = false;
      // A sleeping device is not asked again: its rows stay as they were, yet the block counts as
      // read below.
      read_again = d.is_awake();
    }
  }
  // One change waiting in either group holds back both. Taking the rest would mix the device's
  // values into a change the operator has only half made.
  bool block_modified = false;
  for (tvodudoduz_parameter* row : pairing_rows(r)) block_modified |= modified(row);
  for (tvodudoduz_parameter* row : player_rows(r)) block_modified |= modified(row);
  if (apply_rows && !block_modified) {
    take(r.pairing_mode, int32_t(p.bytes10[0] & 7));
    take(r.location_against_center, (p.bytes10[0] >> 3) & 1 ? 0 : 1);
    take(r.imu_fusion_for_angle, int32_t((p.bytes10[0] >> 4) & 1));
    take(r.send_location_of_center, int32_t((p.bytes10[0] >> 5) & 1));
    take(r.communication_in_pair, int32_t((p.bytes10[0] >> 6) & 1));
    take(r.handovers_right_follows_left, (p.bytes10[0] >> 7) & 1 ? 0 : 1);
    take(r.address_of_paired_rovik, int32_t(p.bytes10[1]));
    take(r.pairing_pair_base, (p.byte24 * 256 + p.bytes10[2]) / 100.0);
    take(r.real_time_player_streaming, int32_t(p.flag14_7 != 0));
    take(r.real_time_player_for_gaps, int32_t(p.flag13_7 != 0));
    take(r.high_rate_extrapolation, int32_t(p.flag14_6 != 0));
    take(r.real_time_player_backward_us_samples, p.value13);
    take(r.real_time_player_forward_us_samples, p.value14);
    take(r.heading_shift, p.value15);
    if (p.extended) {
      tvodudoduz_parameter_float* shifts[6] = {r.shift_x,         r.shift_y,         r.shift_z,
                                               r.pairing_shift_x, r.pairing_shift_y, r.pairing_shift_z};
      for (int i = 0; i < 6; ++i) take(shifts[i], p.ext_words[i] / 1000.0);
      take(r.x_remapping_mode, int32_t(p.ext_bytes[0] & 3));
      take(r.y_remapping_mode, int32_t((p.ext_bytes[0] >> 2) & 3));
      take(r.z_remapping_mode, int32_t((p.ext_bytes[0] >> 4) & 3));
      take(r.show_location_before_remapping, int32_t(p.ext_bytes[0] >> 7));
      take(r.address_of_beacon_for_x, int32_t(p.ext_bytes[1]));
      take(r.address_of_beacon_for_y, int32_t(p.ext_bytes[2]));
      take(r.address_of_beacon_for_z, int32_t(p.ext_bytes[3]));
    }
  }
  take_geo(r.latitude, kLatitude, p.long16);
  take_geo(r.longitude, kLongitude, p.long20);
  // An answer from another record sets device 0's position too, so device 0 shows the position of
  // whichever answer came last.
  if (!is_device0_record(d)) {
    if (trobots_list* list = list_of(d); list && list->device0()) {
      take_geo(list->device0()->rows.latitude, kLatitude, p.long16);
      take_geo(list->device0()->rows.longitude, kLongitude, p.long20);
    }
  }
  d.routed_read = !read_again;
  d.update_button();
}

void routed_write_done(trobot_vodudoduz_parameters& d, bool ok) {
  // After a failure the rows stay modified and the map load mark stays up, so a later write can
  // still carry them and report the step.
  if (!ok) return;
  tdevice_rows& r = d.rows;
  settle(r.height);
  settle(r.latitude);
  settle(r.longitude);
  bool pairing_changed = false;
  // Gathered before any pairing row is settled: settling wipes the marks that this test and the
  // one for pairing_mode rely on.
  for (tvodudoduz_parameter* row : pairing_rows(r)) pairing_changed |= modified(row);
  if (pairing_changed) {
    // The partners of a pair change with it: every other mobile beacon is read again.
    if (trobots_list* list = list_of(d)) {
      for (int a = 1; a < trobots_list::kDeviceCount; ++a) {
        trobot_vodudoduz_parameters* other = list->device_record(a);
        if (other && other != &d && device_type_is_rovik(other->type_code)) other->routed_read = false;
      }
    }
    if (modified(r.pairing_mode)) d.imu_read = false;
    for (tvodudoduz_parameter* row : pairing_rows(r)) settle(row);
  }
  for (tvodudoduz_parameter* row : player_rows(r)) settle(row);
  d.routed_write_pending = false;
  if (d.map_upload_mark & d.kMapLoadRouted) {
    device_links().map_data->map_load_progress_step(d, "general settings");
    d.map_upload_mark &= ~uint32_t(d.kMapLoadRouted);
  }
}

void apply_routed_ext_answer(trobot_vodudoduz_parameters& d, const ext_routed_device_params& r) {
  // The height comes in thousandths, 2500 being 2.5, and goes to the submap named by the selector.
  // The rows of this record do not change.
  network_submaps_link()->device_submap_height(uint8_t(d.radio_address), r.selector, r.long21 / 1000.0);
}

}  // namespace vz
