// Requests of the modem's router block and of the devices it routes: its parameter
// blocks, the per-device blocks, the paged device list, masks, beacon sequence,
// movement target and sleeping robots.
#include <algorithm>
#include <cstring>

#include "tessaro.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/requests/request_codecs.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/requests/request_table.h"
#include "wire/bytes.h"
#include "wire/registers.h"

namespace tessaro {

namespace {

using namespace codec;
using namespace protocol;


// The short form ends after the common fields, the last of which is byte 24. The long form adds
// six words at 28 to 39 and four bytes at 40 to 43.
constexpr uint8_t kRoutedShort = 28;
constexpr uint8_t kRoutedLong = 45;
// 16 words of 4 bytes; the long form has 32 words, 128 bytes.
constexpr uint8_t kMasksShort = 64;
constexpr uint8_t kMasksLong = 128;
// Shorter than the 32-byte kRegBeaconSeq entry; a write sends the other 22 bytes as zeros.
constexpr size_t kBeaconSeqLength = 10;
constexpr size_t kSleepingListLength = 32;
constexpr size_t kExt2Length = 128;

// Points into the shared answer buffer, so what it shows has to be used before the next
// transaction.
const uint8_t* answer_data() { return request_buffers::instance().answer.data(); }

// Unpacks the first block from the shared answer buffer. byte6, byte17, value22, mode22 and
// count24 are not taken from the answer: the record keeps the caller's values for them, and a
// later write sends those.
void decode_router_first(router_params* r) {
  r->word1 = answer_u16(1);
  r->word3 = answer_u16(3);
  r->word7 = answer_u16(7);
  r->axes_beacons[0] = answer_u8(21);
  r->axes_beacons[1] = answer_u8(26);
  r->axes_beacons[2] = answer_u8(27);
  // The three flag bytes lie apart in the block: 0x01 at 28, 0x02 at 19 and 0x03 at 5 give
  // 0x030201.
  r->flags = uint32_t(answer_u8(28)) | uint32_t(answer_u8(19)) << 8 | uint32_t(answer_u8(5)) << 16;
  // Sent in thousandths: 1500 reads as 1.5.
  r->value29 = float(answer_u16(29)) / 1000.0f;
  r->update_rate = answer_u8(31);
  r->byte9 = answer_u8(9);
  // The wire holds a signed difference from 23 degrees: 0xFD is -3 and reads as 20.
  r->air_temperature_c = answer_i8(20) + 23;
  r->byte47 = answer_u8(47);
  r->byte18 = answer_u8(18);
  r->value25 = answer_u8(25) & 0x1F;
  r->byte0 = answer_u8(0);
  // Byte 32 holds two values, the upper four bits here and bits 2 and 3 in value32_low: 0xA8 gives
  // 10 and 2.
  r->value32_high = answer_u8(32) >> 4;
  r->read_done = 1;
  r->value33 = answer_u8(33) & 0x3F;
  r->value32_low = (answer_u8(32) >> 2) & 0x03;
  r->byte34 = answer_u8(34);
  r->byte10 = answer_u8(10);
  r->byte11 = answer_u8(11);
  r->update_position_mode = answer_u8(12);
  r->long35 = answer_u32(35);
  // Two flags and a five-bit value share this byte: 0xC5 gives both flags as 1 and value39 as 5.
  // Bit 5 is ignored.
  const uint8_t b39 = answer_u8(39);
  r->flag39_7 = bit(b39, 7);
  r->value39 = b39 & 0x1F;
  r->value40 = float(answer_u8(40)) / 10.0f;
  r->flag39_6 = bit(b39, 6);
  r->byte41 = answer_u8(41);
  r->byte42 = answer_i8(42);
  r->word13 = answer_i16(13);
  for (size_t i = 0; i < 3; ++i) r->bytes43[i] = answer_u8(43 + i);
}

// Overwrites the second_ fields from the answer buffer, so it may run only while that buffer holds
// the second block's answer.
void decode_router_second(router_params* r) {
  r->second_word0 = answer_i16(0);
  r->second_word2 = answer_i16(2);
  r->second_float4 = answer_f32(4);
  for (size_t i = 0; i < sizeof(r->second_bytes8); ++i) r->second_bytes8[i] = answer_u8(8 + i);
  r->second_word17 = answer_u16(17);
  r->second_word19 = answer_i16(19);
  for (size_t i = 0; i < 3; ++i) r->second_words21[i] = answer_u16(21 + 2 * i);
  r->second_byte27 = answer_u8(27);
}

// Fills the first block; the caller's record is corrected where the device cannot take
// its value (a negative value22, a count24 below 1).
void encode_router_first(uint8_t* d, router_params* r) {
  // Without this, the 14-bit mask below would turn a negative value into a large positive one: -1
  // would go out as 16383.
  if (r->value22 < 0) r->value22 = 0;
  if (r->count24 <= 0) r->count24 = 1;
  // d has to be the start of the shared request buffer, as begin_write returns it: the request_
  // helpers write to that buffer by offset and ignore d. Bytes 15, 16 and 46 are not set here and
  // stay at the zeros begin_write left.
  d[0] = r->byte0;
  request_u16(1, r->word1);
  request_u16(3, r->word3);
  d[5] = uint8_t(r->flags >> 16);
  d[6] = r->byte6;
  request_u16(7, r->word7);
  d[9] = r->byte9;
  d[10] = r->byte10;
  d[11] = r->byte11;
  d[12] = r->update_position_mode;
  request_i16(13, r->word13);
  d[17] = r->byte17;
  d[18] = r->byte18;
  d[19] = uint8_t(r->flags >> 8);
  // Reverses the decoder's offset: 20 degrees goes out as -3, byte 0xFD.
  d[20] = uint8_t(r->air_temperature_c - 23);
  d[21] = r->axes_beacons[0];
  // value22 takes the low 14 bits and mode22 the top two: 5 with mode 2 becomes 0x8005. Values
  // from 16384 up lose their high bits.
  request_u16(22, (uint32_t(r->value22) & 0x3FFF) | uint32_t(r->mode22 & 0x03) << 14);
  // The wire counts from zero, so 1 to 256 go out as 0 to 255. The correction above keeps a count
  // of 0 from wrapping to 255.
  d[24] = uint8_t(r->count24 - 1);
  d[25] = r->value25 & 0x1F;
  d[26] = r->axes_beacons[1];
  d[27] = r->axes_beacons[2];
  d[28] = uint8_t(r->flags);
  // Back to thousandths, 1.5 becoming 1500; the 16-bit field can hold up to 65.535.
  request_u16(29, rounded_field<uint16_t>(double(r->value29) * 1000.0));
  d[31] = r->update_rate;
  // The counterpart of the two reads of byte 32: 10 and 2 give 0xA8. The cast drops whatever
  // value32_high has above its low four bits.
  d[32] = uint8_t(r->value32_high << 4 | (r->value32_low & 0x03) << 2);
  d[33] = r->value33 & 0x3F;
  d[34] = r->byte34;
  request_u32(35, r->long35);
  d[39] = uint8_t((r->flag39_7 ? 0x80 : 0) | (r->flag39_6 ? 0x40 : 0) | (r->value39 & 0x1F));
  d[40] = rounded_field<uint8_t>(double(r->value40) * 10.0);
  d[41] = r->byte41;
  d[42] = uint8_t(r->byte42);
  for (size_t i = 0; i < 3; ++i) d[43 + i] = r->bytes43[i];
  d[47] = r->byte47;
}

// Mirrors decode_router_second, offset for offset. The fields end at byte 27, and the rest of the
// 56-byte block stays zero from begin_write. As in the first block, d must be the start of the
// request buffer.
void encode_router_second(uint8_t* d, const router_params* r) {
  request_i16(0, r->second_word0);
  request_i16(2, r->second_word2);
  request_f32(4, r->second_float4);
  std::memcpy(d + 8, r->second_bytes8, sizeof(r->second_bytes8));
  request_u16(17, r->second_word17);
  request_i16(19, r->second_word19);
  for (size_t i = 0; i < 3; ++i) request_u16(21 + 2 * i, r->second_words21[i]);
  d[27] = r->second_byte27;
}

// extended has to match the form that was requested. In the short form the extra words and bytes
// are set to 0, not read, because the buffer past byte 27 is no part of that answer.
void decode_routed_device(routed_device_params* r, bool extended) {
  r->height = answer_i16(0);
  r->byte2 = answer_u8(2);
  r->word6 = answer_u16(6);
  r->word8 = answer_u16(8);
  for (size_t i = 0; i < 3; ++i) r->bytes10[i] = answer_u8(10 + i);
  r->long16 = answer_i32(16);
  r->long20 = answer_i32(20);
  // Both bytes keep a five-bit value below their flags: 0x83 in byte 13 gives flag13_7 as 1 and
  // value13 as 3.
  const uint8_t b13 = answer_u8(13), b14 = answer_u8(14);
  r->flag14_7 = bit(b14, 7);
  r->flag13_7 = bit(b13, 7);
  r->flag14_6 = bit(b14, 6);
  r->value13 = b13 & 0x1F;
  r->value14 = b14 & 0x1F;
  r->byte24 = answer_u8(24);
  r->value15 = answer_i8(15);
  for (size_t i = 0; i < 6; ++i) r->ext_words[i] = extended ? answer_i16(28 + 2 * i) : 0;
  for (size_t i = 0; i < 4; ++i) r->ext_bytes[i] = extended ? answer_u8(40 + i) : 0;
}

// word6 and word8 are read from the device but not written back: bytes 6 to 9 go out as the zeros
// the caller prepared.
void encode_routed_device(uint8_t* d, const routed_device_params* r, bool extended) {
  request_i16(0, r->height);
  d[2] = r->byte2;
  for (size_t i = 0; i < 3; ++i) d[10 + i] = r->bytes10[i];
  d[13] = uint8_t((r->flag13_7 ? 0x80 : 0) | (r->value13 & 0x1F));
  d[14] = uint8_t((r->flag14_7 ? 0x80 : 0) | (r->flag14_6 ? 0x40 : 0) | (r->value14 & 0x1F));
  d[15] = uint8_t(r->value15);
  request_i32(16, r->long16);
  request_i32(20, r->long20);
  d[24] = r->byte24;
  // The short form sends 28 bytes, so the fields from 28 on have no place in it.
  if (!extended) return;
  for (size_t i = 0; i < 6; ++i) request_i16(28 + 2 * i, r->ext_words[i]);
  for (size_t i = 0; i < 4; ++i) d[40 + i] = r->ext_bytes[i];
}

// The routed-device block in its short or extended form; the entry keeps the form of
// its last use, as every user sets it before its transaction.
request_template& routed_device_template(request_kind kind, bool extended, uint8_t mode) {
  // Looked up without a length, since the entry may still have either form's length from its last
  // use.
  request_template& t = kind == request_kind::read ? read_entry(kRegRoutedDevice) : write_entry(kRegRoutedDevice);
  const uint8_t n = extended ? kRoutedLong : kRoutedShort;
  // Assigning a freshly built template replaces all fields in place, so the lengths fit the form
  // and references to the entry stay valid. byte5 has to be set after this, or it would be
  // overwritten.
  t = kind == request_kind::read ? request_template::read(kRegRoutedDevice, n, mode)
                                 : request_template::write(kRegRoutedDevice, n, mode);
  t.byte5 = extended ? 1 : 0;
  return t;
}

// Reads the device list page by page. page_entries entries of entry_bytes answer bytes
// each follow the count byte; store(index) takes the entry at the page offset given.
template <typename Store>
void read_list_pages(uint8_t address, placeholder_read which, uint16_t first_reg, size_t page_entries,
                     size_t entry_bytes, uint8_t* count, Store store, uint8_t* ok) {
  request_template& t = placeholder_entry(which);
  transaction_outcome out;
  size_t stored = 0;
  for (uint16_t page = 0;; ++page) {
    // Each page has its own register, counted up from first_reg.
    t.reg = uint16_t(first_reg + page);
    // A page gets a single try. If it fails, the list ends there: entries from earlier pages stay
    // in the caller's list, but the export reports failure.
    out = run_tries(address, t, 1, 0);
    if (!ok_of(out)) break;
    *count = answer_u8(0);
    const size_t first = page * page_entries;
    // Before each store, stored equals first + k, so this limit keeps the index below
    // TESSARO_ROUTED_LIST_ENTRIES even when the device reports more.
    for (size_t k = 0; k < page_entries && stored < TESSARO_ROUTED_LIST_ENTRIES; ++k) {
      // The 1 skips the count byte at the start of each page.
      store(first + k, answer_data() + 1 + entry_bytes * k);
      stored = first + k + 1;
    }
    const size_t last = first + page_entries - 1;
    // With 8 entries a page and a count of 17, pages 0 and 1 reach 8 and 16, and page 2 reaches 24
    // and ends the list. Pages are stored whole, so slots past the count are filled too; a count
    // of 0 still reads one page.
    if (last + 1 >= *count || stored >= TESSARO_ROUTED_LIST_ENTRIES) break;
  }
  finish_export(ok, ok_of(out));
}

}  // namespace

}  // namespace tessaro

