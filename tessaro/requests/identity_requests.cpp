/*
 * Reads a device's version, state, telemetry and bootloader registers and decodes the answer bytes
 * into the caller's records; one request writes version fields back. An exported call opens an
 * export_scope, clears ok, prepares a request template, runs the exchange and then decodes from
 * the shared answer buffer. That buffer is reused by the next exchange, so whatever is needed from
 * an answer has to be taken out before another request runs. Table entries are taken by reference
 * and keep what was stored in them, so parameter bytes are set anew before a run. Outside the
 * records, the version read also updates the inverse-system flag and a counter.
 */
#include "tessaro/requests/identity_requests.h"

#include <atomic>
#include <cstring>

#include "tessaro/core/device_types.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/requests/request_codecs.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/requests/request_table.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace tessaro {

namespace {

using namespace codec;
using namespace protocol;

// Also the stride in raw_pages: page 3, the last one possible, fills bytes 96 to 127.
constexpr size_t kExtPageLength = 32;
constexpr uint8_t kMaxExtPages = 4;

// Atomic because inverse_system_cleared_count reads it without opening an export_scope.
std::atomic<uint32_t> g_inverse_cleared{0};

// The fields that the short and the full version answer share.
void decode_version_fields(versions_and_id* r) {
  // The minor number comes first in the answer: bytes 4, 7 mean version 7.4.
  r->fw_major = answer_u8(1);
  r->fw_minor = answer_u8(0);
  r->fw_build = int32_t(answer_u8(2));
  r->hw_code = int32_t(answer_u8(3));
  r->device_type = answer_u8(5);
  r->hw_variant = answer_u8(6);
  r->hw_code2 = answer_u8(7);
}

// The CPU identifier and the copy of answer byte 23 (offsets 20 to 35).
void clear_unit_id(versions_and_id* r) {
  std::memset(r->cpu_id, 0, sizeof(r->cpu_id));
  r->answer_byte23 = 0;
}

// Several fields are different readings of the same bytes: 25 and 26 give rail_3v3, rail_3v3_raw
// and signed_word, and 27 lands in four fields. An offset that appears twice is therefore no slip
// to be tidied away.
void decode_state(robot_state_data* r) {
  r->accel_x_mg = answer_i16(0);
  r->accel_y_mg = answer_i16(2);
  r->accel_z_mg = answer_i16(4);
  r->mag_x_mgauss = answer_i16(14);
  r->mag_y_mgauss = answer_i16(16);
  r->mag_z_mgauss = answer_i16(18);
  r->status_a = answer_u8(12);
  r->status_b = answer_u8(13);
  r->rail_3v3 = float(answer_u16(25)) / 10.0f;
  const uint16_t supply = answer_u16(8);
  // The top two bits are flags and the low 14 the value: 0x8CE4 gives 3300 with supply_flag_high 1
  // and supply_flag_low 0.
  r->supply_voltage_raw = supply & 0x3FFF;
  r->supply_current_raw = answer_u16(10);
  // The byte is signed and counts from 23 degrees, so -3 means 20.
  r->temperature_c = answer_i8(11) + 23;
  r->answer_byte29 = answer_u8(29);
  r->rail_3v3_raw = answer_u16(25);
  r->answer_word27 = answer_i16(27);
  r->time_since_reset = answer_u32(30);
  const uint8_t b34 = answer_u8(34), b35 = answer_u8(35);
  for (unsigned i = 0; i < 4; ++i) r->byte34_flags[i] = bit(b34, i);
  r->supply_flag_high = bit(supply, 15);
  r->supply_flag_low = bit(supply, 14);
  r->extra_value_present = bit(b35, 0);
  // Without the flag extra_value keeps what the record held before, so extra_value_present has to
  // be checked first.
  if (r->extra_value_present) r->extra_value = answer_i32(20);
  r->flag_c = bit(b35, 1);
  r->flag_d = bit(b35, 5);
  r->flag_e = bit(b35, 6);
  r->answer_byte27 = answer_u8(27);
  r->flag_f = bit(b35, 7);
  r->answer_byte28 = answer_u8(28);
  r->signed_word = answer_i16(25);
  r->unsigned_word = answer_u16(27);
  r->word_g = answer_u16(22);
  r->flag_h = bit(b35, 3);
  r->answer_byte14 = answer_u8(14);
  r->answer_word15 = answer_u16(15);
  r->answer_byte24 = answer_u8(24);
  r->answer_byte5 = answer_u8(5);
  r->byte34_flag4 = bit(b34, 4);
  r->shared_flag = bit(b34, 5);
  r->answer_long18 = answer_u32(18);
  r->answer_long0 = answer_u32(0);
  r->answer_byte27_copy = answer_u8(27);
  std::memcpy(r->raw_state, request_buffers::instance().answer.data(), sizeof(r->raw_state));
  // The top two bits form a number from 0 to 3. A byte 34 of 0xB1 gives mode 2, shared_flag 1,
  // byte34_flag4 1 and byte34_flags 1, 0, 0, 0.
  r->byte34_mode = uint8_t(b34 >> 6);
}

// Fills the same record type as decode_state from another answer layout. Fields that this layout
// lacks, such as the acceleration and raw_state, stay as the caller left them.
void decode_beacon_telemetry(robot_state_data* r) {
  r->status_a = answer_u8(4);
  r->status_b = answer_u8(5);
  const uint16_t supply = answer_u16(7);
  r->supply_voltage_raw = supply & 0x3FFF;
  r->temperature_c = answer_i8(6) + 23;
  r->time_since_reset = answer_u32(0);
  r->supply_flag_high = bit(supply, 15);
  r->supply_flag_low = bit(supply, 14);
  const uint8_t b13 = answer_u8(13);
  r->flag_c = bit(b13, 6);
  // Bit 1 of byte 13 says which of two forms the bytes from 9 on take.
  if (bit(b13, 1)) {
    // The three fields of the other form are not cleared and may still hold values of an earlier
    // read.
    r->telemetry_long9_alt = answer_u32(9);
  } else {
    r->signed_word = answer_i16(9);
    r->unsigned_word = answer_u16(11);
    r->telemetry_long9 = answer_u32(9);
  }
  r->telemetry_word16 = answer_u16(16);
  r->word_g = answer_u16(20);
  r->telemetry_byte14 = answer_u8(14);
  r->telemetry_byte15 = answer_u8(15);
  r->telemetry_value18 = float(answer_u16(18));
  // Shifted by one: telemetry_flags[0] is bit 1 of byte 13, so it tells the caller which form was
  // decoded above.
  for (unsigned i = 0; i < 3; ++i) r->telemetry_flags[i] = bit(b13, i + 1);
  r->power_save = answer_u8(22);
  r->telemetry_byte19 = answer_u8(19);
  r->telemetry_byte23 = answer_u8(23);
  r->telemetry_flag4 = bit(b13, 4);
  r->shared_flag = bit(b13, 5);
  r->telemetry_long24 = answer_u32(24);
  r->telemetry_byte28 = answer_u8(28);
  r->telemetry_byte29 = answer_u8(29);
  r->telemetry_byte30 = answer_u8(30);
  r->telemetry_flag7 = bit(b13, 7);
  r->telemetry_byte31 = answer_u8(31);
}

void decode_state_ext(robot_state_ext_data* r) {
  // Kinds 0 and 1 use nine words in bytes 0 to 17, kind 2 three words in bytes 0 to 5. The blocks
  // not chosen keep their old contents, and an unknown kind fills just the common fields from byte
  // 20 on.
  const uint8_t kind = answer_u8(18);
  r->block_kind = kind;
  if (kind == 0) {
    for (size_t i = 0; i < 6; ++i) r->first_block[i] = answer_i16(2 * i);
    r->block_flag = bit(uint32_t(r->first_block[5]), 0);
    for (size_t i = 6; i < 9; ++i) r->first_block[i] = answer_i16(2 * i);
  } else if (kind == 1) {
    for (size_t i = 0; i < 6; ++i) r->second_block[i] = answer_i16(2 * i);
    r->block_flag = bit(uint32_t(r->first_block[5]), 0);
    for (size_t i = 6; i < 9; ++i) r->second_block[i] = answer_i16(2 * i);
  } else if (kind == 2) {
    for (size_t i = 0; i < 3; ++i) r->third_block[i] = answer_i16(2 * i);
  }
  r->common_value1 = answer_i16(20);
  r->common_value2 = answer_i16(22);
  r->common_word = answer_u16(24);
  r->common_float = answer_f32(26);
  r->common_value3 = answer_i16(30);
}

}  // namespace

