/*
 * Parses the gates text into sequences, packs them into a byte image and cuts that image into
 * numbered parts for the device. read() or read_text() comes first, then pack(), because
 * prepare_upload() works only from the image and stamp that pack() left. A bad line does not stop
 * the parse: it adds a text to problems, and pack() appends its own there. After a failed open,
 * loaded is false, so pack() leaves an empty image and prepare_upload() refuses.
 */
#include "base/gates/gates_config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "base/settings/settings_readers.h"
#include "base/util/bytes.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr size_t kLineMax = 255;
constexpr size_t kCountMax = 255;  // sequences, and items of one sequence, fit one byte
constexpr double kUploadPause_s = 5.0;
constexpr float kCoordinateScale = 50.0f;

// Multiplies by 50 and rounds: "1.25" gives 62.5 and so 62. A result of 35000, from "700", wraps
// to -30536 in 16 bits.
std::optional<int16_t> scaled(const std::string& text) {
  double number = 0;
  try {
    number = str_to_float_tolerant(std::string(trim_below_33(text)));
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
  const float r = std::nearbyint(float(number) * kCoordinateScale);  // halves to even
  // Beyond 32 bits the number is no coordinate; within, the low 16 bits are kept.
  if (!std::isfinite(r) || std::fabs(r) >= 2147483648.0f) return std::nullopt;
  return int16_t(int32_t(r));
}

// The whole trimmed field must be a decimal integer, so "5a", "+5" and "1.5" are refused. A number
// that fits 32 bits but not 16 keeps its low half: 70000 becomes 4464.
std::optional<int16_t> integer_field(const std::string& text) {
  const std::string_view t = trim_below_33(text);
  int32_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || t.empty()) return std::nullopt;
  return int16_t(v);
}

// A trailing comma yields a last empty field, so "5," counts as two fields; the result is never
// empty.
std::vector<std::string> split_commas(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

// Seven characters is the length of "[gates]". Only the first five inside the brackets are
// compared after trimming, so "[gates 2]" opens a section too; the caller has already lowered the
// case.
bool is_section_line(const std::string& s) {
  if (s.size() < 7 || s.front() != '[' || s.back() != ']') return false;
  return trim_below_33(std::string_view(s).substr(1, s.size() - 2)).substr(0, 5) == "gates";
}

}  // namespace

void tgates_config::read(const std::string& file_name) {
  sequences.clear();
  problems.clear();
  std::ifstream in(file_name, std::ios::binary);
  loaded = bool(in);
  if (loaded) read_text(in);
}

void tgates_config::read_text(std::istream& in) {
  sequences.clear();
  problems.clear();
  loaded = true;
  tgates_sequence* current = nullptr;
  std::string raw;
  int line_no = 0;
  auto problem = [&](const std::string& what) {
    problems.push_back("gates.ini line " + std::to_string(line_no) + ": \"" +
                       std::string(trim_below_33(raw)) + "\" " + what);
  };
  while (std::getline(in, raw)) {
    ++line_no;
    if (raw.size() > kLineMax) raw.resize(kLineMax);
    const std::string line = lower_ascii(trim_below_33(raw));
    if (line.empty() || line[0] == ';') continue;
    if (is_section_line(line)) {
      sequences.emplace_back();
      // Points into the vector, so it must be taken anew after each emplace_back, which may move
      // the sequences.
      current = &sequences.back();
      continue;
    }
    if (line[0] == 'x' || line[0] == 'y') {
      const std::string rest(trim_below_33(std::string_view(line).substr(1)));
      if (rest.empty() || rest[0] != '=') {
        problem("is not an axis line (x = number or y = number)");
        continue;
      }
      const std::string number(trim_below_33(std::string_view(rest).substr(1)));
      if (number.empty()) {
        problem("has no position");
        continue;
      }
      if (!current) {
        problem("stands before the first [gates] section and is ignored");
        continue;
      }
      const auto position = scaled(number);
      if (!position) {
        problem("has a position that is not a number");
        continue;
      }
      // Both are set only after the number converts, so a bad axis line leaves the section's
      // earlier axis and position in force.
      current->position = *position;
      current->axis = line[0] == 'x' ? 0 : 1;
      continue;
    }
    const auto fields = split_commas(line);
    if (fields.size() < 2) {
      problem("is neither a section, an axis nor an item line (value, coordinate) and is ignored");
      continue;
    }
    if (!current) {
      problem("stands before the first [gates] section and is ignored");
      continue;
    }
    // The item is added before its fields are read: a field that does not convert leaves
    // zero in it and in the fields after it.
    current->items.emplace_back();
    tgates_item& item = current->items.back();
    const auto value = integer_field(fields[0]);
    if (!value) {
      problem("has a value that is not an integer; the item is kept as 0, 0");
      continue;
    }
    item.value = *value;
    const auto coordinate = scaled(fields[1]);
    if (!coordinate) {
      problem("has a coordinate that is not a number; the item keeps coordinate 0");
      continue;
    }
    item.coordinate = *coordinate;
  }
}

