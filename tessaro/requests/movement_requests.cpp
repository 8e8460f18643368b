// Movement, control and self-control parameters, the movement-control register with
// the robot parameter blocks, the motors, and the register block of the q58 robot.
#include "tessaro/requests/movement_requests.h"

#include <cstring>

#include "tessaro/core/device_types.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/requests/device_request_support.h"
#include "tessaro/requests/request_codecs.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/requests/request_table.h"
#include "wire/registers.h"

namespace tessaro {

namespace {

using namespace codec;
using namespace protocol;

constexpr uint8_t kControlLong = 16;
constexpr uint8_t kControlShort = 8;
constexpr uint8_t kRobotParametersCommand = 10;
constexpr size_t kRobotBlockLength = 32;
constexpr size_t kRobotBlockMaxWrite = 34;  // command, selector and 32 content bytes
// kFormRobot is 0, so a record the caller has only zeroed counts as the robot form when it is
// written.
constexpr uint8_t kFormBeacon = 1, kFormRobot = 0, kFormOther = 255;

uint8_t set_bit(bool on, unsigned n) { return on ? uint8_t(1u << n) : 0; }

// A read whose answer bytes are the record as it stands.
void read_as_is(uint8_t address, const request_template& t, void* dst, size_t n, int tries, uint32_t pause_ms,
                uint8_t* ok) {
  set_ok(ok, 0);
  if (!dst) return;
  run_export(address, t, tries, pause_ms, ok);
  // The copy runs even after a failed exchange, so the record means something only when ok is set.
  // The bytes go over unconverted: a record's field order, sizes and padding must match the answer
  // exactly.
  std::memcpy(dst, request_buffers::instance().answer.data(), n);
}

// A write of the caller's block as it stands, the template's whole length.
void write_block_as_is(uint8_t address, uint16_t reg, const void* src, int tries, uint32_t pause_ms, uint8_t* ok) {
  // The length comes from the request table, not from the caller, so src must hold at least
  // write_length bytes; nothing here compares that with the size of the record.
  const request_template& t = write_entry(reg);
  write_as_is(address, t, src, t.write_length, tries, pause_ms, ok);
}

// Returns a copy of the table entry, so the mode set in byte 4 holds for this exchange and does
// not stay in the shared table.
request_template read_mode(uint16_t reg, uint8_t mode) {
  request_template t = read_entry(reg);
  t.byte4 = mode;
  return t;
}

// Unpacks the last answer. The not_ fields hold the inverse of their bit: with byte 0 = 0x05, bits
// 0 and 2 are set, so not_bit0 = 0, bit2 = 1 and not_bit1 = 1. Byte 3 holds three fields: 0xAD
// gives 5 in the low three bits, 5 in the next three and 2 in the top two. encode_control reverses
// both packings, so the two functions must change together.
void decode_control(control_parameters* r, bool long_form) {
  const uint8_t b0 = answer_u8(0), b3 = answer_u8(3);
  r->not_bit0 = uint8_t(!bit(b0, 0));
  r->not_bit3 = uint8_t(!bit(b0, 3));
  r->not_bit4 = uint8_t(!bit(b0, 4));
  r->not_bit5 = uint8_t(!bit(b0, 5));
  r->not_bit1 = uint8_t(!bit(b0, 1));
  r->bit2 = bit(b0, 2);
  r->bit6 = bit(first_answer_u8(0), 6);  // the unit on the port reports it
  r->bits_3_0to2 = b3 & 0x07;
  r->bits_3_3to5 = (b3 >> 3) & 0x07;
  r->bits_3_6to7 = uint8_t(b3 >> 6);
  r->bit7 = bit(b0, 7);
  r->byte1 = answer_u8(1);
  r->byte4 = answer_u8(4);
  r->byte5 = answer_u8(5);
  r->byte2 = answer_u8(2);
  r->bits_6_0to5 = answer_u8(6) & 0x3F;
  r->byte7 = answer_u8(7);
  if (long_form) {
    r->byte8 = answer_u8(8);
    for (size_t i = 0; i < 6; ++i) r->bytes9_14[i] = answer_u8(9 + i);
    r->byte8_copy = answer_u8(8);
  } else {
    // The short answer ends at byte 7, so the remaining fields get fixed values instead of
    // whatever the answer buffer holds there. A later long write sends this 1 as byte 8.
    r->byte8 = 1;
    std::memset(r->bytes9_14, 0, sizeof(r->bytes9_14));
    r->byte8_copy = 0;
  }
}

// Fills bytes 0 to 14 whatever the form; the caller picks how many go out. d must be 16 bytes,
// zeroed beforehand. byte8_copy is not sent, so a new value for byte 8 has to be put in byte8.
void encode_control(const control_parameters* r, uint8_t* d) {
  d[0] = uint8_t(set_bit(!r->not_bit0, 0) | set_bit(!r->not_bit1, 1) | set_bit(r->bit2, 2) |
                 set_bit(!r->not_bit3, 3) | set_bit(!r->not_bit4, 4) | set_bit(!r->not_bit5, 5) |
                 set_bit(r->bit6, 6) | set_bit(r->bit7, 7));
  d[1] = r->byte1;
  d[2] = r->byte2;
  d[3] = uint8_t((r->bits_3_0to2 & 0x07) | (r->bits_3_3to5 & 0x07) << 3 | (r->bits_3_6to7 & 0x03) << 6);
  d[4] = r->byte4;
  d[5] = r->byte5;
  d[6] = r->bits_6_0to5;
  d[7] = r->byte7;
  d[8] = r->byte8;
  std::memcpy(d + 9, r->bytes9_14, 6);
  // Byte 15 stays 0.
}

// The control register in one of its forms: 16 bytes with byte 5 = 1, or 8 with 0.
request_template control_template(request_kind kind, bool long_form) {
  const uint8_t n = long_form ? kControlLong : kControlShort;
  request_template t = kind == request_kind::read ? request_template::read(kRegControl, n, 1)
                                                  : request_template::write(kRegControl, n, 1);
  t.byte5 = long_form ? 1 : 0;
  return t;
}

}  // namespace

// The q58 and robot functions from here on open no export_scope, unlike the mb_ exports. For the
// q58 reads, the size of the record sets how many answer bytes are copied.
void robotq58_power_request(uint8_t address, robotq58_power* r, uint8_t* ok) {
  read_as_is(address, read_mode(kRegQ58Power, 2), r, sizeof(*r), 3, 0, ok);
}
void robotq58_encoders_request(uint8_t address, robotq58_encoders* r, uint8_t* ok) {
  read_as_is(address, read_mode(kRegQ58Encoders, 2), r, sizeof(*r), 3, 0, ok);
}
void robotq58_lidars_request(uint8_t address, robotq58_lidars* r, uint8_t* ok) {
  read_as_is(address, read_mode(kRegQ58Lidars, 2), r, sizeof(*r), 3, 0, ok);
}
void robotq58_location_request(uint8_t address, robotq58_location* r, uint8_t* ok) {
  read_as_is(address, read_mode(kRegQ58Location, 2), r, sizeof(*r), 3, 0, ok);
}
void robotq58_raw_imu_request(uint8_t address, robotq58_raw_imu* r, uint8_t* ok) {
  read_as_is(address, read_mode(kRegQ58RawImu, 2), r, sizeof(*r), 3, 0, ok);
}

void robot_position_write_request(uint8_t address, const robot_position* r, uint8_t* ok) {
  write_block_as_is(address, kRegRobotPosition, r, 5, 50, ok);
}

// buffer must have room for 128 bytes: that many are copied whatever the exchange brought.
void robot_status_request(uint8_t address, uint8_t* buffer, uint8_t* ok) {
  read_as_is(address, read_mode(kRegRobotStatus, 0), buffer, 128, 3, 20, ok);
}

void robot_status_write_request(uint8_t address, const uint8_t* data, uint8_t* ok) {
  write_block_as_is(address, kRegRobotStatus, data, 5, 50, ok);
}

void robot_telemetry_request(uint8_t address, uint8_t* buffer, uint8_t* ok) {
  read_as_is(address, read_mode(kRegRobotTelemetry, 0), buffer, 64, 3, 20, ok);
}

}  // namespace tessaro

