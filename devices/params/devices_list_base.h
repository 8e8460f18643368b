// What a parameter row knows of the list of devices and of its own device, so that rows
// and the panel's presenter need nothing else of the device model: the list says which
// device the panel shows and takes the rows' change reports; the device base holds the
// address, the list and the root of the parameter tree. The device list and the device
// record derive from these two and give the abstract operations their bodies.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/util/colors.h"
#include "devices/params/grid_sink.h"

namespace vz {

class tvodudoduz_parameter;
class tvodudoduz_parameters_group;
class trobot_vodudoduz_parameters_basedev;

class tsymb_vodudoduz_devices_list {
 public:
  explicit tsymb_vodudoduz_devices_list(tparameter_grid_sink* presenter = nullptr) : presenter(presenter) {}
  virtual ~tsymb_vodudoduz_devices_list() = default;
  tsymb_vodudoduz_devices_list(const tsymb_vodudoduz_devices_list&) = delete;
  tsymb_vodudoduz_devices_list& operator=(const tsymb_vodudoduz_devices_list&) = delete;

  // Makes the presenter show this list's trees.
  void attach_to_presenter(tparameter_grid_sink* p) { presenter = p; }

  // The Write all button: every block of the selected device, or of all devices of its
  // kind when to_all.
  virtual void write_all(bool to_all) = 0;
  // Refreshes every row of the shown tree (the selected device's, else device 0's).
  virtual void refresh_grid(bool drop_cache);
  // Lays the shown tree out; answers the grid's row count.
  virtual int32_t rows_used();
  virtual trobot_vodudoduz_parameters_basedev* device0() const = 0;
  // The device whose tree the panel shows; rows of other devices take no grid row.
  virtual bool is_selected(const trobot_vodudoduz_parameters_basedev* device) const = 0;
  virtual trobot_vodudoduz_parameters_basedev* selected_device() const = 0;
  virtual trobot_vodudoduz_parameters_basedev* shown_device() const { return selected_device(); }
  // The operator changed a row's value.
  virtual void on_user_change(trobot_vodudoduz_parameters_basedev* device, tvodudoduz_parameter& row) = 0;
  // Each 100 ms tick of a running commit countdown, and its end: write the changed blocks.
  virtual void commit_tick() = 0;
  virtual void commit_changes() = 0;

  // ---- When pending edits go out ----
  // The list decides, whether or not a panel shows its rows: an edit (re)starts the
  // countdown, the device model's 100 ms beat runs it down, and its end writes the changed
  // blocks.
  // (Re)starts the countdown to the write of the changed rows, in 100 ms ticks.
  virtual void start_commit_countdown(int32_t ticks) { commit_countdown_ = ticks; }
  // The pending write waits at least this many ticks (a longer wait is kept).
  void hold_commit_countdown(int32_t ticks) {
    if (commit_countdown_ < ticks) start_commit_countdown(ticks);
  }
  // A pending write is dropped without writing.
  void clear_commit_countdown() { commit_countdown_ = 0; }
  int32_t commit_countdown() const { return commit_countdown_; }
  // One 100 ms beat: a running countdown counts down, and writes at its end.
  void commit_beat();
  virtual void log_value_change(trobot_vodudoduz_parameters_basedev* device, const std::string& old_text,
                                const std::string& new_text, const std::string& caption) {
    (void)device, (void)old_text, (void)new_text, (void)caption;
  }
  virtual void journal_value_change(trobot_vodudoduz_parameters_basedev* device, int32_t category,
                                    const std::string& key, const std::string& old_text,
                                    const std::string& new_text) {
    (void)device, (void)category, (void)key, (void)old_text, (void)new_text;
  }
  // While a log is played back, modified rows keep the plain window colour.
  virtual bool log_player_active() const { return false; }
  // A row that a linked group must not show.
  virtual bool excluded_from_group(const tvodudoduz_parameter& row) const {
    (void)row;
    return false;
  }
  virtual void after_refresh(trobot_vodudoduz_parameters_basedev* device) { (void)device; }
  virtual bool parameter_hint(trobot_vodudoduz_parameters_basedev* device, tvodudoduz_parameter& row,
                              std::string& text) {
    (void)device, (void)row, (void)text;
    return false;
  }
  virtual void prepare_relayout() {}

  tparameter_grid_sink* presenter;
  tvodudoduz_parameter* hovered_row = nullptr;  // the row under the mouse in the value column
  bool laying_out_linked = false;               // a group lays out or updates a linked group's children

 protected:
  // The device whose tree the panel shows: the selected one, else device 0.
  trobot_vodudoduz_parameters_basedev* tree_device() const;

 private:
  int32_t commit_countdown_ = 0;
};

// An application-level switch of a device: its value and whether it changed since the
// last write.
struct tflag_pair {
  uint8_t value = 1;
  uint8_t changed = 0;
};

class trobot_vodudoduz_parameters_basedev {
 public:
  trobot_vodudoduz_parameters_basedev(int32_t address, tsymb_vodudoduz_devices_list* list);
  virtual ~trobot_vodudoduz_parameters_basedev();
  trobot_vodudoduz_parameters_basedev(const trobot_vodudoduz_parameters_basedev&) = delete;
  trobot_vodudoduz_parameters_basedev& operator=(const trobot_vodudoduz_parameters_basedev&) = delete;

  // The record's block code gives these their bodies.
  virtual void read_all_blocks(bool flag) { (void)flag; }
  virtual void write_changed_blocks() {}
  // The device's answer is overdue: its rows show empty, grey values.
  virtual bool answer_overdue() const { return false; }
  // The device never answered: the panel shows "No data" in every value cell but groups'.
  virtual bool never_answered() const { return false; }
  virtual void force_reset(bool all) { (void)all; }
  virtual bool sleep_wake(int32_t mode, bool all) {
    (void)mode, (void)all;
    return false;
  }
  virtual void time_sync_confirmed(bool all) { (void)all; }
  // Enables the Write changes and Cancel buttons exactly when a row needs writing.
  virtual void notify_write_state();

  // ---- The presenter's calls on the shown device, each passed to the root ----
  bool begin_edit(int32_t row, editor_setup& editor);
  bool step(int32_t row, bool up);
  int32_t layout_tree();
  bool click(int32_t column, int32_t row, bool& relayout);
  bool locate(int32_t row, int32_t& level, tvodudoduz_parameter*& found);
  bool colours(int32_t row, color_t& background, color_t& font);
  void place_controls();

  void set_flag_pair(tflag_pair& pair, bool value);
  void toggle_flag_pair(tflag_pair& pair);

  int32_t address;  // index in the list; the radio address for radio records
  // While either is set the record's identification clock keeps restarting.
  std::array<bool, 2> identification_hold{};
  tsymb_vodudoduz_devices_list* devices_list;
  std::unique_ptr<tvodudoduz_parameters_group> root;  // the parameter tree
};

// No row of the device's tree stays in user edit.
void clear_tree_user_edit(trobot_vodudoduz_parameters_basedev* device);

}  // namespace vz
