/*
 * Turns logged records into CSV lines. build_log_item picks a builder by line type and, for stream
 * records, by record code; the builder reads values at fixed byte offsets and adds them in column
 * order, which often differs from byte order. A value that isn't available becomes "na" in its own
 * column, so the fixed part of a row keeps its numbering. Callers that hold plain values use the
 * builders ending in _item directly, and several branches of build_log_item end in the same ones.
 * The column order is also described in log_description_block, so the two must change together.
 */
#include "live/log/log_lines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "base/util/text_format.h"
#include "live/log/loggers.h"
#include "live/log/tr_diag.h"
#include "live/stream/gap_fill.h"
#include "live/stream/live_clock.h"
#include "live/stream/stream_state.h"
#include "wire/bytes.h"

namespace vz {

namespace {

// The records' bytes read through the bounds-checked view: a byte past the end reads 0,
// so a short record gives zeros rather than reading beyond its buffer.
using tessaro::byte_view;
// The view is made from the vector's pointer and size, so the record must stay alive and its data
// must not be resized while the view is in use.
byte_view bytes_of(const std::vector<uint8_t>& d) { return byte_view(d.data(), d.size()); }
// A bare pointer without the view's bounds check: whoever uses it has to limit the length by the
// record's size.
const uint8_t* data_of(const log_record& r) { return r.data.data(); }

std::string num(int64_t v) { return std::to_string(v); }
// Takes thousandths and writes units: 4675 mm becomes 4.675 m. The same division serves mm/s to
// m/s and mV to V.
std::string m3(int64_t milli) { return float_to_text(float(milli) / 1000.0f, 3, false); }
std::string f3(double v) { return float_to_text(v, 3, false); }

// Each byte one field: the byte lists of line types 43, 50, 51 and 55 are kept whole.
void add_byte_fields(log_item& it, const uint8_t* p, int count) {
  for (int i = 0; i < count; ++i) it.add_field(num(p[i]));
}

// Gives fields 0 to 3 of a type 41 row. The code is written as an unsigned 16-bit number, so 4374
// stays 4374 and no minus sign can appear.
log_item stream_item(double t, int32_t code) {
  log_item it(t, kLineStream);
  it.add_field(num(uint16_t(code)));
  return it;
}

// An arrival of 0 means none was noted, and the moment the context was taken stands in for it.
// With the column switched off no field is added at all, not even "na".
void add_arrival(log_item& it, const log_line_context& c, int64_t arrival) {
  if (c.arrival_column) it.add_field("arr=" + num(arrival != 0 ? arrival : c.now_ms));
}

// The address is at byte 22 but comes first in the row. Fields up to the axis flags have fixed
// columns; the EKF block, the stamp and the arrival follow at varying ones.
void rovik_position(log_item& it, const byte_view& b, const log_line_context& c) {
  const bool axis = b.u8(34) != 0;
  const uint8_t axis_flags = b.u8(35);
  const bool unavailable = (b.u8(21) & 1) != 0;
  // When per-axis flags are present they decide alone and the common bit 0 is not consulted: axis
  // flags of 4 blank only Z. Without them that one bit blanks X, Y and Z together.
  auto na_axis = [&](int bit) { return axis ? (axis_flags >> bit & 1) != 0 : unavailable; };
  it.add_field(num(b.u8(22)));
  it.add_field(m3(b.get<int32_t>(9)), na_axis(0));
  it.add_field(m3(b.get<int32_t>(13)), na_axis(1));
  it.add_field(m3(b.get<int32_t>(17)), na_axis(2));
  it.add_field(num(b.u8(21)));
  const uint16_t angle = b.get<uint16_t>(23);
  // The raw word is written, not degrees: 4996 is 4096 + 900, so bit 12 is set and the yaw is 90.0
  // degrees. Bit 13 (0x2000) turns the whole field into "na", bit 12 included.
  it.add_field(num(angle), (angle & 0x2000) != 0);
  it.add_field(num(b.get<uint16_t>(25)));
  const bool velocity = b.u8(27) != 0;
  it.add_field(velocity ? "1" : "0");
  // All three velocity columns are written even without a velocity, as "na", so the axis fields
  // stay at 15 and 16.
  for (int i = 0; i < 3; ++i) it.add_field(m3(b.get<int16_t>(28 + 2 * size_t(i))), !velocity);
  it.add_field(axis ? "2" : "0");
  it.add_field(num(axis_flags), !axis);
  // The block is ten fields, the "EKF" mark included, plus ten for each entry. Two entries
  // therefore put 30 fields ahead of the stamp.
  if (b.u8(36) != 0) {
    it.add_field("EKF");
    it.add_field(num(b.u8(37)));
    for (size_t off : {38, 42, 46}) it.add_field(num(b.get<int32_t>(off)));
    for (size_t off : {50, 52, 54}) it.add_field(num(b.get<int16_t>(off)));
    it.add_field(num(b.get<uint16_t>(56)));
    it.add_field(num(b.u8(58)));
    // Entries are 28 bytes each: one byte, three 32-bit values and three pairs of a 32-bit value
    // and a byte (1 + 12 + 15). The limit of 6 ends the block at byte 228 whatever the count byte
    // says. The count itself gets no field.
    const int entries = std::min<int>(b.u8(59), 6);
    for (int k = 0; k < entries; ++k) {
      const size_t e = 60 + 28 * size_t(k);
      it.add_field(num(b.u8(e)));
      for (size_t off : {1, 5, 9}) it.add_field(num(b.get<int32_t>(e + off)));
      for (size_t off : {13, 18, 23}) {
        it.add_field(num(b.get<uint32_t>(e + off)));
        it.add_field(num(b.u8(e + off + 4)));
      }
    }
  }
  // Byte 8 tells whether bytes 0 to 7 hold a 64-bit stamp or only the first four hold a 32-bit
  // device time. The prefix passes that difference on to the reader of the row.
  if (b.u8(8) != 0)
    it.add_field("ts=" + num(b.get<int64_t>(0)));
  else
    it.add_field("ts32=" + num(b.get<uint32_t>(0)));
  add_arrival(it, c, c.pack_arrival_ms);
}

// One flag bit covers all three coordinates here; there are no per-axis flags as in
// rovik_position.
void beacon_position(log_item& it, const byte_view& b) {
  const bool na = (b.u8(13) & 1) != 0;
  it.add_field(num(b.u8(0)));
  for (size_t off : {1, 5, 9}) it.add_field(m3(b.get<int32_t>(off)), na);
  it.add_field(num(b.u8(13)));
}

void raw_distances_fields(log_item& it, const byte_view& b) {
  it.add_field(num(b.u8(0)));
  // Sixteen entries of 6 bytes after the two leading bytes end at byte 98, just where the stamp
  // begins. A larger count would read the stamp as distances.
  const int n = std::min<int>(b.u8(1), 16);
  std::vector<std::pair<uint8_t, size_t>> used;
  for (int i = 0; i < n; ++i) {
    const size_t e = 2 + 6 * size_t(i);
    // Entries with address 0 are empty and are left out. The used ones are collected first because
    // their number is written ahead of the pairs: a count byte of 4 with one empty entry gives N =
    // 3.
    if (b.u8(e) != 0) used.emplace_back(b.u8(e), e);
  }
  it.add_field(num(int64_t(used.size())));
  for (const auto& [address, e] : used) {
    it.add_field(num(address));
    // Bit 0 of the entry's last byte marks a distance that isn't available. The pair stays in the
    // row with "na", so it still counts in N.
    it.add_field(m3(b.get<int32_t>(e + 1)), (b.u8(e + 5) & 1) != 0);
  }
  it.add_field(num(b.get<uint16_t>(107)));
  if (b.u8(106) != 0)
    it.add_field("ts=" + num(b.get<int64_t>(98)));
  else
    it.add_field("ts32=" + num(b.get<uint32_t>(98)));
}

void raw_imu_fields(log_item& it, const byte_view& b) {
  const uint8_t flags = b.u8(33);
  it.add_field(num(b.u8(18)));
  // i / 3 maps the nine values to three sensors, so each flag bit blanks one group: flags of 2
  // blank values 3 to 5, the gyroscope.
  for (int i = 0; i < 9; ++i) it.add_field(num(b.get<int16_t>(2 * size_t(i))), (flags >> (i / 3) & 1) != 0);
  it.add_field(num(flags));
  it.add_field(num(b.get<uint32_t>(19)));
  it.add_field(num(b.u8(23)));
  // Byte 32 chooses the stamp's width. Both widths are written without a prefix, as this column
  // has a fixed place.
  it.add_field(b.u8(32) != 0 ? num(b.get<int64_t>(24)) : num(b.get<uint32_t>(24)));
}

// Each of the low four flag bits blanks one group: position, quaternion, velocity, acceleration.
// Only the position is scaled to metres; the others are written as raw integers.
void imu_fusion_fields(log_item& it, const byte_view& b, const log_record& r, const log_line_context& c) {
  const uint8_t flags = b.u8(43);
  it.add_field(num(b.u8(32)));
  for (size_t off : {0, 4, 8}) it.add_field(m3(b.get<int32_t>(off)), (flags & 1) != 0);
  for (size_t off : {12, 14, 16, 18}) it.add_field(num(b.get<int16_t>(off)), (flags & 2) != 0);
  for (size_t off : {20, 22, 24}) it.add_field(num(b.get<int16_t>(off)), (flags & 4) != 0);
  for (size_t off : {26, 28, 30}) it.add_field(num(b.get<int16_t>(off)), (flags & 8) != 0);
  it.add_field(num(flags));
  it.add_field(num(b.get<int16_t>(45)));
  // A guard of 0 or more means the record carries its own stamp in r.stamp, which then replaces
  // the one in the bytes; the guard value itself is added at the end of the row as "stg=". A
  // negative guard leaves both out.
  if (r.guard >= 0)
    it.add_field(num(r.stamp));
  else
    it.add_field(b.u8(42) != 0 ? num(b.get<int64_t>(34)) : num(b.get<uint32_t>(34)));
  it.add_field(num(b.u8(44)));
  it.add_field(num(b.u8(33)));
  it.add_field(num(c.rhu_rssi));
  for (int32_t v : c.rhu_counters) it.add_field(num(v));
  it.add_field(num(r.origin));
  for (size_t i : {0, 2, 4}) it.add_field(num(c.rhu_extra[i]), !c.rhu_extra_valid);
  for (int32_t v : c.fill_totals) it.add_field(num(v));
  // Uses the record's own arrival time, whereas rovik_position uses that of the pack.
  add_arrival(it, c, r.arrival_ms);
  if (r.guard >= 0) it.add_field("stg=" + num(r.guard));
}

// Bit 7 of byte 13 says whether the extra bytes hold values. When it is clear, the status byte is
// blanked along with them, so the row has the same number of fields either way.
void rhu_telemetry_fields(log_item& it, const byte_view& b) {
  const bool extra = (b.u8(13) & 0x80) != 0;
  it.add_field(num(b.u8(0)));
  it.add_field(m3(b.get<uint16_t>(1)));
  it.add_field(num(b.get<uint32_t>(3)));
  for (size_t off = 7; off <= 11; ++off) it.add_field(num(b.u8(off)));
  it.add_field(num(b.u8(13)), !extra);
  for (size_t off = 14; off <= 19; ++off) it.add_field(num(b.u8(off)), !extra);
}

// The fusion debug records: widths of the values after the address and the stamp.
enum class w : uint8_t { u8, i16, u16, i32, u32, u32m3, i32m3 };
// One table entry: where a value lies in the record and how to read and scale it. The order of the
// entries is the order of the columns.
struct debug_value {
  uint16_t off;
  w width;
};

// Writes the address from byte 0 and then the table's values. The tables start at offset 9, so
// bytes 1 to 8 get no column. A new width needs a case here, or its value is skipped and the later
// columns move left.
void debug_fields(log_item& it, const byte_view& b, const debug_value* v, size_t n) {
  it.add_field(num(b.u8(0)));
  for (size_t i = 0; i < n; ++i) {
    const size_t o = v[i].off;
    switch (v[i].width) {
      case w::u8: it.add_field(num(b.u8(o))); break;
      case w::i16: it.add_field(num(b.get<int16_t>(o))); break;
      case w::u16: it.add_field(num(b.get<uint16_t>(o))); break;
      case w::i32: it.add_field(num(b.get<int32_t>(o))); break;
      case w::u32: it.add_field(num(b.get<uint32_t>(o))); break;
      case w::u32m3: it.add_field(m3(b.get<uint32_t>(o))); break;
      case w::i32m3: it.add_field(m3(b.get<int32_t>(o))); break;
    }
  }
}

// Filled once, on the first call. Each value begins where the one before it ends, from byte 9 to
// the end of the last one at byte 197, so a changed width means moving all later offsets.
const std::vector<debug_value>& nia_values() {
  static const std::vector<debug_value> v = [] {
    std::vector<debug_value> r;
    auto add = [&r](w width, std::initializer_list<int> offs) {
      for (int o : offs) r.push_back({uint16_t(o), width});
    };
    add(w::u8, {9});
    add(w::u32, {10, 14});
    add(w::u8, {18, 19});
    add(w::u32, {20, 24});
    add(w::u8, {28, 29});
    add(w::u32m3, {30});
    add(w::i32m3, {34, 38, 42, 46});
    add(w::u32m3, {50, 54});
    add(w::i32m3, {58, 62, 66, 70});
    add(w::i16, {74, 76, 78});
    add(w::u8, {80, 81});
    add(w::u16, {82, 84});
    add(w::i16, {86, 88, 90, 92, 94});
    add(w::u8, {96});
    add(w::i16, {97, 99, 101, 103, 105});
    add(w::u8, {107});
    add(w::u16, {108, 110});
    add(w::u8, {112});
    add(w::i16, {113, 115});
    add(w::u8, {117});
    add(w::u16, {118});
    add(w::u8, {120});
    add(w::i16, {121, 123, 125, 127});
    add(w::u8, {129});
    add(w::i32, {130, 134});
    add(w::i16, {138, 140});
    add(w::u8, {142, 143});
    add(w::u16, {144, 146, 148, 150});
    add(w::u8, {152});
    add(w::i16, {153});
    add(w::u16, {155, 157, 159, 161, 163, 165, 167});
    add(w::i32, {169, 173, 177, 181});
    add(w::i16, {185, 187});
    add(w::u16, {189});
    add(w::u8, {191, 192, 193, 194});
    add(w::u16, {195});
    return r;
  }();
  return v;
}

// The values run without gaps from byte 9 up to byte 31.
const std::vector<debug_value>& ia_values() {
  static const std::vector<debug_value> v = {{9, w::i16},  {11, w::i16}, {13, w::i16}, {15, w::u8},  {16, w::u8},
                                             {17, w::u16}, {19, w::u16}, {21, w::i16}, {23, w::i16}, {25, w::i16},
                                             {27, w::i16}, {29, w::i16}};
  return v;
}

const std::vector<debug_value>& hf_values() {
  static const std::vector<debug_value> v = [] {
    std::vector<debug_value> r;
    // Thirteen 16-bit values at offsets 9, 11 and so on to 33. The single byte at 35 puts the last
    // two on even offsets, 36 and 38.
    for (int o = 9; o <= 33; o += 2) r.push_back({uint16_t(o), w::i16});
    r.push_back({35, w::u8});
    r.push_back({36, w::i16});
    r.push_back({38, w::i16});
    return r;
  }();
  return v;
}

// The text of a device payload from a byte up to its first zero byte (or the end).
std::string zero_ended(const byte_view& b, size_t from) {
  std::string s;
  for (size_t i = from; i < b.size() && b.u8(i) != 0; ++i) s.push_back(char(b.u8(i)));
  return log_safe_text(s);
}

// A failed decode returns before the item is assigned, so the caller's line stays as it was.
bool general_event(const log_record& r, log_item& it) {
  // Only the time diagnostics reach the file; the other events act and write nothing.
  const uint8_t* p = r.data.data();
  const int n = int(r.data.size());
  if (r.code == 6) {
    tr_timing_diag d;
    if (!decode_tr_timing_diag(p, n, d)) return false;
    it = modem_time_diag_item(r.time, d);
    return true;
  }
  if (r.code == 7) {
    tr_defer_diag d;
    if (!decode_tr_defer_diag(p, n, d)) return false;
    it = modem_tr_defer_item(r.time, d);
    return true;
  }
  return false;
}

}  // namespace

// Copies values that go on changing with the live data, so it has to be taken when the record is
// logged: read later, the RHU counters and fill totals would belong to another second.
log_line_context current_log_line_context() {
  log_line_context c;
  c.arrival_column = gparams().log_arrival_column;
  c.pack_arrival_ms = loggers().pack_arrival_ms;
  c.now_ms = pc_clock_ms();
  const modem_stream_status& s = stream_status();
  c.rhu_rssi = s.last_rssi_dbm;
  // The order is that of fields 24 to 27 in the fusion chapter of the log header, since
  // imu_fusion_fields writes the array from front to back.
  c.rhu_counters = {s.last_hears_byte, s.last_status[0], s.last_status[1], s.last_status[2]};
  c.rhu_extra_valid = s.extra_valid;
  c.rhu_extra = s.extra;
  const tfill_counters fill = stream_gap_fill().last_second_totals();
  c.fill_totals = {fill.real, fill.filled, fill.lost};
  return c;
}

// On false, out is left untouched: the size checks and failed decodes return before anything is
// assigned to it.
bool build_log_item(const log_record& r, const log_line_context& c, log_item& out) {
  const byte_view b = bytes_of(r.data);
  switch (r.line_type) {
    case kLineStream: {
      out = stream_item(r.time, r.code);
      switch (r.code) {
        case 1:
        case 17:
        case 129: rovik_position(out, b, c); return true;
        case 2:
        case 18: beacon_position(out, b); return true;
        case 4:
        case 132: raw_distances_fields(out, b); return true;
        case 3:
        case 131: raw_imu_fields(out, b); return true;
        case 5:
        case 133:
        case 134:
        case 135: imu_fusion_fields(out, b, r, c); return true;
        // The voltage in mV is at bytes 0 and 1, the signed RSSI at byte 2 and the address at byte
        // 3, but the address is written first.
        case 6:
          out.add_field(num(b.u8(3)));
          out.add_field(m3(b.get<uint16_t>(0)));
          out.add_field(num(b.get<int8_t>(2)));
          return true;
        case 7:
          out.add_field(num(b.u8(0)));
          // Only the low seven bits are the quality: a byte of 200 is written as 72.
          out.add_field(num(b.u8(1) & 0x7F));
          out.add_field(num(b.u8(2)), b.u8(2) == 0);
          return true;
        case 4374: rhu_telemetry_fields(out, b); return true;
        default:
          // Fix batches and own fixes: one field per comma-separated item of the text.
          out.add_items(log_safe_items(r.text));
          return true;
      }
    }
    case kLineFusionNiaDebug:
    case kLineFusionIaDebug:
    case kLineFusionHf: {
      // Debug records go out as type 41 rows, with their own line type in the place of the stream
      // code. The item's line_type is therefore kLineStream, not r.line_type.
      out = stream_item(r.time, r.line_type);
      const auto& v = r.line_type == kLineFusionNiaDebug ? nia_values()
                      : r.line_type == kLineFusionIaDebug ? ia_values()
                                                          : hf_values();
      debug_fields(out, b, v.data(), v.size());
      return true;
    }
    case kLineNmea:
      out = log_item(r.time, kLineNmea);
      out.add_field(num(uint8_t(r.code)));
      out.add_text_field(log_safe_text(r.text));
      return true;
    case kLineDebugBytes:
      // The payload bytes, each a field; the logger's text is their joined decimal form.
      out = log_item(r.time, kLineDebugBytes);
      if (!r.data.empty())
        add_byte_fields(out, r.data.data(), int(r.data.size()));
      else
        out.add_text_field(r.text);
      return true;
    case kLineNetworkStatus: {
      if (b.size() < 70) return false;
      const int32_t rssi = b.get<int16_t>(0);
      const uint8_t flags = b.u8(2);
      out = log_item(r.time, kLineNetworkStatus);
      // An RSSI of 0 means no reading here. In the second network status type bit 0 of the flags
      // decides instead.
      out.add_field(num(rssi), rssi == 0);
      out.add_field(num(flags));
      // The first text lies in bytes 3 to 34. The view is cut at 35 so that a text filling all 32
      // bytes without a zero doesn't run on into the second one.
      out.add_field(zero_ended(byte_view(data_of(r), 35), 3), (flags & 1) == 0);
      out.add_field(zero_ended(b, 35), (flags & 2) == 0);
      return true;
    }
    case kLineNetworkStatus2: {
      if (b.size() < 20) return false;
      const uint8_t flags = b.u8(2);
      out = log_item(r.time, kLineNetworkStatus2);
      out.add_field(num(b.get<int16_t>(0)), (flags & 1) == 0);
      out.add_field(num(flags));
      return true;
    }
    case kLineGeneralEvent: return general_event(r, out);
    case kLineRtpRovik: {
      if (r.data.size() < 3 * sizeof(double)) return false;
      double xyz[3];
      // The bytes are copied because the buffer may not be aligned for double. The check above
      // makes sure that all 24 are there.
      std::memcpy(xyz, r.data.data(), sizeof xyz);
      out = rtp_rovik_item(r.time, uint8_t(r.code), r.origin, xyz[0], xyz[1], xyz[2]);
      return true;
    }
    case kLineHubrexTelemetry:
    case kLineBeaconEvent:
    case kLineTarnexTelemetry:
      out = log_item(r.time, r.line_type);
      add_byte_fields(out, r.data.data(), int(r.data.size()));
      return true;
    case kLineRovikLog: {
      // A length-prefixed block: the length byte, then the data.
      const int count = std::min<int>(b.u8(0), int(b.size()) - 1);
      out = rovik_log_ext_item(r.time, uint8_t(r.code), data_of(r) + 1, std::max(count, 0));
      return true;
    }
    case kLineUserPayload:
      out = user_payload_item(r.time, uint8_t(r.code), r.data.data(), 0, int(r.data.size()));
      return true;
    case kLineEmpty: out = empty_item(r.time); return true;
    case kLineMapFileLink: out = map_file_link_item(r.time, r.text); return true;
    case kLineFloorplanLink: {
      float v[3] = {0, 0, 0};
      // A short record leaves the missing values at 0: 8 bytes give both shifts and a scale of 0.
      std::memcpy(v, r.data.data(), std::min(r.data.size(), sizeof v));
      out = floorplan_link_item(r.time, r.code, r.text, v[0], v[1], v[2]);
      return true;
    }
    default: return false;
  }
}

log_item map_file_link_item(double t, std::string_view path) {
  log_item it(t, kLineMapFileLink);
  // A comma in the path is written as ";" and a long path is cut, so the field may differ from the
  // real file name.
  it.add_text_field(log_safe_text(path));
  return it;
}

log_item floorplan_link_item(double t, int32_t floor, std::string_view file, float shift_x, float shift_y,
                             float scale) {
  log_item it(t, kLineFloorplanLink);
  it.add_field(num(floor));
  it.add_text_field(log_safe_text(file));
  it.add_field(f3(shift_x));
  it.add_field(f3(shift_y));
  it.add_field(f3(scale));
  return it;
}

namespace {
// Times count in days, and a day has 86400000 ms: a difference of 0.5 gives 43200000. Rounding is
// needed because the difference of two doubles can fall just below the whole millisecond, and a
// plain cast would lose one.
int64_t span_ms(double from, double to) { return int64_t(std::nearbyint((to - from) * 86400000.0)); }
}  // namespace

// Changes the clock that is passed in, so each row must be built only once and in time order.
// Building a row a second time would give a span of 0 and spoil the next one.
log_item modem49_position_item(double t, modem49_clock& clock, uint8_t address, float x, float y, float z,
                               const std::vector<modem49_distance>& distances, uint32_t value,
                               const std::array<uint32_t, 3>& values) {
  log_item it(t, kLineModem49Position);
  it.clear_fields();  // this line starts with its Unix time, not the common fields
  it.add_field(num(datetime_to_unix_ms(t)));
  it.add_field(clock.previous == 0 ? "0" : num(span_ms(clock.previous, t)));
  // Must come after the span is computed, which still needs the time of the row before. A previous
  // of 0 marks the first row, whose span is written as 0.
  clock.previous = t;
  it.add_field(num(span_ms(clock.log_start, t)));
  it.add_field(num(address));
  it.add_field(f3(x));
  it.add_field(f3(y));
  it.add_field(f3(z));
  // The first address of 0 ends the list, even if more entries follow.
  for (size_t i = 0; i < distances.size() && i < 255 && distances[i].address != 0; ++i) {
    it.add_field(num(distances[i].address));
    it.add_field(f3(distances[i].metres));
  }
  // The number of distances isn't written, so this mark shows where the list ends and the closing
  // values begin.
  it.add_field("255");
  it.add_field(num(value));
  for (uint32_t v : values) it.add_field(num(v));
  return it;
}

log_item user_payload_item(double t, uint8_t address, const uint8_t* bytes, int first, int count) {
  log_item it(t, kLineUserPayload);
  it.add_field(num(address));
  // A null pointer or a count of 0 or less leaves a row with only the address.
  if (bytes && count > 0) add_byte_fields(it, bytes + first, count);
  return it;
}

log_item rtp_rovik_item(double t, uint8_t address, int second_source, double x, double y, double z) {
  log_item it(t, kLineRtpRovik);
  it.add_field(num(address));
  it.add_field(second_source ? "1" : "0");
  it.add_field(f3(x));
  it.add_field(f3(y));
  it.add_field(f3(z));
  return it;
}

log_item gyro_zero_item(double t, int32_t address, const std::array<double, 3>& offsets) {
  log_item it(t, kLineGyroZero);
  it.add_field(num(address));
  // Rounds to the nearest whole number; in the default rounding mode a half goes to the even side,
  // so 2.5 gives 2.
  for (double v : offsets) it.add_field(num(int64_t(std::nearbyint(v))));
  return it;
}

log_item freeze_submap_item(double t, int32_t submap, bool flag) {
  log_item it(t, kLineFreezeSubmap);
  it.add_field(num(submap));
  it.add_field(flag ? "1" : "0");
  return it;
}

log_item rovik_log_ext_item(double t, uint8_t block_code, const uint8_t* bytes, int count) {
  log_item it(t, kLineRovikLog);
  it.add_field(num(block_code));
  // These bytes go through int_to_str_pad3, not through num as in the other byte lists.
  for (int i = 0; i < count; ++i) it.add_field(int_to_str_pad3(bytes[i]));
  return it;
}

log_item empty_item(double t) {
  // The default constructor adds no common fields, so csv_line() gives an empty string: an empty
  // line in the log, without even a timestamp.
  log_item it;
  it.time = t;
  it.line_type = kLineEmpty;
  return it;
}

}  // namespace vz
