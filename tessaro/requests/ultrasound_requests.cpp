// Ultrasound settings (whose length grows with the device's settings version, and
// whose short form carries a UWB unit's settings), the last measurement, amplitude
// self-calibration, and the infrared state and parameters.
#include <cstring>

#include "tessaro.h"
#include "tessaro/core/device_types.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/requests/device_request_support.h"
#include "tessaro/requests/request_codecs.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/requests/request_table.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace tessaro {

namespace {

using namespace codec;
using namespace protocol;

// Translates caller records to and from the register blocks that hold ultrasound, UWB and infrared
// settings, measurement results and self-calibration. Each export sets ok to 0, returns at once on
// a null record, and otherwise makes one run_export call. Reads then decode the shared answer
// buffer whatever the outcome, so a record counts only when ok reports success; writes fill the
// block from begin_write before sending it. Only the ultrasound settings vary in length, and their
// settings_version, device_type and sub_variant must be filled in by the caller even before a
// read, because they choose the length and the meaning of several bytes.
constexpr uint8_t kShortLayout = 32;
constexpr uint8_t kMiddleLayout = 46;
constexpr uint8_t kLongLayout = 56;
// What a 32-byte block stands for in the five extension bytes it lacks.
constexpr uint8_t kShortLayoutExtension[5] = {100, 1, 70, 3, 10};

// Read and write both take their length from here, so one version means the same byte count in
// both directions. Every version from 2 up uses the 56-byte layout.
uint8_t layout_length(uint8_t version) {
  if (version == 0) return kShortLayout;
  if (version == 1) return kMiddleLayout;
  return kLongLayout;
}

// Taking a bool means any nonzero flag sets exactly one bit; a flag holding 2 cannot spill into
// its neighbour.
uint8_t set_bit(bool on, unsigned n) { return on ? uint8_t(1u << n) : 0; }

void decode_settings(ultrasound_parameters* r, size_t length) {
  const uint8_t b4 = answer_u8(4), b5 = answer_u8(5), b10 = answer_u8(10), b11 = answer_u8(11);
  r->flag_4_0 = bit(b4, 0);
  r->bits_5_01 = b5 & 0x03;
  r->word0 = answer_u16(0);
  r->byte2 = answer_u8(2);
  r->byte3 = answer_u8(3);
  r->word6 = answer_u16(6);
  r->word8 = answer_i16(8);
  r->byte15 = answer_u8(15);
  r->flag_4_3 = bit(b4, 3);
  r->flag_5_4 = bit(b5, 4);
  for (unsigned i = 0; i < 4; ++i) r->flags_4_4to7[i] = bit(b4, 4 + i);
  r->flag_5_6 = bit(b5, 6);
  r->flag_10_6 = bit(b10, 6);
  // The five-bit value is split in the device's byte: bits 1 to 4 hold its low part and bit 7 its
  // top bit. For 0x86 that is 3 | 16 = 19, and encode_settings turns 19 back into 0x86.
  r->bits_10 = uint8_t(((b10 >> 1) & 0x0F) | (bit(b10, 7) << 4));
  r->flag_5_7 = bit(b5, 7);
  // The not_ fields hold the inverse of the device's bit, and encode_settings inverts them again.
  // Both sides must change together.
  r->not_flag_10_5 = uint8_t(!bit(b10, 5));
  r->not_flag_4_1 = uint8_t(!bit(b4, 1));
  r->flag_4_2 = bit(b4, 2);
  r->byte14 = answer_u8(14);
  r->flag_10_0 = bit(b10, 0);
  r->bits_11_0to5 = b11 & 0x3F;
  r->bits_12_0to6 = answer_u8(12) & 0x7F;
  r->byte13 = answer_u8(13);
  r->byte16 = answer_u8(16);
  r->byte17 = answer_u8(17);
  const int32_t tdma = tdma_type(r->device_type);
  // The slot sits in byte 15 or byte 16 depending on the device type; for other types tdma_slot
  // keeps the caller's value.
  if (tdma == 2) r->tdma_slot = answer_u8(15);
  else if (tdma == 1) r->tdma_slot = answer_u8(16);
  r->bits_11_6to7 = uint8_t(b11 >> 6);
  for (size_t i = 0; i < 8; ++i) r->bytes18_25[i] = answer_u8(18 + i);
  r->not_flag_5_2 = uint8_t(!bit(b5, 2));
  r->flag_5_3 = bit(b5, 3);
  r->byte26 = answer_u8(26);
  // Byte 46 is the first one past the 46-byte layout, so the high half is read only in the long
  // one: 0x2C in byte 27 and 0x01 in byte 46 give 300. In shorter layouts the high half is 0.
  r->word27_46 = uint16_t(answer_u8(27) | (length >= kLongLayout ? answer_u8(46) << 8 : 0));
  r->byte28 = answer_u8(28);
  // For these types channels always reads as 0 and 5, and the device's own two bytes go to
  // alt_channels. For the others alt_channels is left untouched.
  if (type_has_channel_pair(r->device_type, r->sub_variant)) {
    r->channels[0] = 0;
    r->channels[1] = 5;
    r->alt_channels[0] = answer_u8(29);
    r->alt_channels[1] = answer_u8(30);
  } else {
    r->channels[0] = answer_u8(29);
    r->channels[1] = answer_u8(30);
  }
  r->byte31 = answer_u8(31);
  if (length >= kMiddleLayout) {
    for (size_t i = 0; i < 5; ++i) r->ext32_36[i] = answer_u8(32 + i);
    r->ext37 = answer_u8(37);
    for (size_t i = 0; i < 8; ++i) r->ext38_45[i] = answer_u8(38 + i);
  } else {
    std::memcpy(r->ext32_36, kShortLayoutExtension, sizeof(r->ext32_36));
    r->ext37 = 0;
    std::memset(r->ext38_45, 0, sizeof(r->ext38_45));
  }
  const bool long_layout = length >= kLongLayout;
  r->ext47 = long_layout ? answer_u16(47) : 0;
  r->ext49 = long_layout ? answer_u8(49) : 0;
  r->ext50 = long_layout ? answer_u8(50) : 0;
}

// The 56 bytes of the longest layout; the write sends the first `length` of them.
void encode_settings(const ultrasound_parameters* r, uint8_t* d) {
  store_le<uint16_t>(d, uint16_t(r->word0));
  d[2] = r->byte2;
  d[3] = r->byte3;
  d[4] = uint8_t(set_bit(r->flag_4_0, 0) | set_bit(!r->not_flag_4_1, 1) | set_bit(r->flag_4_2, 2) |
                 set_bit(r->flag_4_3, 3) | set_bit(r->flags_4_4to7[0], 4) | set_bit(r->flags_4_4to7[1], 5) |
                 set_bit(r->flags_4_4to7[2], 6) | set_bit(r->flags_4_4to7[3], 7));
  d[5] = uint8_t((r->bits_5_01 & 0x03) | set_bit(!r->not_flag_5_2, 2) | set_bit(r->flag_5_3, 3) |
                 set_bit(r->flag_5_4, 4) | set_bit(r->flag_5_6, 6) | set_bit(r->flag_5_7, 7));
  store_le<uint16_t>(d + 6, uint16_t(r->word6));
  store_le<int16_t>(d + 8, int16_t(r->word8));
  d[10] = uint8_t(set_bit(r->flag_10_0, 0) | ((r->bits_10 & 0x0F) << 1) | set_bit(!r->not_flag_10_5, 5) |
                  set_bit(r->flag_10_6, 6) | set_bit(r->bits_10 & 0x10, 7));
  d[11] = uint8_t((r->bits_11_0to5 & 0x3F) | (r->bits_11_6to7 << 6));
  d[12] = r->bits_12_0to6 & 0x7F;
  d[13] = r->byte13;
  d[14] = r->byte14;
  const int32_t tdma = tdma_type(r->device_type);
  // Where the type has a slot, tdma_slot wins over the plain byte, so changing byte15 for type 2
  // or byte16 for type 1 has no effect on what is sent.
  d[15] = tdma == 2 ? r->tdma_slot : uint8_t(r->byte15);
  d[16] = tdma == 1 ? r->tdma_slot : r->byte16;
  d[17] = r->byte17;
  std::memcpy(d + 18, r->bytes18_25, 8);
  d[26] = r->byte26;
  d[27] = uint8_t(r->word27_46);
  d[28] = r->byte28;
  const bool pair = type_has_channel_pair(r->device_type, r->sub_variant);
  // Mirrors the read: for a channel pair the bytes come from alt_channels, and edits to channels
  // are not sent.
  d[29] = pair ? r->alt_channels[0] : r->channels[0];
  d[30] = pair ? r->alt_channels[1] : r->channels[1];
  d[31] = r->byte31;
  std::memcpy(d + 32, r->ext32_36, 5);
  d[37] = r->ext37;
  std::memcpy(d + 38, r->ext38_45, 8);
  // Sent only in the long layout. With a shorter one a word27_46 of 300 goes out as its low byte,
  // 44.
  d[46] = uint8_t(r->word27_46 >> 8);
  store_le<uint16_t>(d + 47, r->ext47);
  d[49] = r->ext49;
  d[50] = r->ext50;
  // Bytes 51 to 55 stay 0.
}

}  // namespace

}  // namespace tessaro