void tgates_config::pack() {
  stamp = 0;
  packed.clear();
  if (!loaded) return;
  // The image counts sequences and items in one byte each; anything beyond 255 would make
  // the device read the rest of the image at the wrong places, so it is left out.
  const size_t sequence_count = std::min(sequences.size(), kCountMax);
  if (sequences.size() > kCountMax)
    problems.push_back("gates.ini: " + std::to_string(sequences.size()) +
                       " sections; only the first 255 are sent");
  // The image is the sequence count, then per sequence the axis, the item count, a 16-bit position
  // and 4 bytes per item. One section with two items takes 1 + 4 + 8 = 13 bytes.
  packed.push_back(uint8_t(sequence_count));
  uint32_t total_items = 0;
  for (size_t s = 0; s < sequence_count; ++s) {
    const tgates_sequence& seq = sequences[s];
    const size_t item_count = std::min(seq.items.size(), kCountMax);
    if (seq.items.size() > kCountMax)
      problems.push_back("gates.ini: section " + std::to_string(s + 1) + " holds " +
                         std::to_string(seq.items.size()) + " items; only the first 255 are sent");
    const size_t at = packed.size();
    packed.resize(at + 4 + item_count * 4);
    packed[at] = seq.axis;
    packed[at + 1] = uint8_t(item_count);
    put_u16_le(packed.data(), int(at + 2), uint16_t(seq.position));
    for (size_t i = 0; i < item_count; ++i) {
      put_u16_le(packed.data(), int(at + 4 + i * 4), uint16_t(seq.items[i].value));
      put_u16_le(packed.data(), int(at + 6 + i * 4), uint16_t(seq.items[i].coordinate));
    }
    total_items += uint32_t(item_count);
  }
  // The checksum fills the low half and the item total the high half. At most 255 * 255 = 65025
  // items are packed, so the mask never cuts the total.
  stamp = uint32_t(crc16_modbus_at(packed.data(), 0, int(packed.size()))) |
          ((total_items & 0xFFFF) << 16);
}

bool tgates_config::prepare_upload(uint32_t device_stamp, tfilet_write_list& list, double now_s) {
  if (!loaded || device_stamp == stamp) return false;
  if (now_s < next_allowed_s_) return false;
  // Set before the outcome of the upload is known, so a device that still reports another stamp
  // gets its next try no sooner than 5 seconds later.
  next_allowed_s_ = now_s + kUploadPause_s;
  list.file_id = kGatesFileId;
  list.parts.clear();
  for (size_t at = 0; at < packed.size(); at += kGatesChunkMax) {
    const size_t n = std::min(kGatesChunkMax, packed.size() - at);
    tfilet_part part{};
    put_u16_le(part.data(), 0, kGatesFileId);
    put_u16_le(part.data(), 2, uint16_t(list.parts.size()));
    part[6] = uint8_t(n);
    std::copy_n(packed.begin() + long(at), n, part.begin() + 12);
    list.parts.push_back(part);
  }
  // The part count goes in last because it is known only once the whole image is cut.
  for (auto& part : list.parts) put_u16_le(part.data(), 4, uint16_t(list.parts.size()));
  return true;
}

}  // namespace vz
