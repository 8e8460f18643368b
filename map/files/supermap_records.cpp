/*
 * Turns maps, submaps, beacons and modems into binary records and reads such streams back. The
 * writers fill a zeroed buffer from byte 4 on and hand it to append_supermap_record, which adds
 * header and CRC and extends the stream. Both readers go through walk, which checks the framing
 * and CRC of a record before its payload is decoded, and they collect into a local vector that
 * replaces the caller's only after the whole stream has passed. The submap reader and writer share
 * submap_length and the same field order, so a change to one needs the same change in the other.
 */
#include "map/files/supermap_records.h"

#include <algorithm>
#include <cstring>

#include "wire/bytes.h"
#include "wire/crc16.h"

namespace vz {

namespace {

using tessaro::byte_span;
using tessaro::byte_view;

// Type and length take two bytes each. The lengths below count this header but not the CRC, so a
// beacon is 4 + 1 + 16 + 2 + 4 = 27 and occupies 29 bytes in the stream.
constexpr size_t kHeader = 4;
constexpr size_t kMapLength = 6;
constexpr size_t kBeaconLength = 27;
constexpr size_t kModemLength = 14;
constexpr size_t kEmptyMapsLength = 26;
constexpr size_t kEmptyModemsLength = 14;
constexpr size_t kEmptyModemsMarkAt = 6;  // payload byte carried as 100
constexpr uint8_t kEmptyModemsMark = 100;
// The sum is 4 header, 4 leading bytes, 4 starting beacons, 1 flags, 12 heights, 1 point count and
// 10 bytes behind the points.
constexpr size_t kSubmapFixed = 36;  // L without members and points
constexpr size_t kMemberBytes = 5;
constexpr size_t kPointBytes = 9;

// Two members and three points give 36 + 10 + 27 = 73, or 75 bytes with the CRC.
size_t submap_length(size_t members, size_t points) {
  return kSubmapFixed + kMemberBytes * members + kPointBytes * points;
}

std::string at_text(size_t p) { return " (record at byte " + std::to_string(p) + ")"; }

// The walk shared by both readers: each whole record with a good CRC is handed to `take`
// (type, payload view, offset); the first fault ends it with the reason.
template <typename Take>
bool walk(const uint8_t* data, size_t size, std::string& error, Take take) {
  // A null pointer counts as an empty stream, which is read successfully as no records.
  if (!data) size = 0;
  size_t p = 0;
  while (p < size) {
    // The modem hands its files back in whole blocks: zero bytes after the last record are
    // padding, not a record.
    if (std::all_of(data + p, data + size, [](uint8_t b) { return b == 0; })) return true;
    if (size - p < kHeader) {
      error = "the stream ends inside a record header" + at_text(p);
      return false;
    }
    const uint16_t type = tessaro::load_le<uint16_t>(data + p);
    const size_t length = tessaro::load_le<uint16_t>(data + p + 2);
    // A length below 4 would make the payload size wrap around below zero.
    if (length < kHeader || length > kSupermapMaxRecord) {
      error = "record length " + std::to_string(length) + " is impossible" + at_text(p);
      return false;
    }
    // The two extra bytes are the CRC. The test comes before crc16 so that the check does not read
    // past the end of the data.
    if (size - p < length + 2) {
      error = "the stream ends inside a record of " + std::to_string(length) + " bytes" + at_text(p);
      return false;
    }
    // Running the CRC over a record together with its own stored CRC gives zero when both agree,
    // so the stored value need not be extracted and compared.
    if (tessaro::crc16(data + p, length + 2) != 0) {
      error = "record CRC does not match" + at_text(p);
      return false;
    }
    if (!take(type, byte_view(data + p + kHeader, length - kHeader), p, error)) return false;
    p += length + 2;
  }
  return true;
}

// The wanted length includes the header while the payload view does not, so the header size is
// added back for the comparison and the message.
bool length_is(size_t want, const byte_view& payload, uint16_t type, size_t p, std::string& error) {
  if (payload.size() + kHeader == want) return true;
  error = "record type " + std::to_string(type) + " has length " + std::to_string(payload.size() + kHeader) +
          ", not " + std::to_string(want) + at_text(p);
  return false;
}

// The length is checked in stages, each before the reads that depend on it. On failure the submap
// may be partly filled, so the caller has to discard it.
bool read_submap(const byte_view& v, size_t p, tsupermap_submap& s, std::string& error) {
  const size_t length = v.size() + kHeader;
  if (length < kSubmapFixed) {
    error = "submap record of " + std::to_string(length) + " bytes is too short" + at_text(p);
    return false;
  }
  s.number = v.u8(0);
  s.map_number = v.u8(1);
  s.byte2 = v.u8(2);
  const size_t n = v.u8(3);
  // The count comes from the stream, so it is bounded before it sizes anything.
  if (n > kSupermapMaxMembers) {
    error = "submap " + std::to_string(s.number) + " claims " + std::to_string(n) + " members" + at_text(p);
    return false;
  }
  // The point count sits behind the members: check the members fit before reading it.
  if (length < submap_length(n, 0)) {
    error = "submap " + std::to_string(s.number) + ": members run past the record" + at_text(p);
    return false;
  }
  size_t at = 4;
  for (size_t i = 0; i < n; ++i, at += kMemberBytes) s.members.push_back({v.u8(at), v.i32(at + 1)});
  for (uint8_t& b : s.starting_beacons) b = v.u8(at++);
  s.flags = v.u8(at++);
  for (int16_t& h : s.heights) h = v.i16(at), at += 2;
  // The offset depends on the members: with two of them the beacons start at 14, the flags are at
  // 18, the heights start at 19 and this count is at 31.
  const size_t m = v.u8(at++);
  // The length must match exactly, which keeps the remaining reads inside the payload and leaves
  // no byte over. Two members and three points need 73 bytes, so the payload has 69 and the last
  // read is at offset 68.
  if (length != submap_length(n, m)) {
    error = "submap " + std::to_string(s.number) + " with " + std::to_string(n) + " members and " +
            std::to_string(m) + " points needs " + std::to_string(submap_length(n, m)) + " bytes, the record has " +
            std::to_string(length) + at_text(p);
    return false;
  }
  for (size_t i = 0; i < m; ++i, at += kPointBytes) s.points.push_back({v.u8(at), v.i32(at + 1), v.i32(at + 5)});
  s.bytes_after_points = {v.u8(at), v.u8(at + 1)};
  at += 2;
  s.max_distance = v.u8(at++);
  s.height_2d_mm = v.i32(at);
  at += 4;
  s.temperature_flags = v.u8(at++);
  s.temperature_interval = v.u8(at++);
  s.temperature_source_submap = v.u8(at);
  return true;
}

}  // namespace

// Type and length go in before the CRC is computed, because the CRC covers them too. The caller's
// buffer is modified.
void append_supermap_record(tsupermap_filebytearray& stream, uint8_t* buffer, size_t length, uint16_t type) {
  tessaro::store_le<uint16_t>(buffer, type);
  tessaro::store_le<uint16_t>(buffer + 2, uint16_t(length));
  tessaro::crc16_append(buffer, length);
  stream.insert(stream.end(), buffer, buffer + length + 2);
}

// The record has a fixed size and nothing to refuse, so the result is always true.
bool append_map_record(tsupermap_filebytearray& stream, const tsupermap_map_record& map) {
  uint8_t b[kMapLength + 2] = {};
  b[4] = map.number;
  b[5] = map.tag;
  append_supermap_record(stream, b, kMapLength, kSupermapMapRecord);
  return true;
}

// Without members (999 - 36) / 9 gives 107 points, with four (999 - 56) / 9 gives 104. If the
// members alone exceed a record the answer is 0, since the unsigned subtraction would wrap.
size_t max_submap_points(size_t members) {
  const size_t fixed = submap_length(members, 0);
  return fixed > kSupermapMaxRecord ? 0 : (kSupermapMaxRecord - fixed) / kPointBytes;
}

bool append_submap_record(tsupermap_filebytearray& stream, const tsupermap_submap& s, std::string& error) {
  const size_t n = s.members.size(), m = s.points.size();
  // Both limits are tested before anything is written, so a refused submap leaves the stream
  // untouched. They also keep the two counts within one byte and the record with its CRC within
  // the buffer.
  if (n > kSupermapMaxMembers) {
    error = "submap " + std::to_string(s.number) + " has " + std::to_string(n) + " members, a record holds 4";
    return false;
  }
  if (m > max_submap_points(n)) {
    error = "submap " + std::to_string(s.number) + " has " + std::to_string(m) + " service points, a record holds " +
            std::to_string(max_submap_points(n));
    return false;
  }
  const size_t length = submap_length(n, m);
  uint8_t buffer[kSupermapRecordBuffer] = {};
  // The span starts behind the header, so the offsets here are the same payload offsets that
  // read_submap uses.
  const byte_span out(buffer + kHeader, length - kHeader);
  out.put<uint8_t>(0, s.number);
  out.put<uint8_t>(1, s.map_number);
  out.put<uint8_t>(2, s.byte2);
  out.put<uint8_t>(3, uint8_t(n));
  size_t at = 4;
  for (const tsupermap_member& mb : s.members) {
    out.put<uint8_t>(at, mb.address);
    out.put<int32_t>(at + 1, mb.height_mm);
    at += kMemberBytes;
  }
  // From here on the cursor has to advance by the width of each field in the order read_submap
  // takes them.
  for (uint8_t b : s.starting_beacons) out.put<uint8_t>(at++, b);
  out.put<uint8_t>(at++, s.flags);
  for (int16_t h : s.heights) out.put<int16_t>(at, h), at += 2;
  out.put<uint8_t>(at++, uint8_t(m));
  for (const tsupermap_point& pt : s.points) {
    out.put<uint8_t>(at, pt.lead);
    out.put<int32_t>(at + 1, pt.x_mm);
    out.put<int32_t>(at + 5, pt.y_mm);
    at += kPointBytes;
  }
  out.put<uint8_t>(at++, s.bytes_after_points[0]);
  out.put<uint8_t>(at++, s.bytes_after_points[1]);
  out.put<uint8_t>(at++, s.max_distance);
  out.put<int32_t>(at, s.height_2d_mm);
  at += 4;
  out.put<uint8_t>(at++, s.temperature_flags);
  out.put<uint8_t>(at++, s.temperature_interval);
  out.put<uint8_t>(at, s.temperature_source_submap);
  append_supermap_record(stream, buffer, length, kSupermapSubmapRecord);
  return true;
}

void append_beacon_record(tsupermap_filebytearray& stream, const tsupermap_beacon& b) {
  uint8_t buffer[kBeaconLength + 2] = {};
  const byte_span out(buffer + kHeader, kBeaconLength - kHeader);
  out.put<uint8_t>(0, b.address);
  out.put<int32_t>(1, b.x_mm);
  out.put<int32_t>(5, b.y_mm);
  out.put<int32_t>(9, b.z_mm);
  out.put<int32_t>(13, b.w_mm);
  out.put<uint8_t>(17, b.flags);
  out.put<uint8_t>(18, b.frequency_code);
  // The four extra bytes fill offsets 19 to 22, the end of the 23-byte payload.
  for (size_t i = 0; i < b.extra.size(); ++i) out.put<uint8_t>(19 + i, b.extra[i]);
  append_supermap_record(stream, buffer, kBeaconLength, kSupermapBeaconRecord);
}

void append_modem_record(tsupermap_filebytearray& stream, const tsupermap_modem_record& m) {
  uint8_t buffer[kModemLength + 2] = {};
  const byte_span out(buffer + kHeader, kModemLength - kHeader);
  out.put<uint8_t>(0, m.map);
  out.put<uint32_t>(1, m.cpu_id);
  out.put<uint32_t>(5, m.aux);
  out.put<uint8_t>(9, m.hidden ? 1 : 0);
  append_supermap_record(stream, buffer, kModemLength, kSupermapModemRecord);
}

void append_empty_maps_record(tsupermap_filebytearray& stream) {
  uint8_t buffer[kEmptyMapsLength + 2] = {};
  append_supermap_record(stream, buffer, kEmptyMapsLength, kSupermapEmptyRecord);
}

void append_empty_modems_record(tsupermap_filebytearray& stream) {
  uint8_t buffer[kEmptyModemsLength + 2] = {};
  // The mark's position counts from the payload, which puts it at byte 10 of the buffer.
  buffer[kHeader + kEmptyModemsMarkAt] = kEmptyModemsMark;
  append_supermap_record(stream, buffer, kEmptyModemsLength, kSupermapEmptyRecord);
}

bool parse_maps_stream(const uint8_t* data, size_t size, std::vector<maps_stream_record>& out, std::string& error) {
  // Records gather here so that a fault late in the stream does not leave the caller with half a
  // map.
  std::vector<maps_stream_record> records;
  const bool ok = walk(data, size, error, [&](uint16_t type, const byte_view& v, size_t p, std::string& e) {
    switch (type) {
      case kSupermapMapRecord:
        if (!length_is(kMapLength, v, type, p, e)) return false;
        records.emplace_back(tsupermap_map_record{v.u8(0), v.u8(1)});
        return true;
      case kSupermapSubmapRecord: {
        tsupermap_submap s;
        if (!read_submap(v, p, s, e)) return false;
        records.emplace_back(std::move(s));
        return true;
      }
      case kSupermapBeaconRecord: {
        if (!length_is(kBeaconLength, v, type, p, e)) return false;
        tsupermap_beacon b;
        b.address = v.u8(0);
        b.x_mm = v.i32(1);
        b.y_mm = v.i32(5);
        b.z_mm = v.i32(9);
        b.w_mm = v.i32(13);
        b.flags = v.u8(17);
        b.frequency_code = v.u8(18);
        for (size_t i = 0; i < b.extra.size(); ++i) b.extra[i] = v.u8(19 + i);
        records.emplace_back(b);
        return true;
      }
      default: return true;  // the empty record and types of other streams
    }
  });
  if (ok) out = std::move(records);
  return ok;
}

bool parse_modems_stream(const uint8_t* data, size_t size, std::vector<tsupermap_modem_record>& out,
                         std::string& error) {
  std::vector<tsupermap_modem_record> records;
  const bool ok = walk(data, size, error, [&](uint16_t type, const byte_view& v, size_t p, std::string& e) {
    // Other types are skipped without a look at their length, so a stream holding just the empty
    // record gives an empty list and succeeds.
    if (type != kSupermapModemRecord) return true;
    if (!length_is(kModemLength, v, type, p, e)) return false;
    // Only bit 0 of the last byte decides hidden; the other bits are dropped and come back as zero
    // when the record is written again.
    records.push_back({v.u8(0), v.u32(1), v.u32(5), (v.u8(9) & 1) != 0});
    return true;
  });
  if (ok) out = std::move(records);
  return ok;
}

}  // namespace vz
