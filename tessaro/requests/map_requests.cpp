// Requests of the modem's map: submaps, limiting zones, floors, distances between
// beacons, position packs, the stream log and what a mobile beacon on USB knows.
#include "tessaro/requests/map_requests.h"

#include <algorithm>
#include <cstring>

#include "tessaro/ports/port_control.h"
#include "tessaro/requests/request_codecs.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/requests/request_table.h"
#include "tessaro/requests/user_payload.h"
#include "wire/registers.h"

namespace tessaro {

namespace {

using namespace codec;
using namespace protocol;


constexpr uint8_t kSubmapShort = 80;
constexpr uint8_t kSubmapLong = 100;
constexpr size_t kSubmapPoints = 8;
constexpr int32_t kFullTurn = 36000;  // hundredths of a degree
// The first byte after the four points of a part, which take bytes 5 to 36.
constexpr size_t kZoneMoreByte = 37;
constexpr size_t kRangeEntries = 8;
constexpr size_t kRangesAdjLength = 64;
constexpr size_t kCommandLength = 32;
constexpr size_t kStreamLogData = 128;
constexpr size_t kStreamLogFirst = 8;
constexpr size_t kStreamLogOverhead = 7;  // length, kind, time and checksum
constexpr uint8_t kUsbBeaconsMax = 6;
constexpr uint8_t kUsbItemsMax = 4;

const uint8_t* answer_data() { return request_buffers::instance().answer.data(); }

// Length and byte5 both follow from the record's extended field, and the submap number is added to
// the base register. The caller therefore fills number and extended before a read as well.
request_template submap_template(request_kind kind, const submap_params* r) {
  const bool extended = r->extended != 0;
  const uint16_t reg = uint16_t(kRegSubmapBase + r->number);
  const uint8_t n = extended ? kSubmapLong : kSubmapShort;
  request_template t = kind == request_kind::read ? request_template::read(reg, n, 0) : request_template::write(reg, n, 0);
  t.byte5 = extended ? 1 : 0;
  return t;
}

int32_t normalised_angle(int32_t angle) {
  // The remainder keeps the sign of the dividend in C++, so negative angles need one more turn:
  // -9000 becomes 27000, while 37000 becomes 1000 and 36000 becomes 0.
  int32_t a = angle % kFullTurn;
  return a < 0 ? a + kFullTurn : a;
}

// Goes by the same extended field as submap_template; it must not change between the request and
// the decoding.
void decode_submap(submap_params* r) {
  const bool extended = r->extended != 0;
  for (size_t i = 0; i < sizeof(r->bytes0); ++i) r->bytes0[i] = answer_u8(i);
  r->value16 = answer_i16(16);
  r->value18 = answer_i16(18);
  r->value63 = answer_i16(63);
  r->angle = answer_u16(20);
  for (size_t i = 0; i < 4; ++i) r->bytes22[i] = answer_u8(22 + i);
  // Limited to the eight points the record can hold. Eight points of 4 bytes from byte 29 on end
  // at byte 60, just before value61. Points beyond the count keep their old contents.
  r->points_count = std::min<uint8_t>(answer_u8(28), kSubmapPoints);
  for (size_t k = 0; k < r->points_count; ++k) {
    r->points[k][0] = answer_i16(29 + 4 * k);
    r->points[k][1] = answer_i16(31 + 4 * k);
  }
  r->value61 = answer_i16(61);
  r->value66 = answer_i16(66);
  r->byte15 = answer_u8(15);
  r->byte65 = answer_u8(65);
  for (size_t i = 0; i < 4; ++i) r->values68[i] = answer_i16(68 + 2 * i);
  r->word26 = answer_u16(26);
  // Byte 79 has two fields: a read fills byte79_in, a write sends byte79_out, so what was read is
  // not sent back unless the caller copies it.
  r->byte79_in = answer_u8(79);
  for (size_t i = 0; i < 3; ++i) r->bytes76[i] = answer_u8(76 + i);
  // A short answer ends at byte 79. What the buffer holds beyond it does not belong to this
  // answer, so the extended fields become 0 instead.
  r->value80 = extended ? answer_i16(80) : 0;
  for (size_t i = 0; i < sizeof(r->bytes82); ++i) r->bytes82[i] = extended ? answer_u8(82 + i) : 0;
}

void encode_submap(uint8_t* d, const submap_params* r) {
  std::memcpy(d, r->bytes0, sizeof(r->bytes0));
  d[15] = r->byte15;
  request_i16(16, r->value16);
  request_i16(18, r->value18);
  // Fits 16 bits because the write export first brings the angle into 0 to 35999.
  request_u16(20, uint32_t(r->angle));
  std::memcpy(d + 22, r->bytes22, sizeof(r->bytes22));
  request_u16(26, r->word26);
  d[28] = r->points_count;
  // The record holds eight points; a larger count never sends what lies beyond them.
  const size_t points = std::min<size_t>(r->points_count, kSubmapPoints);
  for (size_t k = 0; k < points; ++k) {
    request_i16(29 + 4 * k, r->points[k][0]);
    request_i16(31 + 4 * k, r->points[k][1]);
  }
  request_i16(61, r->value61);
  request_i16(63, r->value63);
  d[65] = r->byte65;
  request_i16(66, r->value66);
  for (size_t i = 0; i < 4; ++i) request_i16(68 + 2 * i, r->values68[i]);
  std::memcpy(d + 76, r->bytes76, sizeof(r->bytes76));
  d[79] = r->byte79_out;
  if (r->extended) {
    request_i16(80, r->value80);
    std::memcpy(d + 82, r->bytes82, sizeof(r->bytes82));
  }
}

// A part is either the zone's header, with -1 (byte value 0xFF) in byte 2, or a set of four
// points. Encoder and decoder both ask here, so they agree on the layout.
bool is_zone_header(const zones_part* r) { return r->part_kind == -1; }

void decode_zones_part(zones_part* r) {
  r->byte0 = answer_u8(0);
  r->byte1 = answer_u8(1);
  // Has to be stored before is_zone_header is asked, since that looks at the record and not at the
  // answer.
  r->part_kind = answer_i8(2);
  r->byte3 = answer_u8(3);
  r->byte4 = answer_u8(4);
  if (is_zone_header(r)) {
    r->header.kind = answer_u8(5);
    // For other header kinds the remaining header fields are not decoded and keep their old
    // contents.
    if (r->header.kind != 0) return;
    r->header.value6 = answer_i16(6);
    r->header.value8 = answer_i16(8);
    r->header.long10 = answer_i32(10);
    r->header.word14 = answer_u16(14);
    std::memcpy(r->header.name, answer_data() + 16, sizeof(r->header.name));
  } else {
    for (size_t k = 0; k < 4; ++k) {
      // Each point is two 32-bit numbers: point 0 starts at byte 5, and point 3 at byte 29 ends at
      // 36.
      r->points[k][0] = answer_i32(5 + 8 * k);
      r->points[k][1] = answer_i32(9 + 8 * k);
    }
  }
}

void encode_zones_part(uint8_t* d, const zones_part* r) {
  d[0] = r->byte0;
  d[1] = r->byte1;
  d[2] = uint8_t(r->part_kind);
  d[3] = r->byte3;
  d[4] = r->byte4;
  if (is_zone_header(r)) {
    d[5] = r->header.kind;
    // A header of another kind sets just the first six bytes of the request.
    if (r->header.kind != 0) return;
    request_i16(6, r->header.value6);
    request_i16(8, r->header.value8);
    request_i32(10, r->header.long10);
    request_u16(14, r->header.word14);
    std::memcpy(d + 16, r->header.name, sizeof(r->header.name));
  } else {
    for (size_t k = 0; k < 4; ++k) {
      request_i32(5 + 8 * k, r->points[k][0]);
      request_i32(9 + 8 * k, r->points[k][1]);
    }
  }
}

// Serves both zone reads, which differ in the register alone. With a null record nothing is sent,
// ok is 0 and more is left untouched.
void read_zones_part(uint8_t address, uint16_t reg, zones_part* record, uint8_t* more, uint8_t* ok) {
  set_ok(ok, 0);
  if (!record) return;
  request_template& t = read_entry(reg);
  t.byte4 = 2;
  run_export(address, t, 3, 0, ok);
  decode_zones_part(record);
  if (more) *more = bit(answer_u8(kZoneMoreByte), 0);
}


// The distance entries of a range answer: 4-byte entries (distance doubled when bit 0
// of byte 32 says so) or 6-byte entries with the two channels.
void decode_ranges(distance_entry* entries, bool with_channels) {
  const size_t size = with_channels ? 6 : 4;
  // Eight 4-byte entries end at byte 31, which leaves byte 32 free for the flag. In the 6-byte
  // form byte 32 lies inside entry 5, so it must not be read as a flag there.
  const float scale = !with_channels && bit(answer_u8(32), 0) ? 2.0f : 1.0f;
  for (size_t k = 0; k < kRangeEntries; ++k) {
    const size_t e = size * k;
    distance_entry& d = entries[k];
    d.first = answer_u8(e);
    d.second = answer_u8(e + 1);
    const uint8_t channels = with_channels ? answer_u8(e + 2) : 0;
    // Both channels share one byte, three bits each: 0x2B gives first_channel 3 and second_channel
    // 5. The 4-byte form has no channels and reports 0.
    d.first_channel = channels & 0x07;
    d.second_channel = (channels >> 3) & 0x07;
    // A float also holds doubled distances beyond 16 bits: 40000 becomes 80000.
    d.distance = float(answer_u16(with_channels ? e + 3 : e + 2)) * scale;
    d.zero = 0;
  }
}

// The eight distances of a range read: the 4-byte form, or with options bit 0 the 6-byte
// form with channels, under the mode byte given.
void read_ranges(uint8_t address, uint8_t options, uint16_t reg, uint16_t reg_channels, uint8_t mode,
                 distance_entry* entries, uint8_t* ok) {
  // The one bit picks both the register and the entry size, so that the decoding fits the answer
  // requested.
  const bool channels = bit(options, 0);
  request_template& t = read_entry(channels ? reg_channels : reg);
  t.byte4 = mode;
  run_export(address, t, 1, 0, ok);
  decode_ranges(entries, channels);
}

}  // namespace

// The numbers are the answer length, the entry size and the status offset. Six entries come before
// four status bytes: 6 * 18 = 108 and 108 + 4 = 112. Bit 0 wins when bits 0 and 1 are both set.
pack_form pack_form_for(uint8_t options) {
  if (bit(options, 0)) return {kRegCoordinatesPackChannels, 112, 18, 108};
  if (bit(options, 1)) return {kRegCoordinatesPackWide, 136, 22, 132};
  return {kRegCoordinatesPack, 100, 16, 96};
}

// Decodes six entries and then the status bytes. It takes the answer as a view and does no
// exchange itself; the form must be the one the answer was requested with.
uint8_t decode_coordinates_pack(const byte_view& a, const pack_form& form, devices_coordinates_pack* r) {
  for (size_t k = 0; k < 6; ++k) {
    const size_t d = k * form.entry_size;
    device_coordinates& c = r->devices[k];
    c.address = a.u8(d);
    // The 18-byte entry is the form that carries a channel, in the low three bits of its byte 16;
    // the other forms report 0.
    c.channel = form.entry_size == 18 ? a.u8(d + 16) & 0x07 : 0;
    c.x = a.i32(d + 1);
    c.y = a.i32(d + 5);
    c.z = a.i32(d + 9);
    c.byte13 = a.u8(d + 13);
    c.value14 = a.u8(d + 14) & 0x1F;
    c.flag14_7 = bit(a.u8(d + 14), 7);
    c.byte15 = a.u8(d + 15);
    // In the other two forms word16 keeps its old value.
    if (form.entry_size == 22) c.word16 = a.u16(d + 16);
    c.long18 = a.u32(d + 18);
  }
  const size_t s = form.status_offset;
  const uint8_t status = a.u8(s);
  r->status_bit0 = bit(status, 0);
  for (size_t i = 0; i < 3; ++i) r->status_bytes[i] = a.u8(s + 1 + i);
  // Stored the other way round: a set bit 1 in the status gives 0 here.
  r->status_bit1_inverted = bit(status, 1) ^ 1;
  // Bit 2 is left out of the record; the caller finds it in the returned status, where it
  // announces a payload.
  for (size_t i = 0; i < 4; ++i) r->status_bits3_6[i] = bit(status, 3 + i);
  // The step wraps as the device's own 32-bit arithmetic does: 0x7FFFFFFF comes back as
  // the lowest value instead of overflowing.
  if (r->status_bit0) r->devices[0].x = int32_t(uint32_t(r->devices[0].x) + 1u);
  return status;
}

// Walks a chain of entries of varying size from byte 8 on: length, kind, four bytes of time, the
// payload and a checksum. Each entry is found through the length of the one before it.
void decode_stream_log(const byte_view& a, stream_log* r) {
  r->long0 = a.u32(0);
  for (size_t i = 0; i < 3; ++i) r->bytes4[i] = a.u8(4 + i);
  r->entry_count = a.u8(7);
  // entry_count keeps the number the device gave; the loops are held to what the record can store.
  const size_t n = std::min<size_t>(r->entry_count, TESSARO_STREAM_LOG_ENTRIES);
  // Cleared first, so entries that fail the checksum or are not reached show length 0 and not data
  // of an earlier read.
  for (size_t i = 0; i < n; ++i) r->entries[i].length = 0;
  const size_t end = std::min(a.size(), kStreamLogData);
  size_t pos = kStreamLogFirst;
  for (size_t i = 0; i < n && pos < end; ++i) {
    const size_t length = a.u8(pos);
    // An entry that runs past the answer cannot be checked: nothing after it can be
    // found either.
    if (pos + length + kStreamLogOverhead > end) break;
    uint8_t sum = 0;
    // Adds everything before the checksum byte, modulo 256. Length 1, kind 2, time bytes 3, 0, 0,
    // 0 and payload 250 add up to 256, so the checksum must be 0.
    for (size_t k = 0; k < length + 6; ++k) sum = uint8_t(sum + a.u8(pos + k));
    if (sum == a.u8(pos + length + 6)) {
      stream_log_entry& e = r->entries[i];
      e.length = uint8_t(length);
      e.kind = a.u8(pos + 1);
      e.time = a.u32(pos + 2);
      a.copy(pos + 6, e.payload, length);
    }
    // A bad checksum skips one entry and its slot stays empty, so later entries keep their
    // positions. An entry at 8 with length 10 puts the next one at 25.
    pos += length + kStreamLogOverhead;
  }
}

}  // namespace tessaro

