// The inertial unit's parameter blocks, the position filter block, gyroscope and
// debug registers, the inertial data a modem relays, and the calibration starts.
#include <cstring>

#include "tessaro.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/requests/register_access.h"
#include "tessaro/requests/request_codecs.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/requests/request_table.h"
#include "wire/registers.h"

namespace tessaro {

namespace {

using namespace codec;
using namespace protocol;

constexpr size_t kFilterLength = 83;
// The accepted range is half open: -10000 passes and 10000 does not.
constexpr int32_t kGyroLimit = 10000;

// The extra and table blocks, in the order they are read and written.
struct block_ref {
  // The pointers lead into the caller's record, so reading or clearing through a block_ref changes
  // the record itself, and it must not outlive the record.
  uint16_t reg;
  uint8_t* data;
  uint8_t* present;
  uint8_t* changed;
};

// Lists the record's blocks in out, which needs room for 2 + kImuTables entries, and returns their
// number. The tables sit in consecutive registers, table k at kRegImuTable0 + k.
size_t imu_blocks(imu_parameters* r, block_ref* out) {
  size_t n = 0;
  out[n++] = {kRegImuExtraA, r->extra_a, &r->extra_a_present, &r->extra_a_changed};
  out[n++] = {kRegImuExtraB, r->extra_b, &r->extra_b_present, &r->extra_b_changed};
  for (size_t k = 0; k < kImuTables; ++k)
    out[n++] = {uint16_t(kRegImuTable0 + k), r->tables[k].data, &r->tables[k].present, &r->tables[k].changed};
  return n;
}

// Starts at byte 1: main0 is not taken from the answer and keeps the caller's value, which
// encode_main then sends.
void decode_main(imu_parameters* r) {
  for (size_t i = 0; i < 3; ++i) r->main_words[i] = answer_i16(1 + 2 * i);
  for (size_t i = 0; i < 3; ++i) r->main_floats[i] = answer_f32(7 + 4 * i);
  r->main19 = answer_u8(19);
  // The low four bits count: 0x35 is stored as 5, and writing the record back sends 5.
  r->main20 = answer_u8(20) & 0x0F;
  r->main21 = answer_u8(21);
  for (size_t i = 0; i < 5; ++i) r->main22_26[i] = answer_u8(22 + i);
  r->main28 = answer_u8(28);
  r->main27 = answer_u8(27);
  r->main29 = answer_u8(29);
  r->main30 = answer_u8(30);
}

// The fields are packed without padding, so words start at odd offsets such as 17 and 33, and the
// last one ends at byte 42. encode_second uses the same offsets; change both together.
void decode_second(imu_parameters* r) {
  for (size_t i = 0; i < 17; ++i) r->second0_16[i] = answer_u8(i);
  r->second17 = answer_u16(17);
  for (size_t i = 0; i < 14; ++i) r->second19_32[i] = answer_u8(19 + i);
  r->second33 = answer_i16(33);
  r->second35 = answer_u8(35);
  r->second36 = answer_i16(36);
  r->second38 = answer_u8(38);
  r->second39 = answer_u32(39);
}

// Bytes 21 and 27 are sent back as they were read; bytes 31 to 39 carry nothing.
void encode_main(const imu_parameters* r, const request_template& t) {
  // Comes before the request_ calls, which name just an offset and fill the request it begins.
  begin_write(t);
  request_u8(0, r->main0);
  for (size_t i = 0; i < 3; ++i) request_i16(1 + 2 * i, r->main_words[i]);
  // Three floats from byte 7 on end at byte 18, right before main19.
  for (size_t i = 0; i < 3; ++i) request_f32(7 + 4 * i, r->main_floats[i]);
  request_u8(19, r->main19);
  request_u8(20, r->main20);
  request_u8(21, r->main21);
  for (size_t i = 0; i < 5; ++i) request_u8(22 + i, r->main22_26[i]);
  request_u8(27, r->main27);
  request_u8(28, r->main28);
  request_u8(29, r->main29);
  request_u8(30, r->main30);
}

// Bytes 43 to 47 carry nothing and go out as 0.
void encode_second(const imu_parameters* r, const request_template& t) {
  begin_write(t);
  for (size_t i = 0; i < 17; ++i) request_u8(i, r->second0_16[i]);
  request_u16(17, r->second17);
  for (size_t i = 0; i < 14; ++i) request_u8(19 + i, r->second19_32[i]);
  request_i16(33, r->second33);
  request_u8(35, r->second35);
  request_i16(36, r->second36);
  request_u8(38, r->second38);
  request_u32(39, r->second39);
}

// A calibration start: a short write whose first bytes the caller gives, the rest 0.
void start_command(uint8_t address, uint16_t reg, uint16_t value, size_t value_bytes, int tries,
                   uint32_t pause_ms, bool needs_address, uint8_t* ok) {
  set_ok(ok, 0);
  const request_template& t = write_entry(reg);
  uint8_t* d = begin_write(t);
  // Low byte first: an angle of -90 arrives as 0xFFA6 and goes out as A6, FF. With value_bytes 1
  // the high byte is dropped.
  d[0] = uint8_t(value);
  if (value_bytes > 1) d[1] = uint8_t(value >> 8);
  run_export(address, t, tries, pause_ms, ok, needs_address ? try_rule::confirmed : try_rule::until_success);
}

}  // namespace

}  // namespace tessaro