uint32_t inverse_system_cleared_count() { return g_inverse_cleared.load(); }

void short_version_request(uint8_t address, versions_and_id* record, uint8_t* ok) {
  set_ok(ok, 0);
  request_template& t = read_entry(kRegShortVersion);
  t.byte4 = 0;
  run_export(address, t, 6, 10, ok);
  if (record) decode_version_fields(record);
}

}  // namespace tessaro

using namespace tessaro;
using namespace tessaro::codec;
using namespace tessaro::protocol;

extern "C" {

// The record is input as well as output: request_options goes into the request. ok becomes 1 at
// the very end, after the exchange has succeeded and, for the unit on the port, the family marker
// has matched.
void mb_read_versions_and_id(uint8_t address, versions_and_id* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  request_template& t = read_entry(kRegVersion);
  t.byte4 = record->request_options;
  // The ok byte waits for the family check: a foreign device's answer is no success.
  const uint8_t good = run_export(address, t, 1, 0, nullptr);
  // Decoded before the outcome is looked at, so these fields change even when ok stays 0.
  decode_version_fields(record);
  record->sbc_fw_major = answer_u8(20);
  record->sbc_fw_minor = answer_u8(21);
  record->sbc_fw_build = answer_u8(22);
  record->unit_status = 0;
  // Units at other addresses skip this block: their answers neither face the marker check nor
  // touch the inverse-system flag.
  if (good && address == kAddressOnPort) {
    // A foreign device that happens to answer the frame is neither taken for a unit
    // nor allowed to change the library's state.
    if (answer_u8(4) != kFamilyMarker) {
      clear_unit_id(record);
      return;
    }
    const bool inverse = bit(answer_u8(3), 0);
    // Counts each accepted answer with the bit clear, also when the flag was off already.
    if (!inverse) g_inverse_cleared.fetch_add(1);
    set_inverse_system(inverse);
  }
  if (good) {
    // The identifier starts at byte 8 and ends before the sbc version at byte 20.
    std::memcpy(record->cpu_id, request_buffers::instance().answer.data() + 8, sizeof(record->cpu_id));
    record->answer_byte23 = int32_t(answer_u8(23));
    record->unit_status = answer_u8(24);
  } else {
    clear_unit_id(record);
  }
  set_ok(ok, good);
}

// Places the fields at the offsets from which the version read takes them, so a record that was
// read can be written back.
void mb_write_usb_dev_versions_and_id(uint8_t address, const versions_and_id* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  const request_template& t = write_entry(kRegVersionPrefix);
  uint8_t* d = begin_write(t);
  d[0] = record->fw_minor;
  d[1] = record->fw_major;
  // The record keeps the build and hardware code as 32-bit numbers, but one byte of each travels:
  // a build of 300 would go out as 44.
  d[2] = uint8_t(record->fw_build);
  d[3] = uint8_t(record->hw_code);
  d[5] = record->device_type;
  d[6] = record->hw_variant;
  d[7] = record->hw_code2;
  std::memcpy(d + 8, record->cpu_id, sizeof(record->cpu_id));
  d[20] = record->sbc_fw_major;
  d[21] = record->sbc_fw_minor;
  d[22] = record->sbc_fw_build;
  run_export(address, t, 4, 0, ok);
}

void mb_read_robot_state_data(uint8_t address, robot_state_data* record, uint8_t mode, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  request_template& t = read_entry(kRegState);
  t.byte4 = mode;
  run_export(address, t, 1, 0, ok);
  // Runs after a failed exchange too; the fields mean something when ok is 1.
  decode_state(record);
}

void mb_read_beacon_short_telemetry(uint8_t address, robot_state_data* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  request_template& t = read_entry(kRegBeaconTelemetry);
  t.byte4 = 2;
  run_export(address, t, 1, 0, ok);
  decode_beacon_telemetry(record);
}

void mb_read_robot_state_ext_data(uint8_t address, robot_state_ext_data* record, uint8_t mode, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  // The page count comes from the caller's record and is held to 1 to 4: 0 reads one page, 9 reads
  // four. At least one pass is needed to give out a real outcome.
  uint8_t pages = record->pages;
  if (pages == 0) pages = 1;
  if (pages > kMaxExtPages) pages = kMaxExtPages;
  request_template& t = read_entry(kRegStateExt);
  t.byte4 = mode;
  t.byte5 = 0;
  transaction_outcome out;
  for (uint8_t page = 0; page < pages; ++page) {
    out = run_tries(address, t, 1, 0);
    // byte5 is the page number in the request. It starts at 0 and is raised after each run, ready
    // for the next pass.
    t.byte5 = uint8_t(t.byte5 + 1);
    // Copied before the outcome is checked, so the slot of a failed page is overwritten as well.
    std::memcpy(record->raw_pages + kExtPageLength * page, request_buffers::instance().answer.data(),
                kExtPageLength);
    set_ok(ok, ok_of(out));
    // The first failed page ends the read. If page 2 of four fails, ok is 0 while pages 0 and 1
    // remain usable in raw_pages.
    if (!ok_of(out)) break;
  }
  finish_export(ok, ok_of(out));
  // The answer buffer now holds the last page requested, so the named fields describe that page;
  // earlier ones are found in raw_pages.
  decode_state_ext(record);
}

void mb_read_bootloader_status(uint8_t address, bootloader_status* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  // Built on the spot because the register depends on the record's selector: selector 3 reads the
  // base register plus 3.
  const request_template t = request_template::read(uint16_t(kRegBootloaderBase + record->selector), 16, 0);
  run_export(address, t, 3, 0, ok);
  record->status = answer_u16(0);
  std::memcpy(record->data, request_buffers::instance().answer.data() + 2, sizeof(record->data));
}

void mb_read_interfaces_test_res(uint8_t address, uint8_t* result, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  // Must be in force before the tries start. Nothing between here and com_timeouts_std may return
  // early, or the slow timeouts would stay on for later requests.
  select_slow_answer_profile();
  const transaction_outcome out = run_tries(address, read_entry(kRegInterfacesTest), 3, 100);
  com_timeouts_std();  // before a port chosen for one exchange hands back
  finish_export(ok, ok_of(out));
  if (result) *result = answer_u8(0);
}

}  // extern "C"
