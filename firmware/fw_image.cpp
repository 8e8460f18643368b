#include "firmware/fw_image.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/strings/string_table.h"

namespace vz {

namespace {

// A HEX line is read as at most this many characters, as the devices' tools write them.
constexpr size_t kMaxLineLength = 255;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;  // any other character reads as 0; the parser refuses such a line first
}

bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A field of n characters at pos, most significant digit first. Characters past the line's
// end read as 0 (the length check has refused such records before any data is taken).
uint32_t hex_field(std::string_view line, size_t pos, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 16 + static_cast<uint32_t>(pos + i < line.size() ? hex_digit(line[pos + i]) : 0);
  return v;
}

uint8_t hex_byte(std::string_view line, size_t pos) { return static_cast<uint8_t>(hex_field(line, pos, 2)); }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string file_name_of(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file's size, -1 when it cannot be found.
int64_t file_size_of(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

std::string cannot_open(const std::string& path) { return "Cannot open the file " + path; }
std::string cannot_read(const std::string& path) { return "Cannot read the file " + path; }

}  // namespace

// ---- the image ----

fw_image::fw_image()
    : main_(std::make_unique<uint8_t[]>(kFwImageSize)), appended_(std::make_unique<uint8_t[]>(kFwImageSize)) {
  reset();
}

void fw_image::reset_main() {
  range_count_ = 1;
  upper_address_ = 0;
  arm_ = false;
  slots_.fill(fw_range{});
  std::memset(main_.get(), 0xFF, kFwImageSize);
}

void fw_image::reset() {
  reset_main();
  appended_size_ = 0;
  appended_base_ = 0;
  std::memset(appended_.get(), 0xFF, kFwImageSize);
}

fw_range fw_image::range(int32_t slot) const {
  if (slot < 1 || slot > kFwRangeSlots) return {};
  return slots_[static_cast<size_t>(slot)];
}

std::vector<fw_range> fw_image::filled_ranges() const {
  std::vector<fw_range> out;
  for (int32_t s = 1; s <= std::min(range_count_, kFwRangeSlots); ++s) {
    if (!slots_[static_cast<size_t>(s)].empty()) out.push_back(slots_[static_cast<size_t>(s)]);
  }
  return out;
}

fw_image& program_fw_image() {
  static fw_image image;
  return image;
}

// ---- records ----

bool fw_hex_parser::refuse(std::string text, bool& end) {
  refusal_ = std::move(text);
  end = true;
  return false;
}

bool fw_hex_parser::line_parse(std::string_view line, bool& end, int32_t line_number) {
  bool first = false;
  return parse(line, end, line_number, false, first);
}

bool fw_hex_parser::appended_line_parse(std::string_view line, bool& end, int32_t line_number, bool& first) {
  return parse(line, end, line_number, true, first);
}

bool fw_hex_parser::parse(std::string_view line, bool& end, int32_t line_number, bool appended, bool& first) {
  end = false;
  if (line.empty() || line[0] != ':') return refuse(ml_string(s_msg_firmware_nohexfile), end);
  // A stray character and a cut line are told as what they are: the checksum would read
  // them as zeros and call the file's sums wrong.
  const std::string where = "line " + std::to_string(line_number);
  for (size_t i = 1; i < line.size(); ++i) {
    if (is_hex_digit(line[i])) continue;
    const unsigned char c = static_cast<unsigned char>(line[i]);
    const std::string shown = c >= 32 && c < 127 ? "\"" + std::string(1, line[i]) + "\"" : "code " + std::to_string(c);
    return refuse("Not a hexadecimal digit in " + where + ": " + shown + " at column " + std::to_string(i + 1), end);
  }
  record r;
  r.line = line;
  r.count = static_cast<int32_t>(hex_field(line, 1, 2));
  r.address = hex_field(line, 3, 4);
  r.type = static_cast<int32_t>(hex_field(line, 7, 2));
  // A record is exactly its byte count's length: trailing characters are no part of it.
  const size_t needed = 11 + 2 * static_cast<size_t>(r.count);
  if (line.size() < needed) {
    return refuse("The record in " + where + " is cut off: it takes " + std::to_string(needed) +
                      " characters, the line has " + std::to_string(line.size()),
                  end);
  }
  if (line.size() > needed) {
    return refuse("Line " + std::to_string(line_number) + " goes on after its record: the record takes " +
                      std::to_string(needed) + " characters, the line has " + std::to_string(line.size()),
                  end);
  }
  int32_t checked_count = r.count;
  switch (r.type) {
    case 0x00: break;
    case 0x01:
      end = true;  // the section ends here whatever follows
      if (r.count != 0 || r.address != 0 || hex_byte(line, 9) != 0xFF) {
        return refuse(ml_string(s_msg_firmware_strangeendfile) + std::string(line), end);
      }
      break;
    case 0x02: return refuse(ml_string(s_msg_firmware_hex86oblom), end);
    case 0x04:
      if (r.count != 2 || r.address != 0) return refuse(ml_string(s_msg_firmware_bad_ext_adr_rec), end);
      image_.upper_address_ = hex_field(line, 9, 4);
      if (!appended && image_.range_count_ != 1) ++image_.range_count_;
      checked_count = 2;
      break;
    case 0x05:
      if (r.count != 4 || hex_field(line, 9, 4) * 65536u + hex_field(line, 13, 4) != kFwArmFlashBase) {
        end = true;  // any other entry point ends the section, accepted and unused
        return true;
      }
      checked_count = 4;
      break;
    default: {
      char type[9];
      std::snprintf(type, sizeof(type), "%02X", static_cast<unsigned>(r.type));
      return refuse(ml_string(s_msg_firmware_unknown_hex_record) + type + ")" + ", line: " + std::to_string(line_number),
                    end);
    }
  }
  uint32_t folded = 0;
  const bool stop = end;
  if (!common_checks(r, checked_count, line_number, appended, folded, end)) return false;
  end = stop;
  if (r.type != 0x00) return true;
  if (appended) return store_appended(r, folded, first, end);
  store_main(r, folded);
  return true;
}

bool fw_hex_parser::common_checks(const record& r, int32_t count, int32_t line_number, bool appended,
                                  uint32_t& folded, bool& end) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < count + 5; ++i) sum += hex_byte(r.line, 1 + 2 * static_cast<size_t>(i));
  if ((sum & 0xFF) != 0) {
    return refuse(ml_string(s_msg_firmware_err_line_checksum) + std::to_string(line_number), end);
  }
  uint32_t address = image_.upper_address_ * 65536u + r.address;
  if (address & kFwArmFlashBase) {
    image_.arm_ = true;
    address -= kFwArmFlashBase;
  } else if (image_.arm_) {
    return refuse("mixed ARM and none-ARM addresses", end);
  }
  // Unsigned 64-bit: an address with its top bit set is past the window, not negative.
  if (static_cast<uint64_t>(address) + static_cast<uint64_t>(count) > static_cast<uint64_t>(kFwImageSize)) {
    return refuse(ml_string(s_msg_firmware_err_adres_range) + "400000" + "h", end);
  }
  if (!appended && image_.range_count_ > kFwRangesInUse) {
    return refuse(ml_string(s_msg_firmware_err_adresov_mnogo) + "1000", end);
  }
  folded = address;
  return true;
}