using namespace tessaro;
using namespace tessaro::codec;
using namespace tessaro::protocol;

extern "C" {

// Works in stages: the main block, then the second if with_second is set, then the extra and table
// blocks if with_blocks is set too. A stage runs when the one before it succeeded.
void mb_read_imu_parameters(uint8_t address, imu_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  request_template& main = read_entry(kRegImuMain);
  main.byte4 = 1;
  const uint8_t main_ok = ok_of(run_tries(address, main, 2, 0));
  uint8_t good = main_ok;
  if (main_ok) decode_main(r);

  block_ref blocks[2 + kImuTables];
  const size_t n = imu_blocks(r, blocks);
  // Reset before the conditions below, so a failed main read cannot leave second_done or the
  // present marks of an earlier call standing.
  r->second_done = 0;
  for (size_t i = 0; i < n; ++i) {
    // Done on each read, whatever parts were asked for: block edits not yet written are lost. A
    // block that is not read stays filled with 255 and marked absent, and the write then skips it.
    std::memset(blocks[i].data, 255, kParamBlockLength);
    *blocks[i].present = 0;
    *blocks[i].changed = 0;
  }
  if (main_ok && r->with_second) {
    request_template& second = read_entry(kRegImuSecond);
    second.byte4 = 1;
    r->second_done = ok_of(run_tries(address, second, 2, 0));
    // May replace the main result, because this line is reached after a good main read.
    good = r->second_done;
    if (r->second_done) {
      decode_second(r);
      if (r->with_blocks) {
        // A failed block does not lower ok; its own present mark tells.
        for (size_t i = 0; i < n; ++i)
          *blocks[i].present = block_read_tries(address, read_entry(blocks[i].reg), blocks[i].data, 2);
      }
    }
  }
  finish_export(ok, good);
}

// Unlike the read, a failed part does not stop the parts after it: they are still sent, and ok is
// 1 when all that were tried succeeded.
void mb_write_imu_parameters(uint8_t address, imu_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  const request_template& main = write_entry(kRegImuMain);
  encode_main(r, main);
  uint8_t good = ok_of(run_tries(address, main, 3, 0));
  r->second_done = 0;
  if (r->with_second) {
    const request_template& second = write_entry(kRegImuSecond);
    encode_second(r, second);
    r->second_done = ok_of(run_tries(address, second, 3, 0));
    good = uint8_t(good && r->second_done);
    if (r->with_blocks) {
      block_ref blocks[2 + kImuTables];
      const size_t n = imu_blocks(r, blocks);
      for (size_t i = 0; i < n; ++i) {
        // Sends just blocks that an earlier read delivered and the caller marked as changed, so
        // the 255 filling is not written to the device.
        if (!*blocks[i].present || !*blocks[i].changed) continue;
        // The mark is cleared on success alone. If the second of three changed blocks fails, ok is
        // 0 and a repeated call sends that block again without the other two.
        if (block_write_tries(address, write_entry(blocks[i].reg), blocks[i].data, 3)) *blocks[i].changed = 0;
        else good = 0;
      }
    }
  }
  finish_export(ok, good);
}

void mb_read_imu_via_modem(uint8_t address, imu_via_modem* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  request_template& t = read_entry(kRegImuViaModem);
  t.byte4 = 0;
  run_export(address, t, 2, 0, ok);
  r->byte0 = answer_u8(0);
  r->kind = answer_u8(1);
  r->value2 = answer_u32(2);
  // Byte 1 chooses the layout: nonzero means nine words in bytes 6 to 23, zero means three 4-byte
  // values in bytes 6 to 17 and ten words from 18 on. The word and integer fields of the other
  // layout are cleared; floats keeps its old contents.
  if (r->kind != 0) {
    for (size_t i = 0; i < 9; ++i) r->words[i] = answer_i16(6 + 2 * i);
    std::memset(r->longs, 0, sizeof(r->longs));
    std::memset(r->words18, 0, sizeof(r->words18));
  } else {
    std::memset(r->words, 0, sizeof(r->words));
    for (size_t i = 0; i < 3; ++i) {
      r->longs[i] = answer_i32(6 + 4 * i);
      // The same four bytes are stored both ways: 0x3F800000 appears as 1065353216 in longs and
      // 1.0 in floats. The caller has to know which reading applies.
      r->floats[i] = answer_f32(6 + 4 * i);
    }
    for (size_t i = 0; i < 10; ++i) r->words18[i] = answer_i16(18 + 2 * i);
  }
}

void mb_read_ekf_parameters(uint8_t address, uint8_t* buffer, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  const request_template t = request_template::read(kRegFilter, kFilterLength, 1);
  run_export(address, t, 4, 0, ok);
  // The buffer must hold 83 bytes and is overwritten even when ok is 0. A null buffer still runs
  // the request, so ok alone can be asked for.
  if (buffer) std::memcpy(buffer, request_buffers::instance().answer.data(), kFilterLength);
}

void mb_write_ekf_parameters(uint8_t address, const uint8_t* data, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!data) return;
  const request_template t = request_template::write(kRegFilter, kFilterLength, 1);
  std::memcpy(begin_write(t), data, kFilterLength);
  run_export(address, t, 4, 0, ok);
}

