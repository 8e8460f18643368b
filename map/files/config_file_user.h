// A device configuration file (lines of name=value, ';' starting a comment) packed into the
// records a device takes as a configuration file: for each setting its name, a 0 byte, a
// type byte 1 (32-bit float) and the value as a little-endian float. The device request
// layer cuts the records into file parts. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

class tconfig_file_user {
 public:
  tconfig_file_user() = default;

  void clear() { buffer_.clear(); }
  // False when the file does not exist (the records are then left as they were). Lines
  // without '=' or whose value is no number (or none that fits a float) add nothing.
  bool load(const std::string& file_name);
  // Names longer than 255 bytes are cut there.
  void add_float(std::string_view name, float value);

  const std::vector<uint8_t>& buffer() const { return buffer_; }

 private:
  // One line of the file (without its end, at most 255 characters).
  void add_line(std::string_view raw);
  std::vector<uint8_t> buffer_;
};

}  // namespace vz
