// The lines of a map project file as they are written: one key and value per line, one
// space after '=', '.' as the decimal separator, CR LF endings. The text is gathered in
// memory and the file replaced whole at the end, so a failed save leaves the old file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vz {

class map_file_lines {
 public:
  // Lines longer than 255 characters are cut there (nothing the map writes comes near it).
  void write_line(std::string_view text);
  void write_section(std::string_view name);  // "[name]"
  void write_int(std::string_view key, int64_t value);
  void write_bool(std::string_view key, bool on);
  // The value as a single-precision float, fixed notation with the decimals given.
  void write_float(std::string_view key, double value, int decimals);
  void write_text(std::string_view key, std::string_view text);
  void write_blank() { write_line({}); }
  void write_comment(std::string_view text);

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace vz