void mb_read_gyroscope_data(uint8_t address, gyroscope_data* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  run_export(address, read_entry(kRegGyroscope), 1, 0, ok);
  for (size_t i = 0; i < 6; ++i) r->values[i] = answer_i16(2 * i);
  const int32_t v = answer_i16(12);
  // A value outside the range leaves value12 as it was, so a caller who must notice this sets it
  // to something recognisable beforehand.
  if (v >= -kGyroLimit && v < kGyroLimit) r->value12 = v;  // outside: not a measurement
  for (size_t i = 0; i < 3; ++i) r->values14[i] = answer_i16(14 + 2 * i);
}

void mb_read_bebug_regs(uint8_t address, debug_regs* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  request_template& t = read_entry(kRegDebug);
  t.byte4 = 0;
  run_export(address, t, 1, 0, ok);
  for (size_t i = 0; i < 8; ++i) r->floats[i] = answer_f32(4 * i);
  // Eight floats take bytes 0 to 31, so the words start at 32. mb_write_debug_regs sends the same
  // layout.
  for (size_t i = 0; i < 8; ++i) r->words[i] = answer_i16(32 + 2 * i);
}

void mb_write_debug_regs(uint8_t address, const debug_regs* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  const request_template& t = write_entry(kRegDebug);
  begin_write(t);
  for (size_t i = 0; i < 8; ++i) request_f32(4 * i, r->floats[i]);
  for (size_t i = 0; i < 8; ++i) request_i16(32 + 2 * i, r->words[i]);
  run_export(address, t, 5, 0, ok);
}

void mb_start_compass_calibration(uint8_t address, uint8_t start, uint8_t* ok) {
  const export_scope whole_export;
  // Any nonzero start is sent as 1, whereas the gyroscope calibration below passes its mode byte
  // on unchanged.
  start_command(address, kRegCompassCalibration, start ? 1 : 0, 1, 8, 10, true, ok);
}

void mb_start_compass_rel_rotation(uint8_t address, const int16_t* angle, uint8_t* ok) {
  const export_scope whole_export;
  // Needed here because a null angle returns without reaching start_command, which would otherwise
  // clear ok.
  set_ok(ok, 0);
  if (angle) start_command(address, kRegCompassRotation, uint16_t(*angle), 2, 5, 10, true, ok);
}

void mb_start_compass_correction(uint8_t address, const int16_t* value, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  // The one start without a pause between tries and with the until_success rule.
  if (value) start_command(address, kRegCompassCorrection, uint16_t(*value), 2, 5, 0, false, ok);
}

void mb_start_gyroscope_calibration(uint8_t address, uint8_t mode, uint8_t* ok) {
  const export_scope whole_export;
  start_command(address, kRegGyroCalibration, mode, 1, 8, 10, true, ok);
}

}  // extern "C"