void fw_hex_parser::store_main(const record& r, uint32_t folded) {
  // A record without bytes fills nothing: a range is never empty.
  if (r.count == 0) return;
  const auto start = static_cast<int32_t>(folded);
  const int32_t stop = start + r.count;
  fw_range& slot = image_.slots_[static_cast<size_t>(image_.range_count_)];
  if (slot.empty()) {
    slot = {start, stop};
  } else if (start == slot.end) {
    slot.end = stop;
  } else {
    ++image_.range_count_;  // the limit check of the next record refuses past 997
    image_.slots_[static_cast<size_t>(image_.range_count_)] = {start, stop};
  }
  for (int32_t i = 0; i < r.count; ++i) image_.main_[folded + static_cast<uint32_t>(i)] = hex_byte(r.line, 9 + 2 * static_cast<size_t>(i));
}

bool fw_hex_parser::store_appended(const record& r, uint32_t folded, bool& first, bool& end) {
  if (first) {
    image_.appended_base_ = static_cast<int32_t>(folded);
    first = false;
  }
  if (static_cast<int32_t>(folded) < image_.appended_base_) return refuse("Wrong address in hex file", end);
  const uint32_t offset = folded - static_cast<uint32_t>(image_.appended_base_);
  for (int32_t i = 0; i < r.count; ++i) image_.appended_[offset + static_cast<uint32_t>(i)] = hex_byte(r.line, 9 + 2 * static_cast<size_t>(i));
  image_.appended_size_ = static_cast<int32_t>(offset) + r.count;
  return true;
}

