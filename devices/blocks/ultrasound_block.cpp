/*
 * Translates one settings block between its packed byte record and the device's rows, and drives
 * its reads and writes. An answer is decoded by ultrasound_record_to_rows into rows and sensor
 * state, and a write goes back through ultrasound_rows_to_record, so the two must agree on
 * offsets, scales and inverted bits. The layout picks the meaning of the bytes the two device
 * families share. The ultrasound_read flag drops when a read starts and rises once an answer is
 * applied, while ultrasound_write_pending stays up until a write succeeds. UWB units take a
 * shorter path with four plain values but share the read flag and the request types.
 */
#include "devices/blocks/ultrasound_block.h"

#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/block_gates.h"
#include "devices/blocks/row_fields.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/requests/block_requests.h"

namespace vz {

using namespace rowf;

namespace {

// Code -> mode of the sensor-mode bits; the inverse gives the code of a mode.
constexpr int32_t kModeOfCode[8] = {0, 1, 5, 2, 6, 3, 7, 4};

// The eight frequency filters in bit order of the off-mask.
std::array<tvodudoduz_parameter_enabling*, 8> frequency_filters(const tdevice_rows& r) {
  return {r.filter_19khz, r.filter_22khz, r.filter_25khz, r.filter_28khz,
          r.filter_31khz, r.filter_34khz, r.filter_37khz, r.filter_45khz};
}
// The position in this array is the bit number in byte 52. Decoding and encoding both index it, so
// an entry that moves changes the wire meaning in both directions.
std::array<tvodudoduz_parameter_enabling*, 8> candidate_filters(const tdevice_rows& r) {
  return {r.filter_of_out_of_filter_signal, r.near_zone_filter,       r.reflections_filter,
          r.near_zone_filter_for_submap,    r.filter_by_maximum_level, r.dont_show_filtered_location,
          r.use_only_main_candidate,        r.use_beacons_relatives};
}

}  // namespace

// The mask keeps any byte inside the eight-entry table; code 2 gives mode 5.
int32_t sensor_mode_of_code(uint8_t code) { return kModeOfCode[code & 7]; }

// Searches the table backwards, so mode 5 gives code 2. A mode outside 0..7 matches nothing and
// falls back to code 0, which stands for mode 0.
uint8_t sensor_code_of_mode(int32_t mode) {
  for (uint8_t c = 0; c < 8; ++c)
    if (kModeOfCode[c] == mode) return c;
  return 0;
}

ultrasound_layout ultrasound_layout_of(const trobot_vodudoduz_parameters& d) {
  ultrasound_layout l;
  l.new_family = device_type_is_new_gen(d.type_code, d.variant);
  l.tdma = device_tdma_type(d.type_code) != 0;
  l.tx_only = device_type_is_tx_beacon(d.type_code);
  return l;
}

// The sensors argument is both input and output. The newer family leaves channel_mask alone, and
// the older one leaves entries 11..14 and the mode alone, so the caller must fill it with the
// device's current state first.
void ultrasound_record_to_rows(const ultrasound_parameters& r, const ultrasound_layout& layout, tdevice_rows& rows,
                               ultrasound_sensors& sensors) {
  const auto u8 = [&](size_t o) { return load<uint8_t>(r, o); };
  const bool n = layout.new_family;
  const uint32_t frequency = load<uint32_t>(r, 5);
  // One stored frequency feeds two rows; the write takes it back from ultrasound_frequency alone.
  put(rows.ultrasound_frequency, frequency);
  put(rows.ultrasonic_frequency, frequency);
  put(rows.duty, u8(9));
  put(rows.number_of_periods, u8(10));
  put(rows.receiver_amplifier, load<uint32_t>(r, 11));
  put(rows.minimum_signal_level, load<uint32_t>(r, 15));
  put(rows.threshold_to_noise, load<uint32_t>(r, 19));
  // The byte and the row have opposite senses: byte 0 becomes row value 1, and any other byte
  // becomes 0. The write inverts it again.
  put(rows.amplification, u8(23) == 0 ? 1 : 0);
  put_on(rows.mode_of_threshold, u8(25) != 0);
  if (n) {
    // The newer family spreads the sensors over three places: entries 11..14 have a byte each at
    // 26..29, entries 1..5 are bits of byte 62, and entries 6..10 are the low five bits of byte
    // 63. The top three bits of byte 63 are the mode code. With byte 63 at 0x45, entries 6 and 8
    // are on and code 2 gives mode 5.
    for (int i = 0; i < 4; ++i) sensors.on[11 + i] = u8(26 + i) ? 1 : 0;
    for (int i = 0; i < 5; ++i) sensors.on[1 + i] = bit(u8(62), i);
    for (int i = 0; i < 5; ++i) sensors.on[6 + i] = bit(u8(63), i);
    sensors.mode = sensor_mode_of_code(uint8_t(u8(63) >> 5));
  } else {
    // The || binds tighter than the ?:, so a transmit-only beacon gets entries 1..10 all on,
    // whatever the record says.
    for (int i = 0; i < 5; ++i) sensors.on[1 + i] = layout.tx_only || u8(26 + i) ? 1 : 0;
    for (int i = 0; i < 5; ++i) sensors.on[6 + i] = layout.tx_only || bit(u8(31), i) ? 1 : 0;
  }
  put(rows.analog_power, u8(32) != 0 ? 1 : 0);
  // Bytes 33 and 34 are stored inverted: zero means the row is on.
  put_on(rows.analog_power_in_sleep, u8(33) == 0);
  put_on(rows.power_after_transmission, u8(34) == 0);
  put_on(rows.obstacles_probe, u8(35) != 0);
  put(rows.mode_of_work, u8(36));
  put(rows.signal_detection, u8(37) != 0 ? 1 : 0);
  if (n) {
    put_on(rows.second_candidate_needed, bit(u8(38), 0));
    put_on(rows.high_transition_of_close_frequencies, bit(u8(38), 1));
    put_on(rows.use_distance_correction, !bit(u8(38), 2));
    put(rows.frequency_filters_mode, bit(u8(38), 3) ? 1 : 0);
    put(rows.updates_for_hard_handover, u8(40));
    put(rows.imu_max_acceleration, accel_byte_to_mps2(u8(41)));
    // Distances in this block travel as tenths in one byte, so 25 reads as 2.5 and nothing above
    // 25.5 can be carried.
    put(rows.width_of_special_handover_zone, u8(42) / 10.0);
    put(rows.imu_filter_samples, u8(45));
    const auto filters = frequency_filters(rows);
    // A set bit switches a filter off. 0x05 disables the 19 and 25 kHz filters and leaves the
    // other six enabled.
    for (int i = 0; i < 8; ++i) put_on(filters[i], !bit(u8(46), i));
    put(rows.imu_max_speed, from_eighths(u8(50)));
    // Byte 51 holds the handover mode in bits 0..1 and single flags above it, of which bit 2 is
    // inverted. 0x15 reads as mode 1, toggle_tx4 off and special_hard_handover_zones on.
    put(rows.us_handover_mode, u8(51) & 3);
    put_on(rows.toggle_tx4, !bit(u8(51), 2));
    put_on(rows.expand_trigger_search_area, bit(u8(51), 3));
    put_on(rows.special_hard_handover_zones, bit(u8(51), 4));
    put_on(rows.ekf_feature, bit(u8(51), 6));
    put(rows.spot_size, u8(58) / 10.0);
    put(rows.max_distance_disperce, u8(61));
  } else {
    put(rows.digital_amplification, u8(38));
    put(rows.min_signal_noise_ratio_for_front, u8(40) / 10.0);
    put(rows.receive_window_low, u8(41));
    put(rows.receive_window_high, u8(42));
    put(rows.periods_for_detector, u8(45));
    // The byte counts halves, so 3 reads as 1.5.
    put(rows.min_speed_of_raise, u8(46) * 0.5);
    put(rows.agc_low_threshold_raise_speed, u8(49));
    put(rows.speed_of_amplification_increase, u8(50));
    put(rows.agc_high_threshold_raise_speed, u8(51));
    put(rows.speed_of_amplification_decrease, u8(52));
    sensors.channel_mask = u8(58);
    put(rows.maximum_points_to_skip, u8(61));
  }
  // Byte 52 fills both readings: the candidate filters of the newer family and the
  // older family's amplification decrease.
  const auto candidates = candidate_filters(rows);
  for (int i = 0; i < 8; ++i) put_on(candidates[i], bit(u8(52), i));
  if (layout.tdma) {
    // Both numbers are stored less one, the slot count in bits 0..2 and the slot in bits 3..5.
    // 0x13 means 4 slots and slot 3. Without a TDMA type the two rows keep what they had.
    put(rows.number_of_tdma_slots, (u8(43) & 7) + 1);
    put(rows.tdma_slot, ((u8(43) >> 3) & 7) + 1);
  }
  put(rows.tdma_mode, u8(44));
  put(rows.min_over_raise_for_new_front, u8(47));
  put(rows.coef_of_estimated_front_quality, u8(48));
  put_on(rows.minimum_distance_limitation, u8(53) != 0);
  put_on(rows.auto_measurements_when_radio_gaps, u8(54) != 0);
  // The top bit means no selection and gives row value 0. Otherwise the row is the byte plus one,
  // so byte 0 becomes 1 and byte 4 becomes 5.
  put(rows.filter_selection, (u8(55) & 0x80) ? 0 : u8(55) + 1);
  // Only the low 12 bits belong to the value; the write applies the same mask.
  put(rows.special_hard_handover_t1, load<uint16_t>(r, 56) & 0x0FFF);
  put(rows.maximum_line_gradient_down, u8(59));
  put(rows.min_front_power, u8(60));
  put(rows.quality_threshold, u8(64));
  put(rows.window_size, u8(65));
  put(rows.length_of_special_handover_zone, u8(66) / 10.0);
  put(rows.extrapolation_timeout_samples, u8(67));
  put(rows.plateau_coefficient, u8(68) / 10.0);
  // The levels are not stored in frequency order: bytes 69..73 hold 19, 25, 31, 37 and 45, and
  // bytes 74..76 hold 22, 28 and 34. The write must keep the same two groups.
  const tvodudoduz_parameter_int* levels_a[5] = {rows.minimum_level_for_19, rows.minimum_level_for_25,
                                                 rows.minimum_level_for_31, rows.minimum_level_for_37,
                                                 rows.minimum_level_for_45};
  const tvodudoduz_parameter_int* levels_b[3] = {rows.minimum_level_for_22, rows.minimum_level_for_28,
                                                 rows.minimum_level_for_34};
  for (int i = 0; i < 5; ++i) put(const_cast<tvodudoduz_parameter_int*>(levels_a[i]), u8(69 + i));
  for (int i = 0; i < 3; ++i) put(const_cast<tvodudoduz_parameter_int*>(levels_b[i]), u8(74 + i));
  put(rows.minimum_distance, u8(77) / 10.0);
  put(rows.special_hard_handover_t2, load<uint16_t>(r, 78) & 0x0FFF);
  put(rows.special_hard_handover_n, u8(80));
  // Stored in fiftieths: 25 reads as 0.5.
  put(rows.special_hard_handover_sigma, u8(81) / 50.0);
}

// Builds the record from the rows without knowing the device. The type, variant and settings
// version are left for write_ultrasound_params to fill in before sending.
ultrasound_parameters ultrasound_rows_to_record(const tdevice_rows& rows, const ultrasound_layout& layout,
                                                const ultrasound_sensors& sensors) {
  ultrasound_parameters r{};
  const bool n = layout.new_family;
  // Keeps just the low 8 bits and does not clamp: 256 would be stored as 0 and -1 as 255. Plain
  // integer rows passed here therefore have to hold values that fit a byte.
  const auto b = [&](size_t o, uint32_t v) { store<uint8_t>(r, o, uint8_t(v)); };
  store<uint8_t>(r, 3, 1);
  store<uint32_t>(r, 5, uint32_t(get(rows.ultrasound_frequency)));
  b(9, get(rows.duty));
  b(10, get(rows.number_of_periods));
  store<uint32_t>(r, 11, uint32_t(get(rows.receiver_amplifier)));
  store<uint32_t>(r, 15, uint32_t(get(rows.minimum_signal_level)));
  store<uint32_t>(r, 19, uint32_t(get(rows.threshold_to_noise)));
  b(23, get(rows.amplification) == 0 ? 1 : 0);
  b(25, on(rows.mode_of_threshold));
  if (n) {
    uint32_t tx_bits = 0;
    for (int i = 0; i < 4; ++i) {
      b(26 + i, sensors.on[11 + i] ? 1 : 0);
      // The same four flags go out twice, as bytes 26..29 and as a mask in byte 31. Entries 11 and
      // 13 on give a mask of 5. Decoding uses the separate bytes.
      tx_bits |= bit_if(sensors.on[11 + i], i);
    }
    b(31, tx_bits);
    uint32_t rx = 0, sub = 0;
    for (int i = 0; i < 5; ++i) rx |= bit_if(sensors.on[1 + i], i), sub |= bit_if(sensors.on[6 + i], i);
    b(62, rx);
    // The five sensor bits reach at most 0x1F, so the mode code shifted by 5 cannot overlap them.
    // Mode 5 has code 2 and adds 0x40.
    b(63, sub | uint32_t(sensor_code_of_mode(sensors.mode)) << 5);
  } else {
    uint32_t sub = 0;
    // Here bytes 26..30 carry entries 1..5, and byte 31 is the mask of entries 6..10, unlike its
    // use in the newer family.
    for (int i = 0; i < 5; ++i) b(26 + i, sensors.on[1 + i] ? 1 : 0), sub |= bit_if(sensors.on[6 + i], i);
    b(31, sub);
  }
  b(32, get(rows.analog_power) != 0);
  b(33, !on(rows.analog_power_in_sleep));
  b(34, !on(rows.power_after_transmission));
  b(35, on(rows.obstacles_probe));
  b(36, get(rows.mode_of_work));
  b(37, get(rows.signal_detection) != 0);
  if (n) {
    // Bit 2 is set when distance correction is off, matching the inverted test in the decoder.
    b(38, bit_if(on(rows.second_candidate_needed), 0) | bit_if(on(rows.high_transition_of_close_frequencies), 1) |
              bit_if(!on(rows.use_distance_correction), 2) | bit_if(get(rows.frequency_filters_mode) != 0, 3));
    b(40, get(rows.updates_for_hard_handover));
    b(41, accel_mps2_to_byte(get(rows.imu_max_acceleration)));
    b(42, u8_of(get(rows.width_of_special_handover_zone), 10));
    b(45, get(rows.imu_filter_samples));
    uint32_t off = 0;
    const auto filters = frequency_filters(rows);
    // Builds the off-mask, so a filter contributes its bit when its row is not on.
    for (int i = 0; i < 8; ++i) off |= bit_if(!on(filters[i]), i);
    b(46, off);
    // The speed is written to both bytes 49 and 50; decoding takes it from byte 50.
    b(49, to_eighths_u8(get(rows.imu_max_speed)));
    b(50, to_eighths_u8(get(rows.imu_max_speed)));
    b(51, uint32_t(get(rows.us_handover_mode) & 3) | bit_if(!on(rows.toggle_tx4), 2) |
              bit_if(on(rows.expand_trigger_search_area), 3) | bit_if(on(rows.special_hard_handover_zones), 4) |
              bit_if(on(rows.ekf_feature), 6));
    uint32_t cand = 0;
    const auto candidates = candidate_filters(rows);
    // Decoding fills both the candidate filters and the amplification decrease from byte 52, so
    // the family decides here which of those rows is sent back.
    for (int i = 0; i < 8; ++i) cand |= bit_if(on(candidates[i]), i);
    b(52, cand);
    b(58, u8_of(get(rows.spot_size), 10));
    b(61, get(rows.max_distance_disperce));
  } else {
    b(38, get(rows.digital_amplification));
    b(40, u8_of(get(rows.min_signal_noise_ratio_for_front), 10));
    b(41, get(rows.receive_window_low));
    b(42, get(rows.receive_window_high));
    b(45, get(rows.periods_for_detector));
    const uint8_t raise = u8_of(get(rows.min_speed_of_raise), 2);
    // Zero is never sent for this speed. The smallest stored value is 1, which reads back as 0.5.
    b(46, raise == 0 ? 1 : raise);
    b(49, get(rows.agc_low_threshold_raise_speed));
    b(50, get(rows.speed_of_amplification_increase));
    b(51, get(rows.agc_high_threshold_raise_speed));
    b(52, get(rows.speed_of_amplification_decrease));
    b(58, sensors.channel_mask);
    b(61, get(rows.maximum_points_to_skip));
  }
  // Clamping after the subtraction keeps each number in its three bits: 0 is sent like 1, and 9
  // like 8. Four slots with slot 3 give 3 | 2 << 3 = 0x13. The byte is written for devices without
  // TDMA as well.
  b(43, uint32_t(std::clamp(get(rows.number_of_tdma_slots) - 1, 0, 7)) |
            uint32_t(std::clamp(get(rows.tdma_slot) - 1, 0, 7)) << 3);
  b(44, get(rows.tdma_mode));
  b(47, get(rows.min_over_raise_for_new_front));
  b(48, get(rows.coef_of_estimated_front_quality));
  b(53, on(rows.minimum_distance_limitation));
  b(54, on(rows.auto_measurements_when_radio_gaps));
  const int32_t filter = get(rows.filter_selection);
  // Mirrors the decoder: row value 0 becomes 0x80, and 5 becomes 4.
  b(55, filter == 0 ? 0x80 : filter - 1);
  store<uint16_t>(r, 56, uint16_t(get(rows.special_hard_handover_t1) & 0x0FFF));
  b(59, get(rows.maximum_line_gradient_down));
  b(60, get(rows.min_front_power));
  b(64, get(rows.quality_threshold));
  b(65, get(rows.window_size));
  b(66, u8_of(get(rows.length_of_special_handover_zone), 10));
  b(67, get(rows.extrapolation_timeout_samples));
  b(68, u8_of(get(rows.plateau_coefficient), 10));
  const tvodudoduz_parameter_int* levels_a[5] = {rows.minimum_level_for_19, rows.minimum_level_for_25,
                                                 rows.minimum_level_for_31, rows.minimum_level_for_37,
                                                 rows.minimum_level_for_45};
  const tvodudoduz_parameter_int* levels_b[3] = {rows.minimum_level_for_22, rows.minimum_level_for_28,
                                                 rows.minimum_level_for_34};
  for (int i = 0; i < 5; ++i) b(69 + i, get(levels_a[i]));
  for (int i = 0; i < 3; ++i) b(74 + i, get(levels_b[i]));
  b(77, u8_of(get(rows.minimum_distance), 10));
  store<uint16_t>(r, 78, uint16_t(get(rows.special_hard_handover_t2) & 0x0FFF));
  b(80, get(rows.special_hard_handover_n));
  b(81, u8_of(get(rows.special_hard_handover_sigma), 50));
  return r;
}

void uwb_record_to_rows(const uwb_parameters& r, tdevice_rows& rows) {
  put(rows.turn_on_alarm_distance, r.value0);
  put(rows.turn_off_alarm_distance, r.value1);
  put(rows.turn_on_alarm_time, r.value2);
  put(rows.turn_off_alarm_time, r.value3);
}

// The values go out unscaled in the order distance on, distance off, time on, time off, narrowed
// to float. uwb_record_to_rows relies on the same order.
uwb_parameters uwb_rows_to_record(const tdevice_rows& rows) {
  return uwb_parameters{float(get(rows.turn_on_alarm_distance)), float(get(rows.turn_off_alarm_distance)),
                        float(get(rows.turn_on_alarm_time)), float(get(rows.turn_off_alarm_time))};
}

// Lists the rows of both families whatever the device is. ultrasound_rows_changed looks here for
// waiting rows and apply_ultrasound_write_answer clears them from here, so a row added to the
// record but not to this list would neither ask for a write nor be cleared after one.
std::vector<const tvodudoduz_parameter*> ultrasound_block_rows(const tdevice_rows& r) {
  std::vector<const tvodudoduz_parameter*> v = {
      r.mode_of_work, r.analog_power, r.analog_power_in_sleep, r.power_after_transmission, r.obstacles_probe,
      r.ultrasound_frequency, r.ultrasonic_frequency, r.duty, r.number_of_periods, r.receiver_amplifier,
      r.amplification, r.minimum_signal_level, r.signal_detection, r.threshold_to_noise, r.mode_of_threshold,
      r.prefiltration_coefficient, r.digital_amplification, r.min_signal_noise_ratio_for_front,
      r.updates_for_hard_handover, r.special_hard_handover_zones, r.special_hard_handover_t1,
      r.special_hard_handover_t2, r.special_hard_handover_n, r.special_hard_handover_sigma,
      r.width_of_special_handover_zone, r.length_of_special_handover_zone, r.receive_window_low,
      r.receive_window_high, r.tdma_mode, r.number_of_tdma_slots, r.tdma_slot, r.minimum_distance_limitation,
      r.auto_measurements_when_radio_gaps, r.filter_selection, r.spot_size, r.max_distance_disperce,
      r.frequency_filters_mode, r.periods_for_detector, r.min_speed_of_raise, r.min_over_raise_for_new_front,
      r.coef_of_estimated_front_quality, r.agc_low_threshold_raise_speed, r.ultrasound_max_speed,
      r.speed_of_amplification_increase, r.agc_high_threshold_raise_speed, r.us_handover_mode, r.toggle_tx4,
      r.expand_trigger_search_area, r.ekf_feature, r.speed_of_amplification_decrease, r.maximum_line_gradient_down,
      r.min_front_power, r.maximum_points_to_skip, r.imu_filter_samples, r.imu_max_acceleration, r.imu_max_speed,
      r.second_candidate_needed, r.high_transition_of_close_frequencies, r.use_distance_correction,
      r.quality_threshold, r.window_size, r.plateau_coefficient, r.extrapolation_timeout_samples,
      r.minimum_distance};
  for (auto* f : frequency_filters(r)) v.push_back(f);
  for (auto* f : candidate_filters(r)) v.push_back(f);
  for (auto* l : {r.minimum_level_for_19, r.minimum_level_for_22, r.minimum_level_for_25, r.minimum_level_for_28,
                  r.minimum_level_for_31, r.minimum_level_for_34, r.minimum_level_for_37, r.minimum_level_for_45})
    v.push_back(l);
  return v;
}

std::vector<const tvodudoduz_parameter*> uwb_block_rows(const tdevice_rows& r) {
  return {r.turn_on_alarm_distance, r.turn_off_alarm_distance, r.turn_on_alarm_time, r.turn_off_alarm_time};
}

// Picks the largest variant that both the device and the modem can handle. Without a modem record
// the device stands in for it.
uint8_t ultrasound_block_variant(const trobot_vodudoduz_parameters& d, const trobot_vodudoduz_parameters* modem) {
  if (!device_type_is_new_gen(d.type_code, d.variant)) return 0;
  if (!modem) modem = &d;
  // Both sides need a short version of at least 731 to get past variant 0.
  if (device_type_is_modem_hw27(modem->type_code) || d.firmware_version_short() < 731 ||
      modem->firmware_version_short() <= 730)
    return 0;
  if (!device_type_is_lumetor_4(d.type_code) || d.firmware_version_number() < 8416) return 1;
  // For these modems the embedded version can grant variant 2 on its own. If it is too low, the
  // modem's firmware number below still decides: a device at 8416 with a modem at 8415 gets 1.
  if (device_type_is_hubrex_or_tarnex(modem->type_code) && modem->type_code != 54 &&
      modem->embedded_version_number() > 8415)
    return 2;
  return modem->firmware_version_number() < 8416 ? 1 : 2;
}

// ---- The record's operations ----

namespace {

// Takes a copy of the device's sensor state. It feeds the encoder on a write, and on an answer it
// supplies the values that the record's family does not carry. Entry 0 is unused.
ultrasound_sensors sensors_of(const trobot_vodudoduz_parameters& d) {
  ultrasound_sensors s;
  for (int i = 1; i <= 14; ++i) s.on[i] = d.us_sensor[i];
  s.mode = d.us_sensor_mode;
  s.channel_mask = d.channel_mask;
  return s;
}

void refresh_caption(trobot_vodudoduz_parameters& d) { device_links().rows->refresh_caption(d); }

}  // namespace

// Starts a read and returns whether it was started. A false result can also mean that the device
// has no such block to read.
bool read_ultrasound_params(trobot_vodudoduz_parameters& d) {
  const bool uwb = d.has_capability_bit5();
  if (device_type_is_modem_or_tarnex(d.type_code) && !uwb) return false;
  if (device_type_is_robot_38(d.type_code) || device_type_is_robot_39(d.type_code) ||
      device_type_is_q58_robot(d.type_code)) {
    // These types are marked as read without a request, so nothing keeps waiting for an answer.
    d.ultrasound_read = true;
    return false;
  }
  if (!link_ready() || !may_request(d)) return false;
  // Cleared after the link checks, so a refused read leaves the earlier state of the flag intact.
  d.ultrasound_read = false;
  auto& item = d.request<trobot_async_ultrasound_parameters_read>();
  item.record.settings_version = ultrasound_block_variant(d, device0_of(d));
  return item.start_mode(uwb);
}

// Sends the whole block, not just the changed rows. It returns false when the write is not allowed
// or the device is not ready yet.
bool write_ultrasound_params(trobot_vodudoduz_parameters& d) {
  if (!block_write_allowed(d, d.ultrasound_read, d.ultrasound_write_pending)) return false;
  // Set before the readiness test below, so a write that cannot go out now stays marked as owed.
  d.ultrasound_write_pending = true;
  refresh_caption(d);
  if (!d.init_confirmed() || d.exchange_delayed()) return false;
  if (d.map_upload_mark & d.kMapLoadUltrasound)
    device_links().map_data->map_load_progress_text(d, "ultrasonic settings");
  ultrasound_parameters r = ultrasound_rows_to_record(d.rows, ultrasound_layout_of(d), sensors_of(d));
  // The encoder leaves these identifying fields open. The settings version comes from the same
  // function as in the read.
  r.device_type = d.type_code;
  r.sub_variant = d.variant;
  r.settings_version = ultrasound_block_variant(d, device0_of(d));
  return d.request<trobot_async_ultrasound_parameters_write>().start_ultrasound(r);
}

// Unlike the ultrasound write, this one sets no pending flag; the waiting rows themselves show
// that a write is owed.
bool write_uwb_params(trobot_vodudoduz_parameters& d) {
  if (!block_write_allowed(d, d.ultrasound_read)) return false;
  refresh_caption(d);
  return d.request<trobot_async_ultrasound_parameters_write>().start_uwb(uwb_rows_to_record(d.rows));
}

void apply_ultrasound_answer(trobot_vodudoduz_parameters& d, const ultrasound_parameters& r) {
  refresh_caption(d);
  // The block's read after a failed write would otherwise put the old values back into
  // the rows waiting for the retry (and the retry would then write those).
  if (block_answer_kept_out(d.find_request<trobot_async_ultrasound_parameters_write>(), d.ultrasound_write_pending,
                            d.ultrasound_read))
    return;
  // Starts from the current state so that fields absent from this family's record survive the copy
  // back below.
  ultrasound_sensors s = sensors_of(d);
  {
    // The braces end this guard's life before the sensor state and the read flag are updated.
    const waiting_rows_kept kept(d);
    ultrasound_record_to_rows(r, ultrasound_layout_of(d), d.rows, s);
    // A row still waiting after the answer means the device does not have its value yet, so the
    // block is owed a write.
    if (kept.same_unit() && ultrasound_rows_changed(d)) d.ultrasound_write_pending = true;
  }
  for (int i = 1; i <= 14; ++i) d.us_sensor[i] = s.on[i];
  d.us_sensor_mode = s.mode;
  // The newer family's record has no channel mask, and s would merely hold the old one.
  if (!ultrasound_layout_of(d).new_family) d.set_channel_mask(s.channel_mask);
  d.ultrasound_read = true;
  note_block_read(d);
  // Rows held read-only while the block was unread become editable now.
  d.update_applicability();
}

void apply_uwb_answer(trobot_vodudoduz_parameters& d, const uwb_parameters& r) {
  // An answer that arrives while a write waits is dropped whole, so it cannot overwrite the edited
  // rows.
  if (write_waits(d.find_request<trobot_async_ultrasound_parameters_write>())) return;
  uwb_record_to_rows(r, d.rows);
  d.ultrasound_read = true;
  note_block_read(d);
  d.update_applicability();
}

void apply_ultrasound_write_answer(trobot_vodudoduz_parameters& d, bool ok, bool uwb) {
  if (!ok) return;  // the rows stay modified; the request reads the block back
  refresh_caption(d);
  if (uwb) {
    unmodify_all(uwb_block_rows(d.rows));
    return;
  }
  // Cleared first and raised again below if unmodify_all reports false, so the block stays owed in
  // that case.
  d.ultrasound_write_pending = false;
  d.us_sensor_changed.fill(0);
  d.us_sensor_change_deadline = 0;
  if (!unmodify_all(ultrasound_block_rows(d.rows))) d.ultrasound_write_pending = true;
  d.confirmed_channel_mask = d.channel_mask;
  if (d.map_upload_mark & d.kMapLoadUltrasound) {
    device_links().map_data->map_load_progress_step(d, "ultrasonic settings");
    // Dropping the mark makes this block count once in the map upload's progress; later writes
    // skip the step.
    d.map_upload_mark &= ~uint32_t(d.kMapLoadUltrasound);
  }
}

// Tells whether an edit still has to be written. A UWB unit is judged by its four rows alone.
bool ultrasound_rows_changed(const trobot_vodudoduz_parameters& d) {
  if (d.has_capability_bit5()) {
    for (auto* row : uwb_block_rows(d.rows))
      if (waits(row)) return true;
    return false;
  }
  // A switch of the sensor mode may set no entry in us_sensor_changed, so the deadline is what
  // reveals it.
  if (d.us_sensor_change_deadline != 0) return true;
  for (int i = 1; i <= 14; ++i)
    if (d.us_sensor_changed[i]) return true;
  for (auto* row : ultrasound_block_rows(d.rows))
    if (waits(row)) return true;
  return false;
}

// Steps through 0, 1, 5, 7, 2, 3, 4 and back to 0; mode 6 is not reached but leads to 0. Without
// all_modes, modes 1, 2 and 3 are passed over, leaving 0, 5, 7, 4.
void cycle_sensor_mode(trobot_vodudoduz_parameters& d, bool all_modes) {
  const auto advance = [](int32_t m) {
    switch (m) {
      case 0: return 1;
      case 1: return 5;
      case 5: return 7;
      case 7: return 2;
      case 2: return 3;
      case 3: return 4;
      default: return 0;
    }
  };
  int32_t mode = advance(d.us_sensor_mode);
  // From 7 the first step gives 2, and two turns of the loop move on through 3 to 4.
  for (int i = 0; !all_modes && i < 5 && (mode == 1 || mode == 2 || mode == 3); ++i) mode = advance(mode);
  d.us_sensor_mode = mode;
  // Mode 4 keeps exactly one of entries 11..14. With 12 and 14 on, 12 stays and 14 is switched off
  // and flagged; with none on, 11 is switched on.
  if (mode == 4) {
    bool seen = false;
    for (int i = 11; i <= 14; ++i) {
      if (!d.us_sensor[i]) continue;
      if (seen) d.us_sensor[i] = 0, d.us_sensor_changed[i] = 1;
      seen = true;
    }
    if (!seen) d.us_sensor[11] = 1, d.us_sensor_changed[11] = 1;
  }
  // Nonzero from here until a successful write resets it, which keeps ultrasound_rows_changed true
  // meanwhile.
  d.us_sensor_change_deadline = mono_now() + 2.0;
  if (d.rows.mode_of_work) d.rows.mode_of_work->start_commit_countdown(20);
}

}  // namespace vz