using namespace tessaro;
using namespace tessaro::codec;
using namespace tessaro::protocol;

extern "C" {

void mb_write_submaps_command(uint8_t address, const uint8_t* command32, uint8_t* ok) {
  const export_scope whole_export;
  write_as_is(address, write_entry(kRegSubmapsCommand), command32, kCommandLength, 4, 10, ok);
}

void mb_read_submap_params(uint8_t address, submap_params* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  // The record's number and extended fields are input here and choose what is read.
  run_export(address, submap_template(request_kind::read, record), 4, 0, ok);
  decode_submap(record);
}

void mb_write_submap_params(uint8_t address, submap_params* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  // Has to come before the encoding, which would otherwise be wiped out.
  fill_request_buffers(0);  // unsent points and unnamed bytes go out as zeros
  // Changes the caller's record: after the call angle holds the normalised value that was sent.
  record->angle = normalised_angle(record->angle);
  const request_template t = submap_template(request_kind::write, record);
  encode_submap(begin_write(t), record);
  run_export(address, t, 4, 10, ok);
}

void mb_write_zones_part(uint8_t address, const zones_part* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  request_template& t = write_entry(kRegZonesFirst);
  t.byte4 = 1;
  encode_zones_part(begin_write(t), record);
  run_export(address, t, 5, 50, ok);
}

void mb_read_zones_part_first(uint8_t address, zones_part* record, uint8_t* more, uint8_t* ok) {
  const export_scope whole_export;
  read_zones_part(address, kRegZonesFirst, record, more, ok);
}

void mb_read_zones_part_next(uint8_t address, zones_part* record, uint8_t* more, uint8_t* ok) {
  const export_scope whole_export;
  read_zones_part(address, kRegZonesNext, record, more, ok);
}

void mb_write_floors(uint8_t address, const floors* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  const request_template& t = write_entry(kRegFloors);
  uint8_t* d = begin_write(t);
  std::memcpy(d, record->bytes0, sizeof(record->bytes0));
  for (size_t k = 0; k < 16; ++k) {
    // Each floor takes ten bytes after the eight leading ones: floor 0 starts at byte 8, floor 15
    // at 158 and ends at 167. mb_read_floors uses the same offsets.
    request_i32(8 + 10 * k, record->floor[k].value0);
    request_i32(12 + 10 * k, record->floor[k].value4);
    d[16 + 10 * k] = record->floor[k].byte8;
    d[17 + 10 * k] = record->floor[k].byte9;
  }
  run_export(address, t, 3, 50, ok);
}

void mb_read_floors(uint8_t address, floors* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  run_export(address, read_entry(kRegFloors), 3, 0, ok);
  std::memcpy(record->bytes0, answer_data(), sizeof(record->bytes0));
  for (size_t k = 0; k < 16; ++k) {
    record->floor[k].value0 = answer_i32(8 + 10 * k);
    record->floor[k].value4 = answer_i32(12 + 10 * k);
    record->floor[k].byte8 = answer_u8(16 + 10 * k);
    record->floor[k].byte9 = answer_u8(17 + 10 * k);
  }
}

void mb_read_last_ultrasound_ranges(uint8_t address, uint8_t options, last_ultrasound_ranges* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  read_ranges(address, options, kRegLastRanges, kRegLastRangesChannels, 0, record->entries, ok);
  // Set to 8 whatever the outcome, so the count does not show whether the read succeeded; ok does.
  record->count = kRangeEntries;
}

void mb_read_pack_ultrasound_ranges(uint8_t address, uint8_t options, pack_ultrasound_ranges* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  // The record's mode field is input: it goes into the request and must be set before the call.
  read_ranges(address, options, kRegPackRanges, kRegPackRangesChannels, record->mode, record->entries, ok);
}

int32_t get_last_us_ranges_num(const last_ultrasound_ranges* record) {
  if (!record) return 0;
  // Caps the record's count, so a count of 20 gives 16, and a null record counts as empty.
  return std::min<int32_t>(record->count, 16);
}

void mb_write_simulated_us_ranges(uint8_t address, uint8_t options, const distance_entry* entries8, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!entries8) return;
  const request_template& t = write_entry(kRegLastRanges);
  uint8_t* d = begin_write(t);
  for (size_t k = 0; k < kRangeEntries; ++k) {
    d[4 * k] = entries8[k].first;
    d[4 * k + 1] = entries8[k].second;
    // The layout is the 4-byte form that decode_ranges reads, with the float distance turned into
    // a 16-bit number.
    request_u16(4 * k + 2, rounded_field<uint16_t>(entries8[k].distance));
  }
  // Byte 32 is where decode_ranges finds the doubling flag. The distances themselves are not
  // scaled here when the bit is set.
  d[32] = bit(options, 0);
  run_export(address, t, 1, 0, ok);
}

