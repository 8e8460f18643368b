// Choice rows: one entry of a value list, held as an index. A per-row code table maps
// entries to the codes the device stores, and a per-row mask forbids entries the device
// cannot take; the click, the combo editor and the Up/Down keys offer only the allowed
// ones. The enabling row is the on/off form over "disabled" / "enabled".
#pragma once

#include <cstdint>
#include <vector>

#include "base/strings/enum_values.h"
#include "devices/params/parameter_row.h"

namespace vz {

class tvodudoduz_parameter_enum : public tvodudoduz_parameter {
 public:
  tvodudoduz_parameter_enum(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                            tmystrings_index caption_id, int32_t flags, const tenumsvals* values,
                            int32_t default_index, bool mark_on_change);

  const char* kind_name() const override { return "enum"; }

  void set_modified(bool changed) override;
  std::string value_text() const override;
  void revert() override;
  bool click(int32_t column, int32_t row, bool& relayout) override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
  bool step(int32_t row, bool up) override;
  void take_combo_choice(int32_t position) override;

  virtual int32_t value() const { return index; }
  // Sets the entry, clamped into the list; a value that differs only before clamping is
  // no change (nothing is reported or journalled).
  virtual void set_value(int32_t new_index);

  // A program change that counts as modified (the map window's visibility switches).
  void toggle();
  // Every entry of the current list allowed, each entry's code its index.
  void reset_entries();
  void set_allowed(int32_t entry, bool allowed);
  void set_codes(const std::vector<int32_t>& table);
  int32_t code() const { return code_at(index); }
  int32_t code_at(int32_t entry) const;
  void set_by_code(int32_t code);
  int32_t index_of_code(int32_t code) const;
  int32_t entry_count() const { return values ? values->count() : 0; }

  static int32_t table_value(int32_t entry, const std::vector<int32_t>& table);
  static int32_t table_index(int32_t key, const std::vector<int32_t>& table);
  static int32_t nearest_table_index(int32_t value, const std::vector<int32_t>& table);

  bool mark_on_change;
  tenumsvals editor_values;  // the captions the combo editor last showed
  int32_t index = 0;
  int32_t device_index = 0;  // the entry before the operator's first change
  bool click_cycles = true;
  const tenumsvals* values;  // shared, never owned
  std::vector<uint8_t> allowed;
  std::vector<int32_t> codes;
  tvodudoduz_parameter_enum* linked_row = nullptr;
  bool modify_on_set = false;

 private:
  bool allowed_lists_every_entry() const { return int32_t(allowed.size()) == entry_count(); }
  // The position of the entry among the allowed ones.
  int32_t allowed_position(int32_t entry) const;
};

// "disabled" (entry 0) / "enabled" (entry 1).
class tvodudoduz_parameter_enabling : public tvodudoduz_parameter_enum {
 public:
  tvodudoduz_parameter_enabling(tsymb_vodudoduz_devices_list* list,
                                trobot_vodudoduz_parameters_basedev* device, tmystrings_index caption_id,
                                int32_t flags, int32_t default_index, bool mark_on_change);

  const char* kind_name() const override { return "enabling"; }

  // What the row shows: a row that mirrors a submap answers the submap's switch.
  bool is_enabled() const { return value() != 0; }
  void set_enabled(bool on) { set_value(on ? 1 : 0); }
  // A row made read-only is switched off.
  void set_read_only_off(bool value);
};

}  // namespace vz
