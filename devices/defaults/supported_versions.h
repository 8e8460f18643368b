// The firmware versions the program supports: one set version (9.20.0, written "9.200")
// and, per kind of device, the minimum firmware of that set. The table is read from
// versions_table.ini beside the program, or built in and written there when the file
// gives no row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vz {

struct firmware_version {
  uint8_t major = 0;
  uint8_t minor = 0;
  uint8_t build = 0;
};

// Major, then minor, then the low four bits of the build.
int compare_versions(const firmware_version& a, const firmware_version& b);

struct tdevice_version_item {
  int32_t key = 0;
  std::string text;
  firmware_version version;  // 0.0.0 when the text does not parse
};

class tdevice_supported_versions {
 public:
  // Reads the table from file; when it gives no row, writes the built-in table there.
  explicit tdevice_supported_versions(std::string file);

  static constexpr firmware_version kSetVersion{9, 20, 0};

  // "9.200" for 9.20.0; "7.784" for 7.78.4.
  static std::string version_text(const firmware_version& v);
  // Major before the first '.', the rest R as minor R div 10 and build R mod 10; false
  // (v untouched) when either part is no decimal number.
  static bool parse_version_text(const std::string& text, firmware_version& v);

  std::string stored_version_text() const { return version_text(set_version_); }
  std::string vodudoduz_version_text() const { return version_text(set_version_); }

  void read_table();
  // The built-in rows, written to the file (a failure to write is ignored).
  void write_table();
  void add_row(int32_t key, const std::string& text);
  const tdevice_version_item* find_row(int32_t key) const;
  void clear() { rows_.clear(); }

  int32_t version_key(uint8_t type_code, uint8_t variant, uint8_t hardware) const;
  bool in_supported_range(const tdevice_version_item& row, const firmware_version& v) const;
  bool is_below_minimum(const firmware_version& v, uint8_t type_code, uint8_t variant, uint8_t hardware) const;
  void lift_to_set_version(firmware_version& v, uint8_t type_code, uint8_t variant, uint8_t hardware) const;
  bool minimum_for(uint8_t type_code, uint8_t variant, uint8_t hardware, firmware_version& out) const;

  const std::vector<tdevice_version_item>& rows() const { return rows_; }
  bool table_from_file() const { return from_file_; }

 private:
  std::string file_;
  firmware_version set_version_ = kSetVersion;
  std::vector<tdevice_version_item> rows_;
  bool from_file_ = false;
};

// The key names of versions_table.ini, in the order the table is read and written.
std::string version_row_name(int32_t key);

}  // namespace vz
