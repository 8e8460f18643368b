// What parameter rows need of the grid that shows them, without the toolkit: the panel's
// presenter implements this interface (two text columns, the in-cell editors and the
// check boxes of some caption cells), and tests implement it to watch rows, groups and
// whole trees headless. Colours, the editor to open and the row
// count go the other way: the presenter asks the shown tree for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/strings/string_ids.h"

namespace vz {

class tvodudoduz_parameter;

enum class editor_kind { none, combo, integer, floating, text, masked_text };

// What a row's begin_edit asks the panel to open.
struct editor_setup {
  editor_kind kind = editor_kind::none;
  std::vector<std::string> items;  // combo: the captions of the allowed entries, in list order
  int32_t selection = -1;          // combo: position of the current entry among them
  double value = 0;                // number editors
  double min = 0;
  double max = 0;
  int32_t decimals = 0;
  tmystrings_index prompt_id = s_nil;  // names the entry in the out-of-range message
  std::string text;                    // text editors
  bool password = false;               // the masked editor shows '*' for each character
};

// A check box in a row's caption cell: the row keeps its state, the grid draws it over
// the caption cell of `top_row` and reports the operator's clicks back to the row.
struct row_check_box {
  bool checked = true;
  bool visible = false;
  std::string text;
  int32_t top_row = -1;
};

class tparameter_grid_sink {
 public:
  virtual ~tparameter_grid_sink() = default;

  virtual void set_caption_cell(int32_t grid_row, const std::string& text) = 0;
  virtual void set_value_cell(int32_t grid_row, const std::string& text) = 0;
  // Lays the grid out again (a group opened or closed).
  virtual void relayout() {}
  // A relayout at the presenter's next 100 ms tick or next 1 s refresh; a sink without
  // them lays out at once.
  virtual void relayout_on_tick() { relayout(); }
  virtual void relayout_on_refresh() { relayout(); }
  // The Write changes and Cancel buttons.
  virtual void set_write_buttons(bool enabled) { (void)enabled; }
  // The panel's zero-IMU button may be pressed.
  virtual void set_zero_imu_button(bool enabled) { (void)enabled; }
  virtual void update_copy_button() {}

  // ---- In-cell editors ----
  // The row whose take_* operation receives the edited value; nullptr drops it.
  virtual void set_commit_target(tvodudoduz_parameter* row) { (void)row; }
  virtual void cancel_editing() {}
  virtual void request_drop_down(bool open) { (void)open; }
  // Shows a position of the combo editor or a value of the number editor without
  // reporting it back as an edit.
  virtual void show_combo_selection(int32_t position) { (void)position; }
  virtual void show_editor_number(double value) { (void)value; }
  virtual bool text_editor_visible() const { return false; }

  // A row's caption-cell check box changed its place, text or visibility.
  virtual void show_check_box(tvodudoduz_parameter& row, const row_check_box& box) {
    (void)row;
    (void)box;
  }
};

}  // namespace vz
