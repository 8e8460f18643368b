/*
 * Turns raw log lines into records, and records into the texts of the grid and the memo.
 * trovik_log_records::add_log_line wraps the bytes in line_bytes, finds the record for the time
 * stamp and lets the sub-type choose which part of it is filled. Lines must come in time order,
 * because just the last record is open for more data. The cell and memo functions read a record
 * without changing it, and the header texts have to stay in step with the cells.
 */
#include "diagnostics/rovikstatus/rovik_log_view.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/util/date_time.h"
#include "base/util/text_format.h"
#include "wire/bytes.h"

namespace vz {

namespace {

constexpr int32_t kMaxBytes = 255;
constexpr uint8_t kNone = 255;

// The line's bytes with everything past its count read as 0.
struct line_bytes {
  // One entry more than a line can fill, so index 255 is valid and reads as 0.
  std::array<uint8_t, kMaxBytes + 1> b{};
  int32_t count = 0;
  line_bytes(const uint8_t* bytes, int32_t n) {
    // A null pointer or a negative count gives an empty line, and a count above 255 is cut, so the
    // copy below cannot run past the array.
    count = bytes ? std::clamp(n, 0, kMaxBytes) : 0;
    if (count > 0) std::memcpy(b.data(), bytes, size_t(count));
  }
  // Reads past the line give 0, so the decoders below take fixed offsets without checking the
  // line's length.
  uint8_t at(int32_t i) const { return i >= 0 && i <= kMaxBytes ? b[size_t(i)] : 0; }
  uint32_t u32(int32_t i) const {
    uint8_t raw[4] = {at(i), at(i + 1), at(i + 2), at(i + 3)};
    return tessaro::load_le<uint32_t>(raw);
  }
  // A value only partly inside the line counts as 0 rather than half a number.
  float f32_inside(int32_t i) const { return i + 4 <= count ? std::bit_cast<float>(u32(i)) : 0.0f; }
  float f32(int32_t i) const { return std::bit_cast<float>(u32(i)); }
};

// Overwrites the state fields, so a second state line with the same stamp replaces the first;
// measurements and free bytes stay.
void fill_state(rovik_log_record& r, const line_bytes& d) {
  r.value = d.u32(1);
  r.submap = d.at(5);
  for (int i = 0; i < 4; ++i) {
    r.candidates[size_t(i)] = d.at(6 + i);
    r.results[size_t(i)] = d.at(10 + i);
  }
  r.freqs = d.at(14);
  r.submap_result = d.at(15);
  r.event = d.at(16);
  r.flags = d.at(17);
  for (int i = 0; i < 8; ++i) r.quality[size_t(i)] = d.at(18 + i);
  r.position_quality_1 = d.at(26);
  r.position_quality_2 = d.at(27);
  r.freqs_2 = d.at(28);
  r.channel = d.at(29);
  r.p_status = d.at(31);
  r.d_status = d.at(32);
  // Low byte first. The cast to int16_t restores the sign: bytes 0xC4 0xFF make 0xFFC4, which is
  // -60.
  r.rssi = int16_t(uint16_t(d.at(33) | d.at(34) << 8));
}

rovik_log_measurement measurement_of(const line_bytes& d) {
  rovik_log_measurement m;
  m.channel = d.at(0);
  for (int k = 0; k < 6; ++k) {
    // Blocks are 22 bytes each and follow the channel byte: block 0 starts at 1, block 5 at 111,
    // so a full line has 133 bytes. Blocks beyond a shorter line get value 0 and count as empty.
    const int32_t at = 1 + 22 * k;
    rovik_log_block& b = m.blocks[size_t(k)];
    b.value = d.u32(at);
    b.d = d.f32_inside(at + 4);
    b.b = d.f32_inside(at + 8);
    b.c = d.f32(at + 12);
    b.y0 = d.at(at + 16);
    b.y1 = d.at(at + 17);
    b.tail = d.u32(at + 18);
  }
  return m;
}

std::string free_bytes_text(const line_bytes& d) {
  std::string text;
  for (int32_t i = 0; i < d.count; ++i) text += int_to_str_pad3(d.at(i)) + ", ";
  return text;
}

// These channel numbers differ from the bit numbers in rovik_log_freqs_text: 22 kHz is channel 6
// here but bit 5 there. Channel 5 has no label.
std::string channel_label(uint8_t channel) {
  switch (channel) {
    case 0: return "19K: ";
    case 1: return "25K: ";
    case 2: return "31K: ";
    case 3: return "37K: ";
    case 4: return "45K: ";
    case 6: return "22K: ";
    case 7: return "28K: ";
    case 8: return "34K: ";
    default: return "unknown";
  }
}

}  // namespace

std::string rovik_log_freqs_text(uint8_t bits) {
  // Bits listed by rising frequency, not by bit number: 0x23 has bits 0, 1 and 5 set and gives
  // "19,22,25".
  static constexpr struct {
    uint8_t bit;
    const char* text;
  } order[] = {{0, "19,"}, {5, "22,"}, {1, "25,"}, {6, "28,"}, {2, "31,"}, {7, "34,"}, {3, "37,"}, {4, "45,"}};
  std::string text;
  for (const auto& f : order)
    if (bits & 1u << f.bit) text += f.text;
  // Drops the last comma; the check is needed because pop_back on an empty string is undefined.
  if (!text.empty()) text.pop_back();
  return text;
}

void trovik_log_records::add_log_line(int64_t time_ms, uint8_t sub_type, const uint8_t* bytes, int32_t count) {
  // A newer stamp opens a record, an equal one falls through to the last record, an older one is
  // dropped. This keeps the records sorted by time with no stamp twice.
  if (records_.empty() || records_.back().time_ms < time_ms) {
    records_.emplace_back();
    records_.back().time_ms = time_ms;
  } else if (records_.back().time_ms > time_ms) {
    return;
  }
  rovik_log_record& r = records_.back();
  const line_bytes d(bytes, count);
  switch (sub_type) {
    case 1: r.free_bytes = free_bytes_text(d); break;
    // Measurement sets with one stamp add up in order of arrival, whereas sub-types 1 and 3
    // replace what was there.
    case 2: r.measurements.push_back(measurement_of(d)); break;
    case 3: fill_state(r, d); break;
    default: break;
  }
}

const std::array<const char*, trovik_log_records::kColumns>& rovik_log_headers() {
  // Columns go by position: "Freqs" stands twice, at index 4 for freqs and at index 18 for
  // freqs_2.
  static constexpr std::array<const char*, trovik_log_records::kColumns> headers = {
      "Time", "Sm",  "Sm Handover", "Handover res", "Freqs", "Sm Res", "Event", "Flags",
      "Q19",  "Q22", "Q25",         "Q28",          "Q31",   "Q34",    "Q37",   "Q45",
      "PosQ1", "PosQ2", "Freqs", "Channr", "Pstatus", "Dstatus", "RSSI"};
  return headers;
}

// Has to return kColumns cells in header order (8 + 8 + 2 + 1 + 4 = 23), since the grid reads them
// by column index.
std::vector<std::string> rovik_log_cells(const rovik_log_record& r) {
  auto num = [](int32_t v) { return std::to_string(v); };
  std::string candidates, results;
  size_t k = 0;
  for (uint8_t c : r.candidates) {
    if (c == kNone) continue;
    candidates += (k++ ? "," : "") + num(c);
  }
  // As many results as there were candidates, from the front.
  for (size_t i = 0; i < k; ++i) {
    const uint8_t v = r.results[i];
    if (v == kNone) continue;
    results += (results.empty() ? "" : ",") + num(v);
  }
  // The grid's quality columns go up in frequency; the line carries 22, 28 and 34 kHz last.
  static constexpr int quality_order[8] = {0, 5, 1, 6, 2, 7, 3, 4};
  std::vector<std::string> cells = {time_ms_text(unix_ms_to_datetime(r.time_ms)),
                                    num(r.submap),
                                    candidates,
                                    results,
                                    rovik_log_freqs_text(r.freqs),
                                    num(r.submap_result),
                                    num(r.event),
                                    num(r.flags)};
  for (int i : quality_order) cells.push_back(num(r.quality[size_t(i)]));
  for (int32_t v : {int32_t(r.position_quality_1), int32_t(r.position_quality_2)}) cells.push_back(num(v));
  cells.push_back(rovik_log_freqs_text(r.freqs_2));
  for (int32_t v : {int32_t(r.channel), int32_t(r.p_status), int32_t(r.d_status), int32_t(r.rssi)})
    cells.push_back(num(v));
  return cells;
}

std::vector<std::string> rovik_log_memo_lines(const rovik_log_record& r) {
  std::vector<std::string> lines;
  for (const rovik_log_measurement& m : r.measurements) {
    std::string line;
    for (const rovik_log_block& b : m.blocks) {
      // A distance cut off by the end of the line was decoded as 0, so such a block is left out
      // here too.
      if (b.value == 0 || b.d == 0) continue;
      // A zero B has no quality to show; dividing by it would print a non-number.
      const std::string q = b.b != 0 ? float_to_text(double(b.c) / double(b.b), 3, false) : "-";
      line += "D= " + float_to_text(b.d, 3, false) + ", " + "Q= " + q + " Y0= " + std::to_string(b.y0) + ", " +
              "Y1= " + std::to_string(b.y1) + ", " + std::string(9, ' ');
    }
    // A set without a usable block adds no line, so a channel label never stands alone.
    if (!line.empty()) lines.push_back(channel_label(m.channel) + line);
  }
  return lines;
}

}  // namespace vz