// ---- files ----

fw_write_mode fw_write_mode_for_file(const std::string& path) {
  const std::string name = lower(file_name_of(path));
  auto ends_with = [&](const char* ext) {
    const size_t n = std::strlen(ext);
    return name.size() >= n && name.compare(name.size() - n, n, ext) == 0;
  };
  if (ends_with(".hex")) return fw_mode_hex;
  if (ends_with(".gz")) return fw_mode_gz_package;
  return fw_mode_named_file;
}

namespace {

// One line as the reader takes it: without its line end, cut to 255 characters. The rest
// of a longer line is skipped, never held: a file of one endless line costs no memory.
// The buffer throws where the system refuses a read (a folder, a medium that fails
// halfway): that ends the file here, with the stream marked bad for the caller to tell.
bool next_line(std::istream& in, std::string& line, size_t& raw_length) {
  line.clear();
  raw_length = 0;
  std::streambuf* buf = in.rdbuf();
  bool any = false;
  try {
    for (int c = buf->sbumpc(); c != std::char_traits<char>::eof(); c = buf->sbumpc()) {
      any = true;
      if (c == '\n') break;
      ++raw_length;
      if (line.size() <= kMaxLineLength) line.push_back(static_cast<char>(c));
    }
  } catch (const std::exception&) {
    in.setstate(std::ios::badbit);
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
  return any;
}

int32_t percent_of(int64_t done, int64_t size) {
  if (size <= 0) return 100;
  const double p = std::nearbyint(static_cast<double>(done) * 100.0 / static_cast<double>(size));  // halves to even
  return static_cast<int32_t>(std::min(p, 100.0));
}

}  // namespace

fw_load_result fw_hex_load(fw_image& image, const std::string& path, fw_load_progress* progress) {
  fw_load_result result;
  const int64_t size = file_size_of(path);
  if (size < 8) result.warning = "Too short file: size= " + std::to_string(size);
  std::ifstream in(path, std::ios::binary);
  image.reset();
  if (!in) {
    result.refusal = cannot_open(path);
    return result;
  }
  fw_hex_parser parser(image);
  std::string line;
  size_t raw_length = 0;
  int32_t line_number = 0;
  int32_t file_line = 0;  // every line read, the gap before the appended section included
  auto read_line = [&] {
    const bool any = next_line(in, line, raw_length);
    if (any) ++file_line;
    return any;
  };
  int64_t characters = 0;
  bool end = false;
  bool ok = true;
  while (!end && read_line()) {
    ++line_number;
    ok = parser.line_parse(line, end, line_number);
    if (!ok) result.refused_line = file_line;
    characters += static_cast<int64_t>(raw_length) + 1;  // the line end read with it
    if (progress && line_number % 100 == 0) progress->lines_read(line_number, percent_of(characters, size));
  }
  if (ok && image.range_count() > kFwRangesInUse) {
    // A start address record may end the section right after a record that opened one
    // range too many; the limit holds for every way the section ends.
    result.refusal = ml_string(s_msg_firmware_err_adresov_mnogo) + "1000";
    ok = false;
  }
  if (ok && !end) {
    // A file cut short (a copy that stopped halfway) must not pass for a whole image.
    result.refusal = "The file ends without an end-of-file record";
    ok = false;
  }
  if (ok) {
    // The appended section: after the first empty line, a ';' line, then records.
    bool found_gap = false;
    while (read_line()) {
      if (line.empty()) {
        found_gap = true;
        break;
      }
    }
    if (found_gap && read_line() && !line.empty() && line[0] == ';') {
      bool first = true;
      end = false;
      while (!end && read_line()) {
        ++line_number;
        ok = parser.appended_line_parse(line, end, line_number, first);
        if (!ok) result.refused_line = file_line;
      }
    }
  }
  if (in.bad()) {
    ok = false;
    result.refusal = cannot_read(path);
  }
  result.lines = line_number;
  if (!ok) {
    if (result.refusal.empty()) result.refusal = parser.refusal();
    image.reset();
    return result;
  }
  result.ok = true;
  return result;
}

struct fw_image_loader {
  // Reads the whole file into the main image at offset; refuses a file larger than room.
  static fw_load_result load(fw_image& image, const std::string& path, int32_t offset,
                             const std::array<uint8_t, kFwNameHeaderSize>* header) {
    fw_load_result result;
    image.reset_main();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      result.refusal = cannot_open(path);
      return result;
    }
    const int64_t room = kFwImageSize - offset;
    const int64_t size = file_size_of(path);
    if (size > room) {
      result.refusal = "Too large file";
      return result;
    }
    // A file that changed size since its size was taken is refused: what was read is not it.
    in.read(reinterpret_cast<char*>(image.main_.get() + offset), room);
    const std::streamsize got = in.gcount();
    if (in.bad() || got != size) {
      image.reset_main();
      result.refusal = got > size ? "Too large file" : cannot_open(path);
      return result;
    }
    if (header) std::memcpy(image.main_.get(), header->data(), header->size());
    if (offset + got == 0) {
      result.refusal = "Empty file";  // nothing to send: no range may be empty
      return result;
    }
    image.slots_[1] = {0, offset + static_cast<int32_t>(got)};
    result.ok = true;
    return result;
  }
};

