// What the rows of the two constant-table parameter sets of the IMU area (the mobile
// beacon's fusion settings, the RHU's post-processing settings) have in common: the
// "a|b|c" captions and codes of an enumeration, its default caption, the shared value
// lists, and reading an operator's text ("default" or a value) for a row. The raw value
// 255 always stands for "the firmware's own default", which enumeration entry 0 shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/strings/enum_values.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"

namespace vz {

// The parts of "a|b|c"; none for an empty text.
std::vector<std::string> split_bars(const char* text);
// The codes of "0|1|2"; a part that is not a number counts as 255.
std::vector<int32_t> parse_codes(const char* text);
// The caption of the first code equal to the integer nearest to the default; that
// integer in decimal when no code equals it.
std::string table_default_caption(const char* captions, const std::vector<int32_t>& codes, double default_value);
// Entry 0 "default (<default caption>)", then the captions in table order.
std::unique_ptr<tenumsvals> table_value_list(const char* captions, const std::vector<int32_t>& codes,
                                             double default_value);
// 0 for 255, 1 + the place of the first equal code, -1 when none.
int32_t table_code_to_entry(const std::vector<int32_t>& codes, int32_t code);
// 255 for entry 0 or an entry past the list (or a code that is not a byte).
uint8_t table_entry_to_code(const std::vector<int32_t>& codes, int32_t entry);
// The codes and the value list of each enumeration of a table (descriptors with
// enum_codes, enum_captions and default_value), made on first use and shared by the rows
// of every device until the program ends.
template <class Desc, size_t N>
class table_enum_lists {
 public:
  explicit table_enum_lists(const Desc (&table)[N]) : table_(table) {}
  const std::vector<int32_t>& codes(int32_t i) {
    auto& c = codes_[size_t(i)];
    if (!c) c = parse_codes(table_[i].enum_codes);
    return *c;
  }
  const tenumsvals* values(int32_t i) {
    auto& v = values_[size_t(i)];
    if (!v) v = table_value_list(table_[i].enum_captions, codes(i), table_[i].default_value);
    return v.get();
  }

 private:
  const Desc (&table_)[N];
  std::array<std::optional<std::vector<int32_t>>, N> codes_;
  std::array<std::unique_ptr<tenumsvals>, N> values_;
};

// Two blanks for every level of nesting below the first.
std::string table_nesting(const tvodudoduz_parameter& row);

// "default" in any letter case.
bool is_default_word(const std::string& text);

// A number setting of a constant table: its value is raw / scale, or the table's default
// while the raw value is the marker (255, or 0xFFFF for a two-byte setting).
class ttable_row_num : public tvodudoduz_parameter_float_abstract {
 public:
  struct layout {
    double scale;
    double default_value;
    uint16_t min_raw, max_raw, marker;
  };
  ttable_row_num(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                 tmystrings_index caption_id, int32_t decimals, int32_t index, const layout& l);
  double value() const override;
  // Typing the default back returns the row to the marker once it was there or is
  // modified; a device value equal to the default stays explicit until the operator
  // touches it.
  void set_value(double x) override;
  // A device value: stored unchanged, never modifies the row.
  void load_raw(uint16_t raw);
  double default_value() const { return layout_.default_value; }

  int32_t desc_index;
  uint16_t raw;

 protected:
  void store(double) override {}
  // The base text, shown as "default (...)" at the marker once the row has a value.
  std::string table_value_text() const;

 private:
  uint16_t raw_of(double x) const;
  layout layout_;
};

// An enumeration setting of a constant table: entry 0 is "default (...)" (code 255),
// entries 1..n the table's codes. A code the table does not know stays as received.
class ttable_row_enum : public tvodudoduz_parameter_enum {
 public:
  ttable_row_enum(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                  tmystrings_index caption_id, const tenumsvals* values, const std::vector<int32_t>& codes,
                  int32_t index);
  void set_value(int32_t entry) override;
  void load_raw(uint8_t code);
  // The entry of a code: 0 for 255, -1 when the code is not in the list.
  int32_t raw_to_index(int32_t code) const { return table_code_to_entry(codes_, code); }
  // 255 for entry 0 or an entry past the list.
  uint8_t index_to_raw(int32_t entry) const { return table_entry_to_code(codes_, entry); }
  const std::vector<int32_t>& codes() const { return codes_; }

  int32_t desc_index;
  uint8_t raw = 255;

 protected:
  // The base text, or "raw N" for a code the table does not know once the row has a value.
  std::string table_value_text() const;

 private:
  const std::vector<int32_t>& codes_;
};

// Sets a table row from an operator's text, as the operator's own change (the row becomes
// modified, and so pending). An enumeration takes "default" (entry 0) or one of its codes
// 0..254, else "value must be default or one of <codes_text with / for |>"; a number takes
// "default" (the table's default) or a decimal number (the first "," read as ".") within
// the row's bounds, else "value must be default or a number" or "value must be <min>..<max>"
// with the row's decimals. A refused text changes nothing.
bool table_row_set_text(tvodudoduz_parameter* row, const std::string& text, const char* codes_text,
                        std::string& error);

}  // namespace vz
