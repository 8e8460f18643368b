// Read-only typed access to the program's text settings files: `tlstring` for files of
// name=value lines (the settings file and several small files), `tlstring_inifile` for
// sectioned INI files. Neither writes; every user writes its own files.
//
// Shared conventions: each read reports whether the key was found, separately from the
// value; a missing key and a key with an empty value both count as not found; integer reads
// then give -1 and float reads -1.0. Values, keys and section names hold at most 255
// characters; a longer value is cut.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vz {

constexpr size_t kSettingsTextMax = 255;

// Decimal number with a point or a comma as the decimal mark and an optional exponent;
// a text without a mark is read as an integer. Nothing when the text is no number or does
// not fit a single-precision float.
std::optional<float> parse_settings_float(std::string_view text);
// Optional sign and decimal digits, within the 64-bit range.
std::optional<int64_t> parse_settings_integer(std::string_view text);
// Removes characters below code 33 (blanks and control characters) from both ends.
std::string_view trim_below_33(std::string_view text);
// Calls fn with each line of the text, without its end: lines end with CR LF, LF or a lone
// CR (files written on any system read alike); a last line without an end still counts.
void for_each_text_line(std::string_view text, const std::function<void(std::string_view)>& fn);

// Reader of a file of name=value lines, without sections. The file is read once, when the
// reader is made; later changes to it are not seen.
class tlstring {
 public:
  // A missing file gives a reader without lines: every key then reads as not found.
  explicit tlstring(std::string file_name);

  // Reads the file again, replacing the lines; no lines when it does not exist.
  void load();
  // Drops the lines; every later read answers not found.
  void close();

  // The value of the first line whose name (the text before the first '=', untrimmed)
  // equals the key, ASCII letters compared without case; the value is the text after that
  // '=' exactly as written, leading blanks included.
  std::string get_str(std::string_view key, bool& found) const;
  // The value trimmed (codes below 33) and read as a decimal 32-bit integer. A value that is
  // no integer is reported on the standard output and counts as not found.
  int32_t get_int(std::string_view key, bool& found) const;
  // The value trimmed and read with a point or a comma as the decimal mark. A value that is
  // no number is reported on the standard output and counts as not found.
  float get_float(std::string_view key, bool& found) const;

  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& file_name() const { return file_name_; }

 private:
  std::string_view value_of(std::string_view key) const;

  std::string file_name_;
  std::vector<std::string> lines_;
  // Lower-cased name of each line -> index of its first line. Lookups answer exactly as a
  // walk from the first line would, without walking.
  std::unordered_map<std::string, size_t> first_line_;
};

// Reader of a sectioned INI file: a section starts at a line holding its name in square
// brackets, a key is a line of name, '=' and value. Section and key names compare without
// ASCII case; a value is the text after the first '=' with surrounding blanks removed; the
// first of two equal keys of a section wins.
class tlstring_inifile {
 public:
  // A missing file reads as an empty INI file.
  explicit tlstring_inifile(std::string file_name);
  // A reader over text held in memory; name stands for the file in messages.
  static tlstring_inifile from_text(std::string name, std::string_view text);

  void close();

  // The key's text in the section, cut to 255 characters; found when not empty.
  std::string get_str(std::string_view section, std::string_view key, bool& found) const;
  // The section has a line for the key, whatever its value (an empty one included).
  bool has_key(std::string_view section, std::string_view key) const;
  // Decimal integer; values outside 64 bits, and texts that are no integer, are reported on
  // the standard output and count as not found. The read-into forms cut it to their width.
  int64_t get_int(std::string_view section, std::string_view key, bool& found) const;
  // As tlstring::get_float.
  float get_float(std::string_view section, std::string_view key, bool& found) const;

  // Read the key from the current `section`; when found, store it and answer true, else
  // leave the variable alone and answer false. Integers keep their low 8, 16 or 32 bits;
  // a bool is true when the integer is not 0.
  bool read_into8(std::string_view key, int8_t& v) const;
  bool read_into8b(std::string_view key, uint8_t& v) const;
  bool read_into16(std::string_view key, int16_t& v) const;
  bool read_into16b(std::string_view key, uint16_t& v) const;
  bool read_into32(std::string_view key, int32_t& v) const;
  bool read_into32b(std::string_view key, uint32_t& v) const;
  bool read_into_single(std::string_view key, float& v) const;
  bool read_into_double(std::string_view key, double& v) const;
  bool read_into_bool(std::string_view key, bool& v) const;

  const std::string& file_name() const { return file_name_; }

  // The section the read-into operations read from; callers assign it before a run of reads.
  std::string section;

 private:
  tlstring_inifile() = default;
  void parse(std::string_view text);
  template <typename T>
  bool read_into_int(std::string_view key, T& v) const;

  std::string file_name_;
  // Lower-cased section -> lower-cased key -> value.
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> ini_;
};

}  // namespace vz