fw_load_result fw_bin_load(fw_image& image, const std::string& path) {
  return fw_image_loader::load(image, path, 0, nullptr);
}

bool fw_name_header(const std::string& path, std::array<uint8_t, kFwNameHeaderSize>& header) {
  header.fill(0);
  const std::string name = file_name_of(path);
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  if (ext.size() > kFwNameHeaderSize - 1) return false;
  const std::string text = stem.substr(0, kFwNameHeaderSize - 1 - ext.size()) + ext;
  std::memcpy(header.data(), text.data(), text.size());
  return true;
}

fw_load_result fw_named_file_load(fw_image& image, const std::string& path) {
  std::array<uint8_t, kFwNameHeaderSize> header{};
  if (!fw_name_header(path, header)) {
    image.reset_main();
    fw_load_result result;
    result.refusal = "Wrong file name";
    return result;
  }
  return fw_image_loader::load(image, path, kFwNameHeaderSize, &header);
}

fw_load_result fw_load_file(fw_image& image, const std::string& path, fw_write_mode mode, fw_load_progress* progress) {
  switch (mode) {
    case fw_mode_hex: return fw_hex_load(image, path, progress);
    case fw_mode_gz_package: return fw_bin_load(image, path);
    case fw_mode_named_file: return fw_named_file_load(image, path);
  }
  fw_load_result result;
  result.refusal = "Unknown write mode";
  return result;
}

}  // namespace vz
