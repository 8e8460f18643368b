// One device setting as a row of the device's parameter tree (or one setting of the
// devices list itself): its edit state (modified, marked for write, pending), its caption
// and value texts, the colours of its value cell, and the reports of its value changes to
// the devices list. The kinds (groups, choices, numbers, texts) build on it. GUI thread
// only; rows take no locks.
#pragma once

#include <cstdint>
#include <string>

#include "base/strings/rare_text.h"
#include "base/strings/string_ids.h"
#include "base/util/colors.h"
#include "devices/params/grid_sink.h"

namespace vz {

class tsymb_vodudoduz_devices_list;
class trobot_vodudoduz_parameters_basedev;
class tvodudoduz_parameters_group;

// Creation flags of a row.
enum parameter_row_flags : int32_t {
  prf_read_only = 1,
  prf_commit_without_write = 2,  // pending at once; never enables Write changes
  prf_no_caption_notify = 4,     // value changes are not reported to the list's log
  prf_excluded_from_write_test = 8,
  prf_value_before_data = 16,  // shows its value, not "No data", before the first one
};

// Value-cell colours (0x00BBGGRR).
constexpr color_t kRowGrey = 0xF0F0F0;         // read-only or overdue
constexpr color_t kRowOverdueText = 0x000080;  // dark red
constexpr color_t kRowEditable = 0xFFFFFF;
constexpr color_t kRowHovered = 0xA0FFE0;  // editable under the mouse
constexpr color_t kRowModified = 0x00E0E0;
constexpr color_t kRowQueued = 0x89A535;  // modified and queued, white text
constexpr color_t kRowQueuedText = 0xFFFFFF;
constexpr color_t kGroupHeader = 0x40C0C0;
constexpr color_t kRowText = 0x000000;  // black

// Commit countdowns in ticks of the presenter's 100 ms tick.
constexpr int32_t kCommitTicks = 10;
constexpr int32_t kCommitTicksChoiceText = 20;

// Set by every reported change: whether the row was modified (an operator change) or
// not (a device read); the list's journal tells the two apart by it.
inline bool last_change_modified = false;

// Rows that wait for their write are numbered in the order they were changed, so that the
// answer of a block write can tell the rows it carried from rows changed after the write
// took its data (an edit made while the write was on the line).
uint64_t row_changes_so_far();

// Held while a block write's answer is handled: the answer's clearing of its rows leaves a
// row changed after the write took its data (`taken`, a row_changes_so_far()) waiting.
class write_answer_scope {
 public:
  explicit write_answer_scope(uint64_t taken);
  ~write_answer_scope();
  write_answer_scope(const write_answer_scope&) = delete;
  write_answer_scope& operator=(const write_answer_scope&) = delete;
  // Whether the answer handled now was sent with the row's last change.
  static bool carried(const tvodudoduz_parameter& row);

 private:
  uint64_t saved_;
};

class tvodudoduz_parameter {
 public:
  tvodudoduz_parameter(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                       tmystrings_index caption_id, int32_t flags);
  virtual ~tvodudoduz_parameter() = default;
  tvodudoduz_parameter(const tvodudoduz_parameter&) = delete;
  tvodudoduz_parameter& operator=(const tvodudoduz_parameter&) = delete;

  // The kind's short name in dumps and traces ("int", "float", "enum", "group"...).
  virtual const char* kind_name() const = 0;

  // ---- Operations the kinds override ----
  virtual std::string caption();
  virtual void set_modified(bool changed);
  virtual std::string value_text() const = 0;
  virtual void revert() {}
  virtual bool needs_write() const;
  virtual void mark_for_write();
  virtual bool is_read_only() const { return read_only || not_applicable || reserved; }
  virtual void set_visible(bool value) { visible = value; }
  virtual void set_no_data() { no_data = true; }
  virtual void clear_no_data() { no_data = false; }
  virtual void collapse_all() {}
  virtual void update_caption_cell(bool drop_cache);
  virtual void update_row(bool drop_cache);
  virtual void place_control() {}
  virtual void clear_user_edit() { user_edit = false; }
  // Gives the row its grid row; answers the number of grid rows used.
  virtual int32_t layout(int32_t row, bool parent_expanded);
  virtual bool click(int32_t column, int32_t row, bool& relayout);
  virtual bool colours(int32_t row, color_t& background, color_t& font);
  virtual bool locate(int32_t row, int32_t& level, tvodudoduz_parameter*& found);
  virtual bool begin_edit(int32_t row, editor_setup& editor);
  virtual bool step(int32_t row, bool up);
  virtual void hide_control() {}
  virtual void spare_hook() {}
  virtual std::string hint() const { return " - click to modify"; }

