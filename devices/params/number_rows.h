// Number rows: one floating-point or integer setting with a range that the caption shows,
// edited in the panel's number editors and stepped by Up/Down, wrapping at the ends of the
// range. The abstract levels keep the state and the rules; the concrete rows store the
// value, and specialised rows replace the storage (value and store) keeping the rules.
// A value that is no finite number never enters a row; the operator's entries are
// checked against the range as well.
#pragma once

#include <cstdint>
#include <string>

#include "devices/params/parameter_row.h"

namespace vz {

class tvodudoduz_parameter_float_abstract : public tvodudoduz_parameter {
 public:
  tvodudoduz_parameter_float_abstract(tsymb_vodudoduz_devices_list* list,
                                      trobot_vodudoduz_parameters_basedev* device,
                                      tmystrings_index caption_id, int32_t flags,
                                      tmystrings_index entry_name_id, double min, double max,
                                      int32_t decimals, bool show_range);

  std::string caption() override;
  void set_modified(bool changed) override;
  std::string value_text() const override;
  void revert() override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
  bool step(int32_t row, bool up) override;
  bool take_editor_text(const std::string& text) override;

  virtual double value() const = 0;
  // Not finite: refused, the row unchanged.
  virtual void set_value(double x);
  // The operator's entry: refused (false) unless finite and within the range.
  bool take_editor_value(double x);

  uint8_t decimals;
  double min;
  double max;
  double device_value = 0;  // the value before the operator's first change
  tvodudoduz_parameter_float_abstract* linked_row = nullptr;
  bool modify_on_set = false;
  bool editor_input = false;  // set while a value from the editor is applied
  bool show_range;
  tmystrings_index entry_name_id;

 protected:
  // Keeps the value; the concrete row's constructor sets its default through set_value.
  virtual void store(double x) = 0;
};

class tvodudoduz_parameter_float : public tvodudoduz_parameter_float_abstract {
 public:
  tvodudoduz_parameter_float(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                             tmystrings_index caption_id, int32_t flags, tmystrings_index entry_name_id,
                             double min, double max, double default_value, int32_t decimals);
  // Without a range: none shown, none checked.
  static tvodudoduz_parameter_float* unbounded(tsymb_vodudoduz_devices_list* list,
                                               trobot_vodudoduz_parameters_basedev* device,
                                               tmystrings_index caption_id, int32_t flags,
                                               double default_value, int32_t decimals);

  const char* kind_name() const override { return "float"; }
  double value() const override { return stored; }

  double stored = 0;

 protected:
  void store(double x) override { stored = x; }
};

class tvodudoduz_parameter_int_abstract : public tvodudoduz_parameter {
 public:
  tvodudoduz_parameter_int_abstract(tsymb_vodudoduz_devices_list* list,
                                    trobot_vodudoduz_parameters_basedev* device, tmystrings_index caption_id,
                                    int32_t flags, tmystrings_index entry_name_id, int32_t min, int32_t max,
                                    bool show_range);

  std::string caption() override;
  void set_modified(bool changed) override;
  std::string value_text() const override;
  void revert() override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
  bool step(int32_t row, bool up) override;
  bool take_editor_text(const std::string& text) override;

  virtual int32_t value() const = 0;
  virtual void set_value(int32_t x);
  // The operator's entry: refused (false) outside the range.
  bool take_editor_value(int32_t x);
  void set_range(int32_t new_min, int32_t new_max) {
    min = new_min;
    max = new_max;
  }

  int32_t device_value = 0;
  bool mark_on_change = true;
  int32_t min;
  int32_t max;
  bool show_range;
  tvodudoduz_parameter_int_abstract* linked_row = nullptr;
  tvodudoduz_parameter_int_abstract* linked_row2 = nullptr;
  bool modify_on_set = false;
  tmystrings_index entry_name_id;

 protected:
  virtual void store(int32_t x) = 0;
};

class tvodudoduz_parameter_int : public tvodudoduz_parameter_int_abstract {
 public:
  tvodudoduz_parameter_int(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                           tmystrings_index caption_id, int32_t flags, tmystrings_index entry_name_id,
                           int32_t min, int32_t max, int32_t default_value);
  static tvodudoduz_parameter_int* unbounded(tsymb_vodudoduz_devices_list* list,
                                             trobot_vodudoduz_parameters_basedev* device,
                                             tmystrings_index caption_id, int32_t flags,
                                             int32_t default_value);

  const char* kind_name() const override { return "int"; }
  int32_t value() const override { return stored; }

  int32_t stored = 0;

 protected:
  void store(int32_t x) override { stored = x; }
};

// An integer row whose caption cell carries a check box that switches the setting on and
// off; unchecked it shows "disabled", and a click into its value checks it.
class tvodudoduz_parameter_int_with_checkbox : public tvodudoduz_parameter_int {
 public:
  tvodudoduz_parameter_int_with_checkbox(tsymb_vodudoduz_devices_list* list,
                                         trobot_vodudoduz_parameters_basedev* device,
                                         tmystrings_index caption_id, int32_t flags,
                                         tmystrings_index entry_name_id, int32_t min, int32_t max,
                                         int32_t default_value);

  const char* kind_name() const override { return "int_cb"; }

  bool checked() const { return check_box.checked; }
  // The box's change event: the row is shown again.
  void set_checked(bool value);
  // The operator clicked the box (it toggles, then the click marks the row).
  void operator_click_check_box();

  std::string value_text() const override;
  void set_visible(bool value) override;
  void update_caption_cell(bool drop_cache) override;
  void place_control() override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
  void hide_control() override;

  row_check_box check_box;

 private:
  void show_box();
};

}  // namespace vz