using namespace tessaro;
using namespace tessaro::codec;
using namespace tessaro::protocol;

extern "C" {

void mb_read_movement_parameters(uint8_t address, movement_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  run_export(address, read_mode(kRegMovement, 1), 1, 0, ok);
  r->byte0 = answer_u8(0);
  const uint16_t word1 = answer_u16(1);
  r->word1 = word1 == 0 ? 1 : word1;  // 0 is not a valid setting
  r->byte3 = answer_u8(3);
  r->byte4 = answer_u8(4);
  r->byte5 = answer_u8(5);
  // Tenths on the wire: 125 reads as 12.5, and the write scales by 10 again. Byte 6 is passed over
  // both here and in the write.
  r->value7 = float(answer_u16(7)) / 10.0f;
  for (size_t i = 0; i < 3; ++i) r->words[i] = answer_i16(9 + 2 * i);
  r->byte15 = answer_u8(15);
}

void mb_write_movement_parameters(uint8_t address, const movement_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  const request_template& t = write_entry(kRegMovement);
  begin_write(t);
  request_u8(0, r->byte0);
  request_u16(1, r->word1);
  request_u8(3, r->byte3);
  request_u8(4, r->byte4);
  request_u8(5, r->byte5);
  request_u16(7, uint32_t(scaled_integer(r->value7, 10.0f)));
  for (size_t i = 0; i < 3; ++i) request_i16(9 + 2 * i, r->words[i]);
  request_u8(15, r->byte15);
  run_export(address, t, 1, 0, ok);
}

void mb_read_control_parameters(uint8_t address, control_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  bool long_form = true;
  // The long form goes first, with two tries; if it fails, r->long_form decides the form of the
  // second round. The caller must therefore set that field before a read. It is input only:
  // decode_control does not update it to tell which form answered.
  transaction_outcome out = run_tries(address, control_template(request_kind::read, true), 2, 0);
  if (!ok_of(out)) {  // an older device knows only its own form
    long_form = r->long_form != 0;
    out = run_tries(address, control_template(request_kind::read, long_form), 2, 0);
  }
  finish_export(ok, ok_of(out));
  decode_control(r, long_form);
}

void mb_write_control_parameters(uint8_t address, const control_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  // Encoded once into a local block, so that the second round can fill the request again after
  // begin_write for another template. The short form takes the first 8 bytes and drops byte8 and
  // bytes9_14. With four tries a round, a device that never answers is asked up to eight times.
  uint8_t block[kControlLong] = {};
  encode_control(r, block);
  request_template t = control_template(request_kind::write, true);
  std::memcpy(begin_write(t), block, t.write_length);
  transaction_outcome out = run_tries(address, t, 4, 0);
  if (!ok_of(out)) {
    t = control_template(request_kind::write, r->long_form != 0);
    std::memcpy(begin_write(t), block, t.write_length);
    out = run_tries(address, t, 4, 0);
  }
  finish_export(ok, ok_of(out));
}

void mb_read_selfcontrol_parameters(uint8_t address, selfcontrol_parameters* r, uint8_t device_type, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  run_export(address, read_mode(kRegSelfcontrol, 1), 2, 0, ok);
  // The layout is picked from device_type, not from the answer, and form records the choice for a
  // later write. Part of the values lie in the union, so only the member that form names may be
  // read. For other types just form is set, and the remaining fields keep what the caller had in
  // them.
  if (device_type_is_beacon_or_rovik(device_type)) {
    r->form = kFormBeacon;
    r->u.beacon.word0 = answer_i16(0);
    r->u.beacon.byte2 = answer_u8(2);
    r->u.beacon.byte3 = answer_u8(3);
  } else if (type_is_robot(device_type)) {
    const uint8_t b0 = answer_u8(0);
    r->form = kFormRobot;
    r->u.robot.not_bit0 = uint8_t(!bit(b0, 0));
    r->bit1 = bit(b0, 1);
    // Byte 1 counts tenths and byte 2 hundredths: 37 becomes 3.7 and 25 becomes 0.25.
    r->byte1 = float(answer_u8(1)) / 10.0f;
    r->u.robot.byte2 = float(answer_u8(2)) / 100.0f;
    r->byte3 = answer_u8(3);
    r->byte4 = answer_u8(4);
    r->float5 = answer_f32(5);
  } else {
    r->form = kFormOther;
  }
}

// The beacon form is written at the bytes its read takes (2 and 3), so that a value
// read and written back stays where it was.
void mb_write_selfcontrol_parameters(uint8_t address, const selfcontrol_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  if (r->form != kFormBeacon && r->form != kFormRobot) return;  // no layout to write
  const request_template& t = write_entry(kRegSelfcontrol);
  begin_write(t);
  if (r->form == kFormBeacon) {
    request_i16(0, r->u.beacon.word0);
    request_u8(2, r->u.beacon.byte2);
    request_u8(3, r->u.beacon.byte3);
  } else {
    // Byte 0 is rebuilt from bits 0 and 1 alone; bits 2 to 7 go out as 0 whatever a read found
    // there. not_bit0 = 0 with bit1 = 1 gives 0x03.
    request_u8(0, uint32_t(set_bit(!r->u.robot.not_bit0, 0) | set_bit(r->bit1, 1)));
    request_u8(1, uint32_t(scaled_integer(r->byte1, 10.0f)));
    request_u8(2, uint32_t(scaled_integer(r->u.robot.byte2, 100.0f)));
    request_u8(3, r->byte3);
    request_u8(4, r->byte4);
    request_f32(5, r->float5);
  }
  run_export(address, t, 3, 0, ok);
}

void mb_write_move_control(uint8_t address, const move_control* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  select_movement_profile();
  // A reference into the table, so byte4 = 1 stays set in the entry after the call.
  request_template& t = write_entry(kRegMoveControl);
  t.byte4 = 1;
  begin_write(t);
  request_u8(0, r->command);
  request_u8(1, r->byte1);
  request_u8(2, r->byte2);
  request_i16(3, r->word3);
  request_u8(5, r->byte5);
  request_i16(6, r->word6);
  request_i16(8, r->word8);
  for (size_t i = 0; i < 6; ++i) request_u8(10 + i, r->bytes10_15[i]);
  // Calling run_tries directly leaves room to put the standard timeouts back before finish_export.
  // The null check returns before the movement profile is selected, so no path leaves that profile
  // active.
  const transaction_outcome out = run_tries(address, t, 5, 50);
  com_timeouts_std();
  finish_export(ok, ok_of(out));
}

void mb_write_robot_parameters(uint8_t address, const uint8_t* block, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!block) return;
  // The length counts the command and the selector too: 34 means 32 content bytes and a frame of
  // 34 + 9 = 43 bytes, while 2 means no content. The lower limit also keeps length - 2 in the copy
  // below from wrapping round.
  const uint8_t length = block[1];
  if (length < 2 || length > kRobotBlockMaxWrite) return;  // more than a block holds
  select_slow_answer_profile();
  // A copy, unlike in mb_write_move_control: both use the same table entry, and the lengths set
  // here must not stay in it.
  request_template t = write_entry(kRegMoveControl);
  t.byte4 = 1;
  t.write_length = length;
  t.request_frame_length = uint8_t(length + 9);
  uint8_t* d = begin_write(t);
  d[0] = kRobotParametersCommand;
  d[1] = block[0];
  std::memcpy(d + 2, block + 2, length - 2u);
  const transaction_outcome out = run_tries(address, t, 5, 50);
  com_timeouts_std();
  finish_export(ok, ok_of(out));
}

