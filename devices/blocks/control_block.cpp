/*
 * Translates a device's general settings between the packed bytes of a control record and the rows
 * that show them, and gates the read and write of that record. An answer enters through
 * apply_control_answer, which fills the rows, notes changes that still wait for a write and then
 * lets the profile rules run; a write packs the same rows back into bytes. Both directions take a
 * control_layout worked out from the device type, because several bytes change meaning with it, so
 * the unpacking and packing functions must stay in step bit for bit. The control_read and
 * control_write_pending flags on the device record link the steps: an answer sets the first, and
 * an accepted write clears the second unless a row is still modified.
 */
#include "devices/blocks/control_block.h"

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/block_gates.h"
#include "devices/blocks/row_fields.h"
#include "devices/blocks/system_profile.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"

namespace vz {

using namespace rowf;

namespace {

// An entry chosen by its device code (the entry's index where the row keeps no codes);
// no change when no entry has the code.
void select_code(tvodudoduz_parameter_enum* row, int32_t code) {
  // The guard stands before both ways of selecting, so a row reported by kept_for_write keeps its
  // value whether it is chosen by code or by index.
  if (!row || rowf::kept_for_write(row)) return;
  if (row->codes.empty()) {
    // Here the code is used as an index, so only 0 to entry_count() - 1 is taken: with 4 entries,
    // 3 selects the last one and 4 changes nothing.
    if (code >= 0 && code < row->entry_count()) row->set_value(code);
    return;
  }
  row->set_by_code(code);
}
// A missing row counts as code 0, so the byte packed from it is 0.
int32_t code_of(const tvodudoduz_parameter_enum* row) { return row ? row->code() : 0; }

// The position in this array is the bit number in byte 14 for reading and for writing: gprmc is
// bit 0 and gpgsa is bit 5. Reordering the entries would change what the stored byte means.
std::array<tvodudoduz_parameter_enabling*, 6> nmea_rows(const tdevice_rows& r) {
  return {r.nmea_message_gprmc, r.nmea_message_gpgga, r.nmea_message_gpvtg,
          r.nmea_message_gpzda, r.nmea_message_gphdt, r.nmea_message_gpgsa};
}
// Positions are bits 0 to 6 of byte 17 on devices that are not modems. There is no room for an
// eighth entry, since bit 7 carries the output mode.
std::array<tvodudoduz_parameter_enabling*, 7> imu_output_rows(const tdevice_rows& r) {
  return {r.imu_fusion_location,  r.imu_fusion_quaternion, r.imu_fusion_velocity, r.imu_fusion_acceleration,
          r.imu_raw_acceleration, r.imu_raw_gyroscope,     r.imu_raw_compass};
}

// A mobile beacon that sends user payload slows the system down unless another mobile
// beacon controls an external device anyway.
void warn_user_payload(const trobot_vodudoduz_parameters& d) {
  // The owner list is needed for the search below, so a record without one gives no warning.
  if (!device_type_is_rovik(d.type_code) || d.is_device0() || !d.owner) return;
  if (get(d.rows.user_payload_packets_from_device) <= 0 || get(d.rows.external_device_control) != 0) return;
  // One other awake mobile beacon with external device control set is enough to drop the warning.
  // The record itself is skipped, as its own control row was already found to be 0.
  for (int a = 0; a <= 254; ++a) {
    const trobot_vodudoduz_parameters* other = d.owner->device_record(a);
    if (other && other != &d && other->is_awake() && device_type_is_rovik(other->type_code) &&
        get(other->rows.external_device_control) != 0)
      return;
  }
  device_links().map_view->info_message("Mobile beacon n" + std::to_string(d.radio_address) +
                                            " has user payload enabled. This will reduce the update rate",
                                        10, 0x0158DC);
}

// The radio rows follow the profile the block selects, the rules follow the rows, and
// device 0's snapshot follows its "Resiliency mode".
void after_control_block(trobot_vodudoduz_parameters& d) {
  // The rules are updated here only when apply_system_profile returns false. The snapshot comes
  // last so that it is published after the profile and the rules have settled.
  if (!apply_system_profile(d)) d.update_applicability();
  if (d.is_device0() && d.owner) d.owner->publish_modem_snapshot();
}

}  // namespace

// The flags overlap and are tested separately. A tarnex modem sets modem but not plain_modem, so
// it takes the modem meaning of bytes 17, 21, 22 and 23 while its byte 18 is left alone. The
// second radio depends on the variant as well as on the type code.
control_layout control_layout_of(const trobot_vodudoduz_parameters& d) {
  control_layout l;
  l.modem = device_type_is_modem_or_tarnex(d.type_code);
  l.plain_modem = device_type_is_modem(d.type_code);
  l.modem_hw32 = device_type_is_modem_hw32(d.type_code);
  l.lumetor_4 = device_type_is_lumetor_4(d.type_code);
  l.second_radio = device_is_imu_variant(d.type_code, d.variant);
  return l;
}

// Bit 7 counts only when at least one output bit is set: 0x80 gives 0, 0x05 gives 1 and 0x85 gives
// 2.
int32_t imu_output_mode(uint8_t byte17) {
  if ((byte17 & 0x7F) == 0) return 0;
  return (byte17 & 0x80) ? 2 : 1;
}

// Unpacks bytes 1 to 25 by fixed offset. A few flags are stored inverted and a few bytes depend on
// the layout, so a change here needs the matching change in control_rows_to_record.
void control_record_to_rows(const control_parameters& r, const control_layout& l, tdevice_rows& rows,
                            uint8_t& channel) {
  const auto u8 = [&](size_t o) { return load<uint8_t>(r, o); };
  put_on(rows.radio_cc1101, u8(1) != 0);
  put_on(rows.calc_and_stream_speed, u8(2) != 0);
  put_on(rows.gyroscope, u8(3) != 0);
  put_on(rows.compass_accelerometer, u8(4) != 0);
  // Stored the other way round: a nonzero byte selects entry 0 and a zero byte entry 1. Packing
  // turns entry 0 back into 1.
  put(rows.sleep_by_timeout, u8(5) != 0 ? 0 : 1);
  put_on(rows.status_led, u8(6) != 0);
  put_on(rows.rovik_mode, u8(7) != 0);
  // Profiles are matched by code and not by list position, so a code the row does not know leaves
  // the present selection in place.
  select_code(rows.radio_profile, u8(8));
  // The channel has no row to live in, so it is handed back to the caller, which keeps it on the
  // device record and returns it in the next write.
  channel = u8(9);
  put(rows.hopping_mode, u8(10));
  put_on(rows.power_save_functions, u8(11) != 0);
  const uint8_t b12 = u8(12), b13 = u8(13), b15 = u8(15), b19 = u8(19), b21 = u8(21), b22 = u8(22);
  // Byte 12 holds four fields: bits 0-2, bit 4, bits 5-6 and bit 7. For example 0xB3 gives
  // uart_speed 3, sleep_with_external_power 1, streaming_output 1 (0xB3 >> 5 is 5, and 5 & 3 is 1)
  // and locations_of_other_roviks on.
  put(rows.uart_speed, b12 & 7);
  put(rows.sleep_with_external_power, bit(b12, 4) ? 1 : 0);
  put(rows.streaming_output, (b12 >> 5) & 3);
  put_on(rows.locations_of_other_roviks, bit(b12, 7));
  put(rows.protocol_on_uart_usb_output, b13 & 15);
  put_on(rows.discrete_input_instead_of_uart_tx, bit(b13, 4));
  put(rows.streaming_mode, (b13 >> 5) & 3);
  put_on(rows.quality_and_extended_location_data, bit(b13, 7));
  const auto nmea = nmea_rows(rows);
  for (int i = 0; i < 6; ++i) put_on(nmea[i], bit(u8(14), i));
  // The low four bits of byte 15 are two pin fields whose rows depend on the hardware; the four
  // flags above them are common to both cases.
  if (l.modem_hw32) {
    put(rows.alarm_pin_function, b15 & 3);
    put(rows.pb5_pin_function, (b15 >> 2) & 3);
  } else {
    put(rows.external_device_control, b15 & 3);
    // One two-bit field serves both pins, so the same value is put to both rows.
    put(rows.pa15_pin_function, (b15 >> 2) & 3);
    put(rows.pb4_pin_function, (b15 >> 2) & 3);
  }
  put_on(rows.raw_inertial_sensors_data, bit(b15, 4));
  put_on(rows.raw_distances_data, bit(b15, 5));
  put_on(rows.processed_imu_data, bit(b15, 6));
  put_on(rows.telemetry_stream, bit(b15, 7));
  put(rows.user_payload_packets_from_device, u8(16));
  // Byte 17 is a plain number for modems and a set of output flags for the rest, so reading it
  // with the wrong layout would turn a payload size into random switches.
  if (l.modem) {
    put(rows.user_payload_packets_to_device, u8(17));
  } else {
    const auto outputs = imu_output_rows(rows);
    for (int i = 0; i < 7; ++i) put_on(outputs[i], bit(u8(17), i));
    put(rows.output_mode, imu_output_mode(u8(17)));
  }
  if (l.plain_modem) put(rows.telemetry_interval, u8(18));
  put_on(rows.nmea_fusion_speed, bit(b19, 0));
  put_on(rows.nmea_fusion_location, bit(b19, 1));
  put_on(rows.debugging_data, bit(b19, 2));
  put_on(rows.stream_realtime_timestamps, bit(b19, 3));
  put_on(rows.use_rs485, bit(b19, 4));
  // Inverted: a set bit means that location streaming is off, so a zeroed byte leaves it on.
  put_on(rows.stream_location_data, !bit(b19, 5));
  put_on(rows.resiliency_mode, bit(b19, 6));
  put_on(rows.rovik_address_in_gpgga, bit(b19, 7));
  select_code(rows.system_profile, u8(20));
  if (l.modem) {
    put(rows.rovik_for_streaming, b21);
  } else {
    // A nonzero value in the low two bits counts as on, and packing writes 1 for it.
    put_on(rows.spi_slave_data_output, (b21 & 3) != 0);
    put(rows.debugging_payload, (b21 >> 2) & 3);
    put_on(rows.monitor_external_power, bit(b21, 5));
    // Inverted as well: bit 6 set means a fixed CPU frequency. Other types skip the bit, and
    // packing leaves it 0 for them.
    if (l.lumetor_4) put_on(rows.variable_cpu_frequency, !bit(b21, 6));
    put_on(rows.sleep_with_usb_host_connected, bit(b21, 7));
  }
  put(rows.alarm_pin_mode, b22 & 3);
  if (l.modem) {
    put_on(rows.submaps_islands, bit(b22, 5));
    put_on(rows.all_roviks_every_cycle, bit(b22, 6));
    put_on(rows.approach_control_enabled, bit(b22, 7));
    // For modems byte 23 is a flag and a seven-bit period: 0x9E means the mode is on with a period
    // of 30. In the other branch the whole byte is the restart timeout.
    put_on(rows.improved_sleep_mode, bit(u8(23), 7));
    put(rows.improved_sleep_period, u8(23) & 0x7F);
  } else {
    // With modem_hw32 the alarm pin function was already taken from byte 15, and reading it here
    // again would overwrite it.
    if (!l.modem_hw32) put(rows.alarm_pin_function, (b22 >> 2) & 3);
    put_on(rows.restart_if_modem_is_disconnected, bit(b22, 4));
    put(rows.approach_control, (b22 >> 5) & 7);
    put(rows.timeout_of_restart_without_modem, u8(23));
  }
  put(rows.resiliency_timeout_after_disconnect, u8(24));
  // Only the low three bits are the stream profile code. The byte is ignored on devices with one
  // radio.
  if (l.second_radio) select_code(rows.radio_profile_stream, u8(25) & 7);
}

// The reverse of control_record_to_rows. It reads the rows as they stand and changes nothing, so
// any profile that affects them must be applied before the call.
control_parameters control_rows_to_record(const tdevice_rows& rows, const control_layout& l, uint8_t channel) {
  // Starting from zeros means that bytes outside the given layout go out as 0, for example byte 18
  // when plain_modem is false.
  control_parameters r{};
  // Each value is cut to its low eight bits, so 300 would be stored as 44. Rows that fill a whole
  // byte must stay within 0 to 255.
  const auto b = [&](size_t o, uint32_t v) { store<uint8_t>(r, o, uint8_t(v)); };
  b(1, on(rows.radio_cc1101));
  b(2, on(rows.calc_and_stream_speed));
  b(3, on(rows.gyroscope));
  b(4, on(rows.compass_accelerometer));
  b(5, get(rows.sleep_by_timeout) == 0 ? 1 : 0);
  b(6, on(rows.status_led));
  b(7, on(rows.rovik_mode));
  b(8, code_of(rows.radio_profile));
  b(9, channel);
  b(10, get(rows.hopping_mode));
  b(11, on(rows.power_save_functions));
  // Fields that share a byte are masked before they are shifted, so a value that is too large
  // loses its own high bits and does not spill into its neighbour.
  b(12, uint32_t(get(rows.uart_speed) & 7) | bit_if(get(rows.sleep_with_external_power) != 0, 4) |
            uint32_t(get(rows.streaming_output) & 3) << 5 | bit_if(on(rows.locations_of_other_roviks), 7));
  b(13, uint32_t(get(rows.protocol_on_uart_usb_output) & 15) | bit_if(on(rows.discrete_input_instead_of_uart_tx), 4) |
            uint32_t(get(rows.streaming_mode) & 3) << 5 | bit_if(on(rows.quality_and_extended_location_data), 7));
  uint32_t nmea = 0;
  const auto nmea_list = nmea_rows(rows);
  for (int i = 0; i < 6; ++i) nmea |= bit_if(on(nmea_list[i]), i);
  b(14, nmea);
  uint32_t b15 = l.modem_hw32 ? uint32_t(get(rows.alarm_pin_function) & 3) | uint32_t(get(rows.pb5_pin_function) & 3) << 2
                              : uint32_t(get(rows.external_device_control) & 3) |
                                    uint32_t(get(rows.pa15_pin_function) & 3) << 2;
  b15 |= bit_if(on(rows.raw_inertial_sensors_data), 4) | bit_if(on(rows.raw_distances_data), 5) |
         bit_if(on(rows.processed_imu_data), 6) | bit_if(on(rows.telemetry_stream), 7);
  b(15, b15);
  // Five bits are kept, so 31 is the largest value that survives and 32 would go out as 0.
  b(16, get(rows.user_payload_packets_from_device) & 31);
  if (l.modem) {
    b(17, get(rows.user_payload_packets_to_device));
  } else {
    uint32_t out = 0;
    const auto outputs = imu_output_rows(rows);
    for (int i = 0; i < 7; ++i) out |= bit_if(on(outputs[i]), i);
    // Only mode 2 needs a bit of its own; modes 0 and 1 follow from whether any output flag is set
    // when the byte is read back.
    b(17, out | bit_if(get(rows.output_mode) == 2, 7));
  }
  if (l.plain_modem) b(18, get(rows.telemetry_interval));
  b(19, bit_if(on(rows.nmea_fusion_speed), 0) | bit_if(on(rows.nmea_fusion_location), 1) |
            bit_if(on(rows.debugging_data), 2) | bit_if(on(rows.stream_realtime_timestamps), 3) |
            bit_if(on(rows.use_rs485), 4) | bit_if(!on(rows.stream_location_data), 5) |
            bit_if(on(rows.resiliency_mode), 6) | bit_if(on(rows.rovik_address_in_gpgga), 7));
  b(20, code_of(rows.system_profile));
  if (l.modem) {
    b(21, get(rows.rovik_for_streaming));
  } else {
    b(21, (on(rows.spi_slave_data_output) ? 1u : 0u) | uint32_t(get(rows.debugging_payload) & 3) << 2 |
              bit_if(on(rows.monitor_external_power), 5) |
              bit_if(l.lumetor_4 && !on(rows.variable_cpu_frequency), 6) |
              bit_if(on(rows.sleep_with_usb_host_connected), 7));
  }
  // Byte 22 is gathered in a variable because both branches add their own bits to it; it is stored
  // after them.
  uint32_t b22 = uint32_t(get(rows.alarm_pin_mode) & 3);
  if (l.modem) {
    b22 |= bit_if(on(rows.submaps_islands), 5) | bit_if(on(rows.all_roviks_every_cycle), 6) |
           bit_if(on(rows.approach_control_enabled), 7);
    b(23, bit_if(on(rows.improved_sleep_mode), 7) | uint32_t(get(rows.improved_sleep_period) & 0x7F));
  } else {
    if (!l.modem_hw32) b22 |= uint32_t(get(rows.alarm_pin_function) & 3) << 2;
    b22 |= bit_if(on(rows.restart_if_modem_is_disconnected), 4) | uint32_t(get(rows.approach_control) & 7) << 5;
    b(23, get(rows.timeout_of_restart_without_modem));
  }
  b(22, b22);
  b(24, get(rows.resiliency_timeout_after_disconnect));
  if (l.second_radio) b(25, code_of(rows.radio_profile_stream) & 7);
  return r;
}

// Lists the block's rows for both layouts, whatever the device type, and entries may be null. A
// row that is packed but missing here would not be silenced on the first answer, not be seen by
// control_rows_changed and not be unmodified after a write, so a new setting must be added here as
// well.
std::vector<tvodudoduz_parameter*> control_block_rows(const tdevice_rows& r) {
  std::vector<tvodudoduz_parameter*> v = {
      r.radio_cc1101, r.calc_and_stream_speed, r.gyroscope, r.compass_accelerometer, r.radio_profile,
      r.radio_profile_stream, r.hopping_mode, r.system_profile, r.rovik_mode, r.uart_speed,
      r.protocol_on_uart_usb_output, r.nmea_fusion_location, r.nmea_fusion_speed, r.external_device_control,
      r.pa15_pin_function, r.pb4_pin_function, r.pb5_pin_function, r.alarm_pin_function, r.alarm_pin_mode,
      r.submaps_islands, r.approach_control, r.approach_control_enabled, r.all_roviks_every_cycle,
      r.streaming_output, r.stream_location_data, r.raw_inertial_sensors_data, r.processed_imu_data,
      r.raw_distances_data, r.quality_and_extended_location_data, r.discrete_input_instead_of_uart_tx,
      r.telemetry_stream, r.locations_of_other_roviks, r.stream_realtime_timestamps, r.use_rs485,
      r.telemetry_interval, r.rovik_for_streaming, r.user_payload_packets_from_device,
      r.user_payload_packets_to_device, r.streaming_mode, r.output_mode, r.status_led, r.sleep_by_timeout,
      r.sleep_with_external_power, r.power_save_functions, r.debugging_data, r.restart_if_modem_is_disconnected,
      r.sleep_with_usb_host_connected, r.timeout_of_restart_without_modem, r.spi_slave_data_output,
      r.debugging_payload, r.monitor_external_power, r.variable_cpu_frequency, r.resiliency_mode,
      r.resiliency_timeout_after_disconnect, r.rovik_address_in_gpgga, r.improved_sleep_mode,
      r.improved_sleep_period};
  for (auto* n : nmea_rows(r)) v.push_back(n);
  for (auto* o : imu_output_rows(r)) v.push_back(o);
  return v;
}

bool read_control_params(trobot_vodudoduz_parameters& d) {
  if (!may_request(d)) return false;
  return d.request<trobot_async_control_params_read>().start();
}

bool write_control_params(trobot_vodudoduz_parameters& d) {
  // The radio block must have answered too, not just this one; until then nothing is marked or
  // sent.
  if (!block_write_allowed(d, d.control_read, d.control_write_pending) || !d.radio_block.answered) return false;
  // A newly chosen profile is applied before packing, so that the record carries rows which
  // already follow it.
  if (d.rows.system_profile && d.rows.system_profile->modified) apply_system_profile(d);
  // Set before the confirmation check on purpose of order: when the device is not confirmed yet
  // the call returns false, but the change stays marked as waiting.
  d.control_write_pending = true;
  if (!d.init_confirmed()) return false;
  if (d.map_upload_mark & d.kMapLoadControl) device_links().map_data->map_load_progress_text(d, "general settings");
  return d.request<trobot_async_control_params_write>().start_with(
      control_rows_to_record(d.rows, control_layout_of(d), d.control_radio_channel));
}

void apply_control_answer(trobot_vodudoduz_parameters& d, const control_parameters& r) {
  // A rejected answer leaves everything as it was, including control_read.
  if (block_answer_kept_out(d.find_request<trobot_async_control_params_write>(), d.control_write_pending,
                            d.control_read))
    return;
  // The first answer fills the rows; those fills are no operator's changes.
  const bool first = !d.control_read;
  // Filling rows can touch this shared marker of the last change, so it is saved here and put back
  // once the rows are filled.
  const bool saved = last_change_modified;
  uint8_t channel = d.control_radio_channel;
  const auto rows = control_block_rows(d.rows);
  std::vector<bool> quiet;
  for (auto* row : rows) {
    // One entry is pushed per row, null rows included, so index i still matches when the flags are
    // restored. Only the first answer silences the captions.
    quiet.push_back(row && row->no_caption_notify);
    if (row && first) row->no_caption_notify = true;
  }
  {
    // The object lives just for this inner block, so it covers the filling of the rows and ends
    // before the caption flags return.
    const waiting_rows_kept kept(d);
    control_record_to_rows(r, control_layout_of(d), d.rows, channel);
    // Rows that still wait after the fill mark the block as pending, so the change is not
    // forgotten because an answer arrived.
    if (kept.same_unit() && control_rows_changed(d)) d.control_write_pending = true;
  }
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i]) rows[i]->no_caption_notify = quiet[i];
  last_change_modified = saved;
  d.control_radio_channel = channel;
  warn_user_payload(d);
  // Set only after first was worked out from it, and before the profile rules run.
  d.control_read = true;
  note_block_read(d);
  after_control_block(d);
}

void apply_control_write_answer(trobot_vodudoduz_parameters& d, bool ok) {
  // A failed write leaves the pending flag and the modified rows alone, so the change still counts
  // as unsent.
  if (!ok) return;
  d.control_write_pending = false;
  // Evaluated before the test below, so that both unmodify steps run; inside the || the second one
  // could be skipped. If either returns false, the block goes back to pending.
  const bool all = unmodify_all(control_block_rows(d.rows));
  if (!unmodify(d.rows.real_time_player_for_speed) || !all) d.control_write_pending = true;
  d.restart_radio_clocks();
  if (d.map_upload_mark & d.kMapLoadControl) {
    device_links().map_data->map_load_progress_step(d, "general settings");
    // Clearing the bit after the step makes this block count once in a map upload, and later
    // ordinary writes show no progress.
    d.map_upload_mark &= ~uint32_t(d.kMapLoadControl);
  }
  after_control_block(d);
}

bool control_rows_changed(const trobot_vodudoduz_parameters& d) {
  for (auto* row : control_block_rows(d.rows))
    if (waits(row)) return true;
  return false;
}

}  // namespace vz