void mb_write_frozen_us_range(uint8_t address, const frozen_us_range* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  const request_template& t = write_entry(kRegFrozenRange);
  uint8_t* d = begin_write(t);
  d[0] = record->first;
  d[1] = record->second;
  request_u32(2, record->distance);
  // byte8 and byte9 go to request bytes 6 and 7, right after the 32-bit distance in bytes 2 to 5.
  d[6] = record->byte8;
  d[7] = record->byte9;
  run_export(address, t, 1, 0, ok);
}

void mb_read_ranges_measure_adj(uint8_t address, uint8_t* buffer64, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  run_export(address, read_entry(kRegRangesAdj), 1, 0, ok);
  // The 64 bytes are copied whatever the outcome; with a null buffer the read still runs and ok
  // reports it.
  if (buffer64) std::memcpy(buffer64, answer_data(), kRangesAdjLength);
}

void mb_write_ranges_measure_adj(uint8_t address, const uint8_t* data64, uint8_t* ok) {
  const export_scope whole_export;
  write_as_is(address, write_entry(kRegRangesAdj), data64, kRangesAdjLength, 1, 0, ok);
}

// Runs one or two exchanges: the coordinates, then the queued payload if there is one and it was
// asked for. Options bits 0 and 1 choose the pack form and bit 2 asks for the payload, so options
// 5 means entries with channels plus payload.
void mb_read_devices_coordinates_pack_ext(uint8_t address, uint8_t options, devices_coordinates_pack* record,
                                          uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  const pack_form form = pack_form_for(options);
  // Stays 0 unless a payload is fetched, so the caller can tell old payload bytes from new ones.
  record->payload_length = 0;
  transaction_outcome out = run_tries(address, read_entry(form.reg), 1, 0);
  // Must happen before the payload is read, because that exchange reuses the answer buffer.
  const uint8_t status = decode_coordinates_pack(byte_view(answer_data(), form.length), form, record);
  // The modem announces a queued payload in the status byte; the caller chooses
  // whether to fetch it along.
  if (bit(status, 2) && bit(options, 2)) {
    // Replaces the first outcome, so ok then speaks for the payload read: 0 can come with
    // coordinates already decoded from the first answer.
    out = run_tries(address, user_payload_read_entry(), 1, 0);
    if (ok_of(out)) {
      const byte_view a(answer_data(), kUserPayloadAnswerLength);
      // Taken first because the stamp and the copy both depend on it.
      const uint8_t length = user_payload_length(a);
      record->payload_stamp = user_payload_stamp(a, length);
      record->payload_length = length;
      a.copy(4, record->payload, length);
      // The payload goes to the shared ring as well as to the record, so it is available to users
      // of the ring too.
      user_payload_ring().push(record->payload, length);
    }
  }
  finish_export(ok, ok_of(out));
}

