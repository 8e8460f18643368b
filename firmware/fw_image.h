// The firmware image: the one in-memory copy of the chosen firmware file that every write
// starts from. Three file kinds fill it, and the kind becomes the write mode of the job:
// an Intel HEX file (the normal firmware of beacons and modems), a .gz package sent byte
// for byte, and any other file sent behind a 32-byte name header.
//
// A load either succeeds or leaves the image empty (every byte 0xFF, no range): a refused
// file is never half in memory, so nothing can write part of it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

constexpr int32_t kFwImageSize = 0x400000;     // 4 MiB of flash offsets
constexpr int32_t kFwRangeSlots = 1000;        // slots 1..1000
constexpr int32_t kFwRangesInUse = 997;        // the most ranges a file may fill
constexpr uint32_t kFwArmFlashBase = 0x08000000;  // folded down to flash offset 0
constexpr int32_t kFwNameHeaderSize = 32;

// The write mode a loaded file selects.
enum fw_write_mode : int32_t {
  fw_mode_hex = 0,         // Intel HEX
  fw_mode_gz_package = 1,  // .gz package sent byte for byte
  fw_mode_named_file = 2,  // any other file, behind a 32-byte name header
};

// One address range filled by the main section: [start, end). Empty: start = end = -1.
struct fw_range {
  int32_t start = -1;
  int32_t end = -1;
  bool empty() const { return start < 0 && end < 0; }
  bool operator==(const fw_range&) const = default;
};

class fw_image {
 public:
  fw_image();

  // Range count 1, upper address 0, ARM flag off, appended size 0, every slot empty, both
  // buffers 0xFF.
  void reset();
  // The same, keeping the appended image and its size (the byte-for-byte kinds).
  void reset_main();

  std::span<const uint8_t> main_image() const { return {main_.get(), kFwImageSize}; }
  std::span<const uint8_t> appended_image() const { return {appended_.get(), kFwImageSize}; }
  std::span<uint8_t> main_image() { return {main_.get(), kFwImageSize}; }
  std::span<uint8_t> appended_image() { return {appended_.get(), kFwImageSize}; }

  int32_t range_count() const { return range_count_; }
  // Slot 1..1000; an empty range outside that.
  fw_range range(int32_t slot) const;
  // The filled slots 1..range count, in slot order.
  std::vector<fw_range> filled_ranges() const;

  uint32_t upper_address() const { return upper_address_; }
  bool arm() const { return arm_; }
  int32_t appended_size() const { return appended_size_; }
  int32_t appended_base() const { return appended_base_; }

 private:
  friend class fw_hex_parser;
  friend struct fw_image_loader;

  std::unique_ptr<uint8_t[]> main_;
  std::unique_ptr<uint8_t[]> appended_;
  std::array<fw_range, kFwRangeSlots + 1> slots_{};  // [0] unused
  int32_t range_count_ = 1;
  uint32_t upper_address_ = 0;
  bool arm_ = false;
  int32_t appended_size_ = 0;
  int32_t appended_base_ = 0;
};

// The program's one image, created empty at start-up.
fw_image& program_fw_image();

// One record at a time, as the HEX reader hands them over. Every refusal sets the end flag
// and leaves its text in refusal().
class fw_hex_parser {
 public:
  explicit fw_hex_parser(fw_image& image) : image_(image) {}

  // A record of the main section: fills the main image and the range table.
  bool line_parse(std::string_view line, bool& end, int32_t line_number);
  // A record of the appended section (after the ';' line): fills the appended image.
  // first is set for the section's first call and cleared by its first data record.
  bool appended_line_parse(std::string_view line, bool& end, int32_t line_number, bool& first);

  const std::string& refusal() const { return refusal_; }

 private:
  struct record {
    int32_t count = 0;
    uint32_t address = 0;  // the record's own 16 bits
    int32_t type = 0;
    std::string_view line;
  };
  bool parse(std::string_view line, bool& end, int32_t line_number, bool appended, bool& first);
  bool refuse(std::string text, bool& end);
  bool common_checks(const record& r, int32_t count, int32_t line_number, bool appended,
                     uint32_t& folded, bool& end);
  void store_main(const record& r, uint32_t folded);
  bool store_appended(const record& r, uint32_t folded, bool& first, bool& end);

  fw_image& image_;
  std::string refusal_;
};

// How far a HEX load got; called on every hundredth line.
class fw_load_progress {
 public:
  virtual void lines_read(int32_t lines, int32_t percent) = 0;

 protected:
  ~fw_load_progress() = default;
};

struct fw_load_result {
  bool ok = false;
  std::string refusal;  // why the file was refused; empty when ok
  std::string warning;  // a note the load went on after ("Too short file: size= 5")
  int32_t lines = 0;    // lines handed to the record parsers
  int32_t refused_line = 0;  // the line of the file the refusal points at; 0 for the file as a whole
};

// The write mode a file's name selects: *.hex 0, *.gz 1, anything else 2 (case ignored).
fw_write_mode fw_write_mode_for_file(const std::string& path);

fw_load_result fw_hex_load(fw_image& image, const std::string& path, fw_load_progress* progress = nullptr);
fw_load_result fw_bin_load(fw_image& image, const std::string& path);
fw_load_result fw_named_file_load(fw_image& image, const std::string& path);
// The loader of the given mode.
fw_load_result fw_load_file(fw_image& image, const std::string& path, fw_write_mode mode,
                            fw_load_progress* progress = nullptr);

// The 32-byte header a named file travels behind: the name without folder and extension,
// cut to 31 - (extension length) characters, then the extension with its dot, zeros after.
// False when the extension with its dot is longer than 31 characters.
bool fw_name_header(const std::string& path, std::array<uint8_t, kFwNameHeaderSize>& header);

}  // namespace vz
