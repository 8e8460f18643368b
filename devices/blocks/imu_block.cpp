/*
 * Translates the IMU block between its byte record and the parameter rows, and runs its reads and
 * writes. An answer goes through apply_imu_answer, which fills the rows and keeps the word at 84
 * in the device record. A write starts from the last record read and lays the rows over it, then
 * marks the fusion blocks that have to go along. The flags imu_write_pending, imu_write_mode and
 * imu_read in the device record tie these steps together: a successful write clears imu_read so
 * that the block is read again. The decoder and encoder share one field table and one switch list,
 * so offsets and bit numbers must stay the same for both.
 */
#include "devices/blocks/imu_block.h"

#include <array>
#include <cmath>
#include <numbers>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/block_gates.h"
#include "devices/blocks/fusion_params.h"
#include "devices/blocks/scaled_fields.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/requests/block_requests.h"

namespace vz {

using namespace rowf;
using R = tdevice_rows;

namespace {

// The record holds the maximum yaw correction in hundredths of a radian while its row holds whole
// degrees: byte 17 is 0.17 rad, 9.74 degrees, and shows as 10.
constexpr double kDegPerRad = 180.0 / std::numbers::pi;

// The fusion part's plain fields (filled only when the record's fusion part is valid).
constexpr scaled_field kFusionFields[] = {
    {40, 1, &R::kp_tilt_correction, nullptr, 10},
    {41, 1, &R::ki_gyro_bias_removal, nullptr, 10000},
    {42, 1, &R::decay_rate_of_drift_toward_zero, nullptr, 10},
    {43, 1, nullptr, &R::drift_velocity_smooth_rate},
    {44, 1, &R::velocity_blending_weight, nullptr, 100},
    {45, 1, &R::ultrasound_stale, nullptr, 100},
    {46, 1, &R::velocity_decay_rate, nullptr, 10},
    {47, 1, nullptr, &R::minimum_ultrasound_quality},
    {48, 1, &R::yaw_minimum_hor_displacement, nullptr, 100},
    {50, 1, &R::yaw_error_gain, nullptr, 100},
    {52, 1, &R::yaw_correction_gain_for_pair, nullptr, 10},
    {53, 1, &R::velocity_correction_weight_thresh, nullptr, 100},
    {54, 1, &R::us_sigma_for_outlier_suppress, nullptr, 100},
    {55, 1, &R::us_min_weight_for_outlier_suppress, nullptr, 100},
    {56, 1, &R::us_jump_alpha_for_outlier_suppress, nullptr, 100},
    {60, 1, &R::us_trust_ref_residual, nullptr, 100},
    {61, 1, nullptr, &R::us_trust_n_base},
    {62, 1, nullptr, &R::us_trust_n_min},
    {63, 1, nullptr, &R::us_trust_n_max},
    {64, 1, nullptr, &R::us_stuck_n},
    {65, 1, &R::us_stuck_jump_scale, nullptr, 100},
    {66, 1, &R::us_stuck_weight_floor, nullptr, 100},
    {67, 1, &R::pos_error_for_velocity_damp, nullptr, 100},
    {68, 1, nullptr, &R::velocity_damp_max_rate},
    {69, 1, nullptr, &R::accel_linear_threshold},
    {70, 1, &R::accel_gate_threshold, nullptr, 10},
    {71, 1, &R::snap_min_us_speed, nullptr, 100},
    {72, 1, &R::gyro_rate_for_accel_gate, nullptr, 10},
    {73, 1, &R::gyro_rate_for_accel_gate_freeze, nullptr, 10},
    {74, -2, &R::rovik_mount_offset, nullptr, 10},
    {80, -2, &R::predefined_yaw_offset, nullptr, 10},
    {82, 1, &R::calibration_movement_length, nullptr, 100},
};

// Bits 0..7 of the word at 58.
std::array<tvodudoduz_parameter_enabling*, 8> fusion_switches(const tdevice_rows& r) {
  // The position in this array is the bit number, for decoding and encoding alike, so reordering
  // it would swap switches on the device. For example velocity_overshoot_fix at index 2 is bit 2.
  return {r.use_us_trust_weights,          r.use_velocity_accel_gate, r.velocity_overshoot_fix,
          r.velocity_undershot_fix,        r.use_gyro_rate_for_accel_gate, r.extrapolate_us_position,
          r.velocity_per_component_snap,   r.diverge_recovery};
}

constexpr uint32_t kLoopValues[5] = {20, 19, 11, 18, 21};

// The record's fusion blocks in block order (2..12): the two extra blocks, then the tables.
template <class Record, class Byte>
std::array<Byte*, kFparamBlocks> fusion_images(Record& r) {
  // Record and Byte are template parameters so that one mapping serves the const answer and the
  // writable record. The pointers lead into r and are good only while r lives. Index 0 is block 2,
  // so tables[0] lands at index 2 and is block 4.
  std::array<Byte*, kFparamBlocks> images{};
  images[0] = r.extra_a;
  images[1] = r.extra_b;
  for (int32_t k = 0; k < kFparamBlocks - 2; ++k) images[size_t(k) + 2] = r.tables[k].data;
  return images;
}

// Uses the same index order as fusion_images, because load_fusion_blocks is given both arrays side
// by side.
std::array<bool, kFparamBlocks> fusion_present(const imu_parameters& r) {
  std::array<bool, kFparamBlocks> present{r.extra_a_present != 0, r.extra_b_present != 0};
  for (int32_t k = 0; k < kFparamBlocks - 2; ++k) present[size_t(k) + 2] = r.tables[k].present != 0;
  return present;
}

}  // namespace

double trust_time_of(uint8_t low_byte) { return low_byte == 0 ? 0.5 : low_byte / 100.0; }

// Searches for the value and returns its index, so 11 gives 2. The result 5 does not tell which
// other value was read; the encoder needs the kept word for that.
int32_t fusion_loop_entry(uint32_t value) {
  for (int32_t i = 0; i < 5; ++i)
    if (kLoopValues[i] == value) return i;
  return 5;
}

// Inverse of fusion_loop_entry for entries 0..4. Any other entry, negative ones included, takes
// the five bits from word84: 0x07000000 gives 7, so a setting outside the list survives a write.
uint32_t imu_fusion_loopset_value(int32_t entry, uint32_t word84) {
  return entry >= 0 && entry < 5 ? kLoopValues[entry] : (word84 >> 24) & 31;
}

// Shifting the codes up by one frees entry 0 for unknown types: code 0 gives 1, code 3 gives 4 and
// code 4 gives 0.
int32_t imu_hardware_entry(uint8_t type_code) { return type_code <= 3 ? type_code + 1 : 0; }

// Reads the same offsets that imu_rows_to_record stores, so a change of layout or scale has to be
// made in both.
void imu_record_to_rows(const imu_parameters& r, tdevice_rows& rows, uint32_t& word84) {
  const auto u8 = [&](size_t o) { return load<uint8_t>(r, o); };
  put(rows.ax_zero, load<int32_t>(r, 4));
  put(rows.ay_zero, load<int32_t>(r, 8));
  put(rows.az_zero, load<int32_t>(r, 12));
  put(rows.ax_k, load<float>(r, 16));
  put(rows.ay_k, load<float>(r, 20));
  put(rows.az_k, load<float>(r, 24));
  put(rows.imu_mode, u8(29));
  put(rows.imu_pid_settling_time, u8(31));
  put_on(rows.imu_lock, bit(u8(32), 1));
  put_on(rows.usb_is_directed_to_floor, bit(u8(32), 2));
  put_on(rows.auto_zero_imu_in_static, bit(u8(32), 3));
  // One byte carries a switch in bit 7 and a number in the low seven bits: 0x85 means drawing on
  // with erase diameter 5. The bytes at 34 and 36 are split the same way.
  put_on(rows.virtual_pen_drawing, bit(u8(33), 7));
  put(rows.virtual_pen_erase_diameter, u8(33) & 0x7F);
  put(rows.virtual_pen_mode_selection, bit(u8(34), 7) ? 1 : 0);
  put(rows.virtual_pen_draw_diameter, u8(34) & 0x7F);
  put(rows.extrapolation_error_correction, u8(35) / 100.0);
  put_on(rows.imu_static_filter, bit(u8(36), 7));
  put(rows.imu_static_max_noise, u8(36) & 0x7F);
  put(rows.accelerometer_output_data_rate, u8(76));
  put(rows.imu_streaming_rate, u8(77));
  put(rows.initial_heading, u8(78));
  // When this byte is zero, the fusion rows and word84 both keep what they had before the call.
  if (u8(39) != 0) {
    fields_to_rows(r, kFusionFields, rows);
    put(rows.maximum_yaw_correction, std::lround(u8(49) / 100.0 * kDegPerRad));
    put(rows.imu_fusion_profile, u8(51));
    const uint16_t w58 = load<uint16_t>(r, 58);
    const auto switches = fusion_switches(rows);
    for (int i = 0; i < 8; ++i) put_on(switches[i], bit(w58, i));
    put_on(rows.imu_fusion_transmit_via_spi, bit(w58, 14));
    put_on(rows.imu_sensor_fusion_master, bit(w58, 15));
    const uint32_t w84 = load<uint32_t>(r, 84);
    // The whole word is handed back because bits 21 and 22, and a loop setting outside
    // kLoopValues, have no row and must be supplied again at the next write.
    word84 = w84;
    put(rows.trust_time_imu_ultrasound, trust_time_of(uint8_t(w84)));
    put(rows.imu_recorder_mode, bit(w84, 23) ? 1 : 0);
    put(rows.fusion_loop_profile, fusion_loop_entry((w84 >> 24) & 31));
    put(rows.imu_recorder_on, bit(w84, 29) ? 1 : 0);
    put(rows.ultrasound_prefilter_before_fusion, bit(w84, 30) ? 1 : 0);
    put(rows.sensor_fusion_core, bit(w84, 31) ? 1 : 0);
  }
  // The block carries none of these; the device works with these values.
  put(rows.static_enter_accel_threshold, 12);
  put(rows.static_exit_accel_threshold, 25);
  put(rows.static_enter_imu_samples, 5);
  put(rows.static_exit_imu_samples, 5);
  put(rows.yaw_pll_filter_time, 30);
}

// Overwrites only the bytes named here and in the field table. Others, such as those at 28, 30 and
// 39, stay as the caller left them, so r must already hold a complete record.
void imu_rows_to_record(const tdevice_rows& rows, imu_parameters& r, uint8_t mode, bool fusion_sent, uint32_t word84) {
  const auto b = [&](size_t o, uint32_t v) { store<uint8_t>(r, o, uint8_t(v)); };
  // Only mode 1 is passed on, anything else becomes 0. The reset mode does not come through here;
  // reset_imu_calibration stores it itself.
  b(0, mode == 1 ? 1 : 0);
  store<int32_t>(r, 4, get(rows.ax_zero));
  store<int32_t>(r, 8, get(rows.ay_zero));
  store<int32_t>(r, 12, get(rows.az_zero));
  store<float>(r, 16, float(get(rows.ax_k)));
  store<float>(r, 20, float(get(rows.ay_k)));
  store<float>(r, 24, float(get(rows.az_k)));
  b(29, get(rows.imu_mode));
  b(31, get(rows.imu_pid_settling_time));
  b(32, bit_if(on(rows.imu_lock), 1) | bit_if(on(rows.usb_is_directed_to_floor), 2) |
            bit_if(on(rows.auto_zero_imu_in_static), 3));
  // The mask keeps a large diameter out of the switch bit: 130 goes out as 2 instead of turning
  // drawing on.
  b(33, bit_if(on(rows.virtual_pen_drawing), 7) | uint32_t(get(rows.virtual_pen_erase_diameter) & 0x7F));
  b(34, bit_if(get(rows.virtual_pen_mode_selection) != 0, 7) | uint32_t(get(rows.virtual_pen_draw_diameter) & 0x7F));
  b(35, u8_of(get(rows.extrapolation_error_correction), 100));
  b(36, bit_if(on(rows.imu_static_filter), 7) | uint32_t(get(rows.imu_static_max_noise) & 0x7F));
  b(38, fusion_sent ? 1 : 0);
  rows_to_fields(rows, kFusionFields, r);
  b(49, u8_of(get(rows.maximum_yaw_correction) / kDegPerRad, 100));
  b(51, get(rows.imu_fusion_profile));
  uint32_t w58 = 0;
  const auto switches = fusion_switches(rows);
  for (int i = 0; i < 8; ++i) w58 |= bit_if(on(switches[i]), i);
  w58 |= bit_if(on(rows.imu_fusion_transmit_via_spi), 14) | bit_if(on(rows.imu_sensor_fusion_master), 15);
  store<uint16_t>(r, 58, uint16_t(w58));
  b(76, get(rows.accelerometer_output_data_rate));
  b(77, get(rows.imu_streaming_rate));
  b(78, get(rows.initial_heading));
  const int32_t loop = get(rows.fusion_loop_profile);
  // For the entry 5 this needs word84 from the last answer, since the row alone cannot say which
  // setting was meant.
  const uint32_t loop_value = imu_fusion_loopset_value(loop, word84);
  uint32_t w84 = uint32_t(u8_of(get(rows.trust_time_imu_ultrasound), 100));
  // No row holds these two bits, so they are copied from the last word read. The rest of the word
  // is built from rows.
  w84 |= word84 & ((1u << 21) | (1u << 22));
  // The loop value is at most 31, so shifted by 24 it ends at bit 28. Entry 0, value 20, gives
  // 0x14000000.
  w84 |= bit_if(get(rows.imu_recorder_mode) != 0, 23) | loop_value << 24 | bit_if(get(rows.imu_recorder_on) != 0, 29) |
         bit_if(get(rows.ultrasound_prefilter_before_fusion) != 0, 30) | bit_if(get(rows.sensor_fusion_core) != 0, 31);
  store<uint32_t>(r, 84, w84);
}

// This list decides which rows count as waiting, which are unmodified after a write and which are
// looked at for the read-only state. A new row of the block has to be added here or in the field
// table. The accelerometer zero and gain rows are not in it, so a change to them alone does not
// make imu_rows_changed true.
std::vector<tvodudoduz_parameter*> imu_block_rows(const tdevice_rows& r) {
  std::vector<tvodudoduz_parameter*> v = {
      r.imu_mode, r.imu_pid_settling_time, r.imu_lock, r.auto_zero_imu_in_static, r.virtual_pen_drawing,
      r.virtual_pen_mode_selection, r.virtual_pen_draw_diameter, r.virtual_pen_erase_diameter,
      r.usb_is_directed_to_floor, r.extrapolation_error_correction, r.imu_static_filter, r.imu_static_max_noise,
      r.accelerometer_output_data_rate, r.imu_streaming_rate, r.imu_sensor_fusion_master,
      r.imu_fusion_transmit_via_spi, r.maximum_yaw_correction, r.imu_fusion_profile, r.trust_time_imu_ultrasound,
      r.imu_recorder_mode, r.fusion_loop_profile, r.imu_recorder_on, r.ultrasound_prefilter_before_fusion,
      r.sensor_fusion_core, r.initial_heading, r.static_enter_accel_threshold, r.static_exit_accel_threshold,
      r.static_enter_imu_samples, r.static_exit_imu_samples, r.yaw_pll_filter_time};
  for (auto* s : fusion_switches(r)) v.push_back(s);
  for (const auto& f : kFusionFields) v.push_back(field_row(r, f));
  return v;
}

bool read_imu_params(trobot_vodudoduz_parameters& d) {
  if (device_type_is_modem_or_tarnex(d.type_code) || d.sleeping || !may_request(d)) return false;
  return d.request<trobot_async_imu_params_read>().start();
}

namespace {

// Gate of the calibration reset alone. A refused reset leaves no pending mark, so unlike
// write_imu_params it is not repeated by itself.
bool imu_write_allowed(const trobot_vodudoduz_parameters& d) {
  return link_ready() && !device_type_is_modem_or_tarnex(d.type_code) && d.init_confirmed() && blocks_cpu_matches(d);
}

// The last block read, with no fusion part marked for sending, carrying the calibration
// window's averaging count when the window has one.
imu_parameters imu_write_base(const trobot_vodudoduz_parameters& d) {
  // With no answer kept yet the write starts from a default record.
  imu_parameters r = d.kept_answer<imu_parameters>().value_or(imu_parameters{});
  // Marks left over from the kept answer would send fusion blocks nobody edited; write_imu_params
  // sets them afresh for each block.
  for (auto& t : r.tables) t.changed = 0;
  r.extra_a_changed = r.extra_b_changed = 0;
  // The -1 stands for no answer, so an averaging count of 0 is still written. Without an answer
  // byte 28 goes back as last read.
  const int32_t averaging = device_events().accel_calibration_averaging.first_answer().value_or(-1);
  if (averaging >= 0) store<uint8_t>(r, 28, uint8_t(averaging));
  return r;
}

}  // namespace

bool reset_imu_calibration(trobot_vodudoduz_parameters& d) {
  if (!imu_write_allowed(d)) return false;
  imu_parameters r = imu_write_base(d);
  store<uint8_t>(r, 0, kImuWriteCalibrationReset);
  // The three axes lie four bytes apart: zero offsets at 4, 8 and 12, gains at 16, 20 and 24.
  for (size_t axis = 0; axis < 3; ++axis) {
    store<int32_t>(r, 4 + 4 * axis, 0);
    store<float>(r, 16 + 4 * axis, 0.0f);
  }
  // Marks the fusion part as not sent, so that the reset carries the calibration only.
  store<uint8_t>(r, 38, 0);
  return d.request<trobot_async_imu_params_write>().start_with(r);
}

bool write_imu_params(trobot_vodudoduz_parameters& d, uint8_t mode) {
  if (device_type_is_modem_or_tarnex(d.type_code)) return false;
  // The polling tick's retry of a write that did not get through sends it with this mode:
  // a calibration write stays one.
  d.imu_write_mode = mode;
  // Until the device takes the write (the link not ready, the unit not confirmed, or no
  // answer) it stays pending, and the polling tick sends it again.
  if (!block_write_allowed(d, true, d.imu_write_pending)) return false;
  // Set before the check for a confirmed unit, so that a write refused there is still remembered.
  d.imu_write_pending = true;
  if (!d.init_confirmed()) return false;
  imu_parameters r = imu_write_base(d);
  // The rows go over the base, not the other way round, or the last read values would undo the
  // edits. The fusion part is marked as sent only in mode 0, not with a calibration write.
  imu_rows_to_record(d.rows, r, mode, d.fusion_block_available() && mode == 0, d.imu_word84);
  // A fusion block goes out only when it answered at the last read and one of its rows waits.
  const auto images = fusion_images<imu_parameters, uint8_t>(r);
  for (int32_t b = kFparamFirstBlock; b <= kFparamLastBlock; ++b) {
    // Each block's image is refreshed from its rows through the pointer into r, whether or not the
    // block is then marked.
    fparam_rows_store_block(d.fusion_params, b, images[size_t(b - kFparamFirstBlock)]);
    const bool write = d.fusion_blocks_valid[size_t(b - kFparamFirstBlock)] &&
                       fparam_rows_block_pending(d.fusion_params, b);
    // The same mapping as in fusion_images: blocks 2 and 3 are the extra blocks and block b is
    // tables[b - 4], so block 12 is tables[8].
    if (b == 2) {
      r.extra_a_changed = write;
    } else if (b == 3) {
      r.extra_b_changed = write;
    } else {
      r.tables[b - 4].changed = write;
    }
  }
  return d.request<trobot_async_imu_params_write>().start_with(r);
}

// Takes over a read answer. If it is kept out, only the caption is refreshed, and the rows, word84
// and imu_read stay untouched.
void apply_imu_answer(trobot_vodudoduz_parameters& d, const imu_parameters& r) {
  device_links().rows->refresh_caption(d);
  if (block_answer_kept_out(d.find_request<trobot_async_imu_params_write>(), d.imu_write_pending, d.imu_read)) return;
  {
    // Must exist before the rows are overwritten, and lives only to the end of this inner block.
    const waiting_rows_kept kept(d);
    imu_record_to_rows(r, d.rows, d.imu_word84);
    // A row still waiting after the fill holds a value the device does not have, so the write
    // becomes pending, but only if the answer came from the same unit.
    if (kept.same_unit() && imu_rows_changed(d)) d.imu_write_pending = true;
  }
  d.imu_accel_calibration = load<uint8_t>(r, 28);
  device_events().accel_calibration_value.notify(d, d.imu_accel_calibration);
  const uint8_t type = load<uint8_t>(r, 30);
  int32_t entry = 0;
  // The type code is read differently by family. Code 0 gives entry 1 on a new-generation device
  // but 2 on a TX beacon; hardware 23 and 27 get entry 1 whatever the code, and other devices get
  // 0.
  if (device_type_is_new_gen(d.type_code, d.variant)) {
    entry = imu_hardware_entry(type);
  } else if (device_type_is_tx_beacon(d.type_code)) {
    entry = type != 0 ? imu_hardware_entry(type) : 2;
  } else if (device_type_is_beacon_hw23_or_hw27(d.type_code)) {
    entry = 1;
  }
  put(d.rows.imu_type, entry);
  // Has to follow the row fill, because the read-only state depends on the fusion profile that
  // came with this answer.
  update_fusion_rows_state(d, d.stream_seen);
  load_fusion_blocks(d, fusion_images<const imu_parameters, const uint8_t>(r).data(), fusion_present(r));
  apply_recorder_parameters(d);
  d.imu_read = true;
  note_block_read(d);
}

void apply_imu_write_answer(trobot_vodudoduz_parameters& d, bool ok) {
  if (!ok) return;  // the rows stay modified, the write pending for the polling tick's retry
  d.imu_write_pending = false;
  d.imu_write_mode = 0;
  d.imu_read = false;  // the polling tick reads the block again
  // The pending mark is cleared first, so that a false result here can set it again. Since the
  // mode is already 0, the write that follows is an ordinary one.
  if (!unmodify_all(imu_block_rows(d.rows))) d.imu_write_pending = true;
  fparam_rows_clear_modified(d.fusion_params);
}

bool imu_rows_changed(const trobot_vodudoduz_parameters& d) {
  for (auto* row : imu_block_rows(d.rows))
    if (waits(row)) return true;
  return fparam_rows_any_pending(d.fusion_params);
}

// Sets the read-only state of the tuning rows only; other rows of the block keep theirs. Under
// profile 1 kp_tilt_correction can be edited while the device is in the stream, but
// decay_rate_of_drift_toward_zero cannot. From profile 3 up each tuning row is editable.
void update_fusion_rows_state(trobot_vodudoduz_parameters& d, bool seen_in_stream) {
  const bool preset = get(d.rows.imu_fusion_profile) < 3;
  const R& r = d.rows;
  // These stay editable while the device shows in the position stream.
  const tvodudoduz_parameter* stream_editable[] = {r.kp_tilt_correction, r.ki_gyro_bias_removal,
                                                   r.minimum_ultrasound_quality, r.yaw_correction_gain_for_pair,
                                                   r.us_trust_n_base, r.gyro_rate_for_accel_gate,
                                                   r.gyro_rate_for_accel_gate_freeze, r.use_gyro_rate_for_accel_gate,
                                                   r.diverge_recovery};
  for (auto* row : imu_block_rows(d.rows)) {
    if (!row) continue;
    bool tuning = false;
    // The limit leaves out the fields at 74, 80 and 82, the mount offset, predefined yaw offset
    // and calibration length, so a preset does not lock them.
    for (const auto& f : kFusionFields) tuning |= f.offset < 74 && field_row(r, f) == row;
    for (auto* s : fusion_switches(r)) tuning |= s == row;
    if (!tuning) continue;
    bool in_stream_list = false;
    for (auto* s : stream_editable) in_stream_list |= s == row;
    row->set_read_only(preset && !(in_stream_list && seen_in_stream));
  }
}

}  // namespace vz