using namespace tessaro;
using namespace tessaro::codec;
using namespace tessaro::protocol;

extern "C" {

void mb_read_router_params(uint8_t address, router_params* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  // The first block has to be decoded before the second is requested, because both answers land in
  // the same buffer.
  const transaction_outcome first = run_tries(address, read_entry(kRegRouterFirst), 4, 0);
  decode_router_first(record);
  record->second_read = 0;
  // read_second is the caller's wish, second_read the result. A failure of the second block shows
  // only in second_read; ok reports the first block.
  if (record->read_second && ok_of(run_tries(address, read_entry(kRegRouterSecond), 4, 0))) {
    record->second_read = 1;
    decode_router_second(record);
  }
  // Called once, after both blocks, so a port chosen for one exchange serves both of them.
  finish_export(ok, ok_of(first));
}

void mb_write_router_params(uint8_t address, router_params* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  const request_template& t = write_entry(kRegRouterFirst);
  // begin_write runs first, as an argument, so the encoder fills a zeroed buffer. The encoder may
  // also correct value22 and count24 in the caller's record.
  encode_router_first(begin_write(t), record);
  run_export(address, t, 4, 0, ok);
}

void mb_write_router_params2(uint8_t address, const router_params* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  const request_template& t = write_entry(kRegRouterSecond);
  encode_router_second(begin_write(t), record);
  run_export(address, t, 4, 0, ok);
}

void mb_read_routed_device_params(uint8_t address, routed_device_params* record, uint8_t cached, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  // The caller chooses the form by setting extended before the call; the same choice then drives
  // the request and the decoding.
  const bool extended = record->extended != 0;
  // Mode 2 asks the modem for the copy it keeps; mode 1 has it relay to the device.
  const request_template& t = routed_device_template(request_kind::read, extended, cached ? 2 : 1);
  // The cached copy gets one try, a relayed read two.
  run_export(address, t, cached ? 1 : 2, 0, ok);
  decode_routed_device(record, extended);
}

void mb_write_routed_device_params(uint8_t address, const routed_device_params* record, uint8_t cached,
                                   uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  const bool extended = record->extended != 0;
  // A write uses mode 2 only when it is not cached and byte2 is nonzero. This is the reverse of
  // the read above, where cached selects mode 2.
  const uint8_t mode = cached || record->byte2 == 0 ? 1 : 2;
  const request_template& t = routed_device_template(request_kind::write, extended, mode);
  uint8_t* d = begin_write(t);
  std::fill_n(d, kRoutedLong, uint8_t(0));  // both forms start from zeros
  encode_routed_device(d, record, extended);
  run_export(address, t, 4, 10, ok);
}

void mb_read_ext_routed_device_params(uint8_t address, ext_routed_device_params* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  request_template& t = read_entry(kRegRoutedLocation);
  t.byte4 = 2;
  // selector is input and output: it goes out in byte 5 of the request and is then replaced by
  // byte 12 of the answer.
  t.byte5 = record->selector;
  run_export(address, t, 4, 0, ok);
  record->x = answer_i32(0);
  record->y = answer_i32(4);
  record->z = answer_i32(8);
  record->selector = answer_u8(12);
  record->long13 = answer_i32(13);
  record->long17 = answer_i32(17);
  record->long21 = answer_i32(21);
}

void mb_write_ext_routed_device_params(uint8_t address, const ext_routed_device_params* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  const request_template& t = write_entry(kRegRoutedLocation);
  uint8_t* d = begin_write(t);
  request_i32(0, record->x);
  request_i32(4, record->y);
  request_i32(8, record->z);
  d[12] = record->selector;
  request_i32(13, record->long13);
  request_i32(17, record->long17);
  request_i32(21, record->long21);
  d[25] = record->write_kind;
  // Bit 2 of write_kind announces the extra bytes: 0x05 sends them, while with 0x03 they stay
  // zero.
  if (record->write_kind & 0x04) std::memcpy(d + 26, record->extra, sizeof(record->extra));
  run_export(address, t, 4, 10, ok);
}

void mb_read_ext2_routed_device_params(uint8_t address, uint8_t* buffer128, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  request_template& t = read_entry(kRegRoutedExt2);
  t.byte4 = 2;
  run_export(address, t, 4, 0, ok);
  // The buffer has to hold 128 bytes; it is filled whatever ok says.
  if (buffer128) std::memcpy(buffer128, answer_data(), kExt2Length);
}

void mb_write_ext2_routed_device_params(uint8_t address, const uint8_t* data128, uint8_t* ok) {
  const export_scope whole_export;
  write_as_is(address, write_entry(kRegRoutedExt2), data128, kExt2Length, 4, 10, ok);
}

void mb_read_routed_devices_list(uint8_t address, routed_devices_list* list, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!list) return;
  read_list_pages(address, placeholder_read::routed_list, kRegListPages, 8, 4, &list->count,
                  [&](size_t i, const uint8_t* b) {
                    // The fourth byte packs a six-bit value and two flags: 0xC5 gives 5, 1 and 1.
                    list->entries[i] = {b[0], b[1], b[2], uint8_t(b[3] & 0x3F), bit(b[3], 6), bit(b[3], 7)};
                  },
                  ok);
}