// block[0] goes in as the selector, and 32 bytes come back from block + 2 on, so the caller's
// buffer needs 34 bytes. block[1] is not filled in: before writing the block back, set it, to 34
// for all 32 bytes.
void mb_read_robot_parameters(uint8_t address, uint8_t* block, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!block) return;
  request_template& t = read_entry(kRegMoveControl);
  t.byte4 = 1;
  t.byte5 = block[0];
  run_export(address, t, 3, 20, ok);
  std::memcpy(block + 2, request_buffers::instance().answer.data(), kRobotBlockLength);
}

void mb_correct_motors_direction(uint8_t address, uint8_t invert_a, uint8_t invert_b, uint8_t invert_c,
                                 uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  const request_template& t = write_entry(kRegMotorsDirection);
  uint8_t* d = begin_write(t);
  // Any non-zero argument counts as on: inverting a and c gives 0x05. All three bits travel in one
  // byte, so one direction cannot be changed without giving the other two.
  d[0] = uint8_t(set_bit(invert_a, 0) | set_bit(invert_b, 1) | set_bit(invert_c, 2));
  run_export(address, t, 3, 0, ok);
}

void mb_write_motors_ctrl2(uint8_t address, const motors_ctrl2* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  const request_template& t = write_entry(kRegMotors2);
  begin_write(t);
  request_u16(0, r->word0);
  request_u16(2, r->word2);
  request_u8(4, r->flag ? 1 : 0);
  run_export(address, t, 3, 0, ok);
}

void mb_stop_movement_program(uint8_t address, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  const request_template& t = write_entry(kRegStopProgram);
  begin_write(t);
  // No payload byte is set here; the write itself is the command, tried up to five times, 100 ms
  // apart.
  run_export(address, t, 5, 100, ok);
}

void mb_write_robotq58_motors_ctrl(uint8_t address, const uint8_t* data, uint8_t* ok) {
  const export_scope whole_export;
  // data must hold the table entry's whole write_length. ok is not cleared here but handed on to
  // write_as_is.
  write_block_as_is(address, kRegQ58Motors, data, 5, 50, ok);
}

}  // extern "C"