using namespace tessaro;
using namespace tessaro::codec;
using namespace tessaro::protocol;

extern "C" {

void mb_read_ultrasound_parameters(uint8_t address, ultrasound_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  const uint8_t length = layout_length(r->settings_version);
  request_template t = request_template::read(kRegUltrasoundSettings, length, 1);
  t.byte5 = r->settings_version;
  run_export(address, t, 4, 0, ok);
  decode_settings(r, length);
}

void mb_write_ultrasound_parameters(uint8_t address, const ultrasound_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  const uint8_t length = layout_length(r->settings_version);
  request_template t = request_template::write(kRegUltrasoundSettings, length, 1);
  t.byte5 = r->settings_version;
  // encode_settings writes up to byte 50 whatever the version, so it works on a full-size local
  // block, and only the first length bytes are copied into the request. The zero fill covers the
  // bytes it does not set.
  uint8_t block[kLongLayout] = {};
  encode_settings(r, block);
  std::memcpy(begin_write(t), block, length);
  run_export(address, t, 4, 0, ok);
}

void mb_read_uwb_parameters(uint8_t, uwb_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  const request_template t = request_template::read(kRegUltrasoundSettings, kShortLayout, 1);
  run_export(protocol::kAddressOnPort, t, 4, 0, ok);
  // The first two values are in hundredths and the last two in tenths: a raw 1234 reads as 12.34
  // in value0 but as 123.4 in value2.
  r->value0 = float(answer_u16(0)) / 100.0f;
  r->value1 = float(answer_u16(2)) / 100.0f;
  r->value2 = float(answer_u16(4)) / 10.0f;
  r->value3 = float(answer_u16(6)) / 10.0f;
}

void mb_write_uwb_parameters(uint8_t, const uwb_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  const request_template t = request_template::write(kRegUltrasoundSettings, kShortLayout, 1);
  uint8_t* d = begin_write(t);
  // The factors must match those of the read. Sixteen unsigned bits limit value0 and value1 to 0
  // to 655.35, and value2 and value3 to 0 to 6553.5.
  store_le<uint16_t>(d, uint16_t(scaled_integer(r->value0, 100.0f)));
  store_le<uint16_t>(d + 2, uint16_t(scaled_integer(r->value1, 100.0f)));
  store_le<uint16_t>(d + 4, uint16_t(scaled_integer(r->value2, 10.0f)));
  store_le<uint16_t>(d + 6, uint16_t(scaled_integer(r->value3, 10.0f)));
  run_export(protocol::kAddressOnPort, t, 4, 0, ok);
}

void mb_read_ultrasound_results(uint8_t address, ultrasound_results* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  run_export(address, read_entry(kRegUltrasoundResults), 1, 0, ok);
  r->value0 = answer_f32(0);
  r->value1 = answer_f32(4);
}

void mb_read_ultrasound_ampl_selfcal_state(uint8_t address, ultrasound_ampl_selfcal_state* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  // The reference changes the table's own entry, not a copy, so byte4 stays 1 there after the
  // call.
  request_template& t = read_entry(kRegUltrasoundSelfcal);
  t.byte4 = 1;
  run_export(address, t, 3, 0, ok);
  std::memcpy(r->data, request_buffers::instance().answer.data(), sizeof(r->data));
  r->word32 = answer_u16(32);
}

void mb_write_ultrasound_ampl_selfcal_cmd(uint8_t address, const ultrasound_ampl_selfcal_cmd* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  const request_template& t = write_entry(kRegUltrasoundSelfcal);
  uint8_t* d = begin_write(t);  // byte 3 of command 30 and bytes 4 to 9 go out as 0
  d[0] = r->command;
  // The word shared by commands 5 and 30 sits at different offsets. With word 0x0102 and byte 7,
  // command 5 sends 05 07 02 01, while command 30 sends 1E 02 01 00. Other commands use their own
  // argument fields.
  if (r->command == 5) {
    d[1] = r->cmd5_byte;
    store_le<uint16_t>(d + 2, r->cmd5_30_word);
  } else if (r->command == 30) {
    store_le<uint16_t>(d + 1, r->cmd5_30_word);
  } else {
    store_le<uint16_t>(d + 1, r->argument);
    d[3] = r->argument_byte;
  }
  run_export(address, t, 5, 0, ok);
}

void mb_read_ir_state(uint8_t address, ir_state* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  run_export(address, read_entry(kRegIrState), 1, 0, ok);
  r->byte0 = answer_u8(0);
  r->byte1 = answer_u8(1);
  r->word2 = answer_u16(2);
}

// The read takes bytes 10 to 13 where the write puts them, so that writing back what
// was read leaves the device's bytes as they were.
void mb_read_ir_parameters(uint8_t address, ir_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  request_template& t = read_entry(kRegIrParameters);
  t.byte4 = 1;
  run_export(address, t, 1, 0, ok);
  r->enabled = bit(answer_u8(4), 0);
  r->byte5 = answer_u8(5);
  r->word0 = answer_u16(0);
  r->byte2 = answer_u8(2);
  r->byte3 = answer_u8(3);
  // Both values travel in thousandths, so a raw 1500 becomes 1.5.
  r->value6 = float(answer_u16(6)) / 1000.0f;
  r->value8 = float(answer_u16(8)) / 1000.0f;
  r->byte10 = answer_u8(10);
  r->byte11 = answer_u8(11);
  r->byte12 = answer_u8(12);
  r->bits_13 = answer_u8(13) & 0x07;
}

void mb_write_ir_parameters(uint8_t address, const ir_parameters* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  const request_template& t = write_entry(kRegIrParameters);
  uint8_t* d = begin_write(t);
  store_le<uint16_t>(d, uint16_t(r->word0));
  d[2] = r->byte2;
  d[3] = r->byte3;
  d[4] = r->enabled ? 1 : 0;
  d[5] = r->byte5;
  // Inverse of the read, with the same factor of 1000: 1.5 is sent as 1500, and the 16-bit field
  // ends at 65.535.
  store_le<uint16_t>(d + 6, uint16_t(scaled_integer(r->value6, 1000.0f)));
  store_le<uint16_t>(d + 8, uint16_t(scaled_integer(r->value8, 1000.0f)));
  d[10] = r->byte10;
  d[11] = r->byte11;
  d[12] = uint8_t(r->byte12);
  // Masked as in the read, so a larger number in the record cannot set bits above the low three.
  d[13] = r->bits_13 & 0x07;
  run_export(address, t, 1, 0, ok);
}

}  // extern "C"