void mb_read_routed_devices_list2(uint8_t address, routed_devices_list2* list, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!list) return;
  read_list_pages(address, placeholder_read::routed_list_long, kRegListPagesLong, 16, 7, &list->count,
                  [&](size_t i, const uint8_t* b) {
                    // The initializer follows the order of the record's fields, not of the wire,
                    // which is why b[3] comes after b[5].
                    list->entries[i] = {b[0], b[1], b[2], b[4], b[5], uint8_t(b[3] & 0x3F), b[6], bit(b[3], 6),
                                        bit(b[3], 7)};
                  },
                  ok);
}

void mb_read_mask_devices_and_submaps(uint8_t address, mask_devices_and_submaps* record, uint8_t options,
                                      uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  const bool extended = bit(options, 0);
  // The length is needed to tell the two kRegMasks entries apart; without it the 64-byte one would
  // serve both forms.
  request_template& t = read_entry(kRegMasks, extended ? kMasksLong : kMasksShort);
  t.byte5 = extended ? 1 : 0;
  run_export(address, t, 1, 0, ok);
  // The short answer carries words 0 to 15; the other 16 are cleared so the record holds nothing
  // from an earlier read.
  for (size_t i = 0; i < 32; ++i) record->words[i] = i < 16 || extended ? answer_u32(4 * i) : 0;
}