  // ---- What the presenter hands back from an editor this row opened ----
  // The combo's selected position among the allowed entries.
  virtual void take_combo_choice(int32_t position) { (void)position; }
  // The text of a text or number editor; false when the row refused it (a number text
  // that does not parse, lies out of range or is no finite number), the row unchanged.
  virtual bool take_editor_text(const std::string& text) {
    (void)text;
    return false;
  }

  // ---- Shared operations ----
  trobot_vodudoduz_parameters_basedev* row_device() const;
  int32_t depth() const;
  void set_read_only(bool value) { read_only = value; }
  void set_caption_id(tmystrings_index id) {
    caption_id = id;
    caption_cached = false;
  }
  void set_journal_key(const std::string& key, int32_t category);
  bool pending_write() const { return modified && (commit_without_write || marked_for_write); }
  void set_modified_as(bool changed, bool as_user);
  void refresh_value_cell();
  void report_change(const std::string& old_text, const std::string& new_text);
  std::string grid_value_text() const;
  bool answer_overdue() const;
  // A row of a device whose tree the panel does not show: it takes no grid row and never
  // writes into the grid (except while a linked group lays the shown tree out).
  bool hidden_by_device() const;
  tparameter_grid_sink* sink() const;
  // The device list's countdown to the write of the changed rows, in 100 ms ticks.
  void start_commit_countdown(int32_t ticks);

  // ---- State ----
  // Pointers, texts and numbers first and the flags packed after them: a device tree has
  // some 700 rows and the program keeps 510 trees.
  trobot_vodudoduz_parameters_basedev* device;
  rare_text caption_cache;
  tmystrings_index caption_id;
  int32_t reference_count = 0;  // groups that own the row
  tsymb_vodudoduz_devices_list* devices_list;
  tvodudoduz_parameters_group* parent = nullptr;
  rare_text caption_override;
  rare_text hint_text;
  rare_text journal_key;
  int32_t grid_row = -1;
  int32_t journal_category = 0;
  color_t custom_colour = 0;  // 0: none
  // 0 once a device file the device vouched for (its checksum matched) set the value;
  // 0xFFFF while nothing confirmed it.
  uint16_t confirmation_mark = 0xFFFF;
  bool busy = false;  // set while the row pushes its value into a linked row
  bool caption_cached = false;
  bool modified = false;
  uint64_t change_number = 0;  // its place in row_changes_so_far() when it last became modified
  bool marked_for_write = false;
  bool commit_without_write = false;
  bool excluded_from_write_test = false;
  bool no_caption_notify = false;
  bool read_only = false;
  bool visible = true;
  bool value_known = true;
  bool mismatch = false;
  bool force_modified = false;
  bool user_edit = false;
  bool not_applicable = false;
  bool no_data = true;
  bool show_no_data = true;
  bool reserved = false;
  bool overdue_exempt = false;
  bool locked_by_device = false;
  bool profile_lock = false;  // the selected radio system profile locks the setting
  bool editable_painted = false;
  bool reporting = false;

 protected:
  bool group_row = false;  // groups never show their device's overdue state

  // Cancel: puts the device's value back as if the operator had entered it, then the
  // row is unmodified again.
  template <class F>
  void revert_with(F put_back) {
    if (!modified) return;
    user_edit = true;
    put_back();
    user_edit = false;
    set_modified(false);
  }
  // Passes a change mark on to a linked row; the busy mark stops the ring after one round.
  void pass_modified(tvodudoduz_parameter* linked, bool changed) {
    if (!linked) return;
    busy = true;
    linked->set_modified_as(changed, user_edit);
    busy = false;
  }

  // The base part of every kind's begin_edit: true at the row, after clearing the user
  // edit of every other row of the device's tree.
  bool begin_edit_here(int32_t row);
  // The custom colour replaces the background unless the value is unknown.
  void apply_custom_colour(color_t& background) const;
};

// "n/a" for settings that do not apply, "No data" before the first value.
constexpr const char* kTextNotApplicable = "n/a";
constexpr const char* kTextNoData = "No data";
constexpr const char* kTextReserved = "Reserved";

}  // namespace vz