void mb_read_stream_log(uint8_t address, stream_log* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  // Without a record nothing is decoded, and the read does not count as done.
  if (!run_export(address, read_entry(kRegStreamLog), 1, 0, nullptr) || !record) return;
  decode_stream_log(byte_view(answer_data(), kStreamLogData), record);
  set_ok(ok, 1);
}

void mb_read_rovik_usb_beacons_coords(uint8_t address, rovik_usb_beacons_coords* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  run_export(address, read_entry(kRegUsbBeacons), 1, 0, ok);
  // The device's count is held to the six beacons the loop may fill; beacons beyond the count keep
  // their old contents.
  record->count = std::min(answer_u8(0), kUsbBeaconsMax);
  for (size_t k = 0; k < record->count; ++k) {
    rovik_usb_beacon& b = record->beacons[k];
    // An entry has seven bytes, an address and three words, and starts after the count byte: entry
    // 0 at 1, entry 5 at 36.
    b.address = answer_u8(1 + 7 * k);
    b.x = answer_i16(2 + 7 * k);
    b.y = answer_i16(4 + 7 * k);
    b.z = answer_i16(6 + 7 * k);
  }
}

void mb_read_rovik_usb_position_params(uint8_t address, rovik_usb_position_params* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  run_export(address, read_entry(kRegUsbPosition), 1, 0, ok);
  for (size_t i = 0; i < 9; ++i) record->values[i] = answer_i16(2 * i);
  // Held to four items, which take bytes 19 to 38 at five bytes each.
  record->count = std::min(answer_u8(18), kUsbItemsMax);
  for (size_t k = 0; k < record->count; ++k) {
    rovik_usb_position_item& it = record->items[k];
    it.byte = answer_u8(19 + 5 * k);
    it.value_a = answer_i16(20 + 5 * k);
    it.value_b = answer_i16(22 + 5 * k);
  }
  // The fields after the items have fixed places: byte 39 follows the room for four items even
  // when fewer are present.
  record->byte39 = answer_u8(39);
  record->float40 = answer_f32(40);
  record->byte44 = answer_u8(44);
}

}  // extern "C"