void mb_write_mask_devices_and_submaps(uint8_t address, const mask_devices_and_submaps* record, uint8_t options,
                                       uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  const request_template& t = write_entry(kRegMasks, bit(options, 0) ? kMasksLong : kMasksShort);
  // The null check above cannot be left to write_as_is, which receives the address of words and
  // not the record. The short form sends the first 16 words.
  write_as_is(address, t, record->words, t.write_length, 1, 0, ok);
}

void mb_read_updates_mask(uint8_t address, updates_mask* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  request_template& t = read_entry(kRegUpdatesMask);
  t.byte4 = 2;
  run_export(address, t, 1, 0, ok);
  // Takes the first 64 bytes of the 100-byte answer.
  for (size_t i = 0; i < 16; ++i) record->words[i] = answer_u32(4 * i);
}

void mb_read_router_beacons_seq(uint8_t address, uint8_t* buffer11, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  run_export(address, read_entry(kRegBeaconSeq), 1, 0, ok);
  // The request runs even without a buffer, so a caller can ask for the ok byte alone.
  if (!buffer11) return;
  std::memcpy(buffer11, answer_data(), kBeaconSeqLength);
  // The buffer needs 11 bytes: ten from the answer and this closing zero.
  buffer11[kBeaconSeqLength] = 0;
}

void mb_write_router_beacons_seq(uint8_t address, const uint8_t* sequence10, uint8_t* ok) {
  const export_scope whole_export;
  write_as_is(address, write_entry(kRegBeaconSeq), sequence10, kBeaconSeqLength, 1, 0, ok);
}

void mb_write_router_movetarget(uint8_t address, const router_movetarget* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  const request_template& t = write_entry(kRegMoveTarget);
  // Six bytes are set below; the other ten of the 16-byte entry go out as zeros.
  uint8_t* d = begin_write(t);
  d[0] = record->byte0;
  request_i16(1, record->word1);
  request_i16(3, record->word3);
  d[5] = record->byte5;
  run_export(address, t, 1, 0, ok);
}

void mb_write_robots_sleeping_list(uint8_t address, const uint8_t* list32, uint8_t* ok) {
  const export_scope whole_export;
  // The entry is 42 bytes long, so ten zeros follow the caller's 32.
  write_as_is(address, write_entry(kRegSleepingRobots), list32, kSleepingListLength, 1, 0, ok);
}

}  // extern "C"
