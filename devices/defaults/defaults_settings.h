// The loader of the default-settings files: a device's defaults file, expanded with its
// templates, is read through strict typed getters into the device's defaults record
// (beacons and modems each have their record), and the same reader serves the radio
// register files of the system profiles and the distance-gradient tables.
//
// Strict mode (tolerant false): every key a loader reads through a strict getter must be
// present and readable, and the first that is not ends the load with one trace line in
// _def_trace.txt. Tolerant mode: such keys are optional and a missing or unreadable one
// leaves its field as it was. A group's presence mask tells bit by bit, in key order,
// which keys the file gave; it is sent to the device with the group.
//
// An integer outside its field (300 for an 8-bit field, which takes -128..255) is refused,
// never cut; a float that is no number is unreadable like a bad integer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/state/stand_ins.h"
#include "devices/defaults/defaults_expansion.h"
#include "devices/defaults/defaults_keys.h"
#include "devices/defaults/defaults_records.h"

namespace vz {

class tlstring_inifile;
class trobot_vodudoduz_parameters;

// Reduces the sorted raw points of a measured gradient to the correction table: the count
// byte followed by up to 31 six-byte entries.
class grad_table_builder {
 public:
  virtual ~grad_table_builder() = default;
  virtual std::vector<uint8_t> build(const std::vector<tcal_line>& sorted_points) = 0;
};

// Until the fit is plugged the table holds no entry.
class grad_table_builder_stand_in : public grad_table_builder, public stand_in {
 public:
  grad_table_builder_stand_in() : stand_in("defaults -> distance correction fit") {}
  std::vector<uint8_t> build(const std::vector<tcal_line>&) override { return {0}; }
};

// Where trace lines go: _def_trace.txt for the program's loader (defaults_settings()),
// nowhere for a loader made without one.
class defaults_trace {
 public:
  virtual ~defaults_trace() = default;
  virtual void line(const std::string& text) = 0;
};

// One presence group being read: its mask and the bit counter.
struct presence_group {
  uint64_t mask = 0;
  uint8_t counter = 0;
};

class tdefaults_settings {
 public:
  tdefaults_settings();
  ~tdefaults_settings();

  // The folders that INCLUDE names are looked up in; the data folders by default.
  expansion_folders folders;
  // The measured gradient every beacon load takes its calibration from.
  std::string grad_csv_file;
  grad_table_builder* grad_builder;
  defaults_trace* trace;

  // Expands source into memory and opens the reader over the result, its section set.
  // False (nothing opened) when the source is missing or the expansion failed; the
  // expansion's reason is traced.
  bool open(const std::string& source, bool keep_duplicates, const std::string& section);
  void close();
  bool is_open() const { return reader_ != nullptr; }
  tlstring_inifile* reader() { return reader_.get(); }

  // Strict getters: each reads key from the reader's current section into the field of
  // kind at dest, sets bit (counter mod 64) when found, and advances the counter. A key
  // that stands in the file without a value (a template's placeholder) is "no value": its
  // field stays as it was and its bit clear, and it never fails the load; only a key that
  // is absent or whose value cannot be read fails a strict load.
  bool strict_field(std::string_view key, field_kind kind, uint8_t* dest, bool tolerant, presence_group& group);
  bool strict_u8(std::string_view key, uint8_t& v, bool tolerant, presence_group& g);
  bool strict_s8(std::string_view key, int8_t& v, bool tolerant, presence_group& g);
  bool strict_u16(std::string_view key, uint16_t& v, bool tolerant, presence_group& g);
  bool strict_i16(std::string_view key, int16_t& v, bool tolerant, presence_group& g);
  bool strict_u32(std::string_view key, uint32_t& v, bool tolerant, presence_group& g);
  bool strict_i32(std::string_view key, int32_t& v, bool tolerant, presence_group& g);
  bool strict_bool(std::string_view key, bool& v, bool tolerant, presence_group& g);
  bool strict_single(std::string_view key, float& v, bool tolerant, presence_group& g);
  // Reads a table of keys into record; false at the first strict failure (its key in
  // failed_key).
  bool strict_group(const defaults_key* keys, size_t count, uint8_t* record, bool tolerant, presence_group& g,
                    std::string* failed_key = nullptr);

  std::string strict_failure_detail(std::string_view key) const;

  // The plain read of one field (no trace, no presence bit): true when found and in range.
  bool read_field(std::string_view key, field_kind kind, uint8_t* dest) const;
  // The key stands in the reader's section with nothing (or only blanks) after "=".
  bool key_without_value(std::string_view key) const;

  // The two radio channels (3 bytes each) of the reader's section; false only when
  // RADIO_PROFILE_DEFAULT is missing. Without a value it is 255, "none": no data rate is
  // then sent to a device.
  bool read_radio_channels(uint8_t* first, uint8_t* second);

  // A register file of a radio system profile into out: true when the file existed and
  // expanded, whatever the number of slots loaded.
  bool load_profile_registers(const std::string& file, int chip_kind, uint8_t band, radio_profile_registers& out);

  // The gradient sections of the open file.
  void load_grad_trigger(const std::string& section, uint8_t* table, uint8_t& loaded);
  void load_grad_filters(const std::string& section, uint8_t* table, uint8_t& loaded);
  // A gradient CSV into the calibration; false when the file is missing or holds more
  // than 255 usable points (refused with a trace line, the calibration then empty).
  bool load_grad_csv(const std::string& file, calibration_ref calibration);

  bool load_beacon_defaults(tdefaults_beacon& record, const std::string& file, bool tolerant);
  bool load_modem_defaults(modem_defaults_image& image, const std::string& file, bool tolerant);

 private:
  void trace_line(const std::string& text);

  std::unique_ptr<tlstring_inifile> reader_;
};

// The nine filters set to A = 0, B = 1.0, C = 1.0.
void distance_grad_reset(uint8_t* filter_table);

// The gradient CSV's usable lines as raw points, in file order: fields split at ',', the
// first two read as signed decimals with an optional exponent after dropping every
// character that cannot belong to a number (units, blanks); lines that do not parse are
// skipped.
std::vector<tcal_line> parse_grad_csv(const std::vector<std::string>& lines);

// The type codes whose defaults are a beacon's (32, 36, 42-45, 56-59) and a modem's (46,
// 48, 54).
bool has_beacon_defaults(uint8_t type_code);
bool has_modem_defaults(uint8_t type_code);

// Picks the loader by the device's type code (beacons 32, 36, 42-45, 56-59; modems 46,
// 48, 54); false for any other code or no device.
bool load_defaults_file(trobot_vodudoduz_parameters* device, const std::string& file, bool tolerant);

}  // namespace vz
