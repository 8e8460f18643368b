// Rows without a toolkit: a grid that records what the rows write into it, a devices list
// that shows one chosen device and records what rows report (the commit countdown among
// it), and a device whose answer can be made overdue.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/strings/string_table.h"
#include "devices/params/devices_list_base.h"
#include "devices/params/group_rows.h"

namespace testsupport {

// Keeps the latest state and not a log: cell texts are keyed by grid row and check boxes by row
// pointer, so a second write replaces the first. Relayouts are counted, which lets a test compare
// the count before and after a step.
class recording_grid : public vz::tparameter_grid_sink {
 public:
  void set_caption_cell(int32_t row, const std::string& text) override { captions[row] = text; }
  void set_value_cell(int32_t row, const std::string& text) override { values[row] = text; }
  void relayout() override { ++relayouts; }
  void set_write_buttons(bool enabled) override { write_buttons = enabled; }
  void set_commit_target(vz::tvodudoduz_parameter* row) override { commit_target = row; }
  void request_drop_down(bool open) override { drop_down = open; }
  void show_combo_selection(int32_t position) override { combo_selection = position; }
  void show_editor_number(double value) override { editor_number = value; }
  bool text_editor_visible() const override { return text_editor_open; }
  void show_check_box(vz::tvodudoduz_parameter& row, const vz::row_check_box& box) override {
    boxes[&row] = box;
  }

  std::map<int32_t, std::string> captions;
  std::map<int32_t, std::string> values;
  int relayouts = 0;
  bool write_buttons = false;
  // Not owned; null until set_commit_target is called.
  vz::tvodudoduz_parameter* commit_target = nullptr;
  bool drop_down = false;
  // Starts at -1, so a shown position 0 can be told from no call at all.
  int32_t combo_selection = -1;
  double editor_number = 0;
  // Set by the test: nothing in this grid opens an editor, and text_editor_visible() just returns
  // it.
  bool text_editor_open = false;
  std::map<vz::tvodudoduz_parameter*, vz::row_check_box> boxes;
};

// Both answers come from plain flags, so a test makes the device overdue or silent without moving
// a clock.
class fake_device : public vz::trobot_vodudoduz_parameters_basedev {
 public:
  fake_device(int32_t address, vz::tsymb_vodudoduz_devices_list* list)
      : trobot_vodudoduz_parameters_basedev(address, list) {}
  bool answer_overdue() const override { return overdue; }
  bool never_answered() const override { return silent; }
  bool overdue = false;
  bool silent = false;  // never answered
};

class fake_list : public vz::tsymb_vodudoduz_devices_list {
 public:
  explicit fake_list(vz::tparameter_grid_sink* grid) : tsymb_vodudoduz_devices_list(grid) {}

  void write_all(bool) override {}
  vz::trobot_vodudoduz_parameters_basedev* device0() const override { return zero; }
  // The null check matters while nothing is selected: a null d would otherwise equal the null
  // selection and count as selected.
  bool is_selected(const vz::trobot_vodudoduz_parameters_basedev* d) const override {
    return d && d == selected;
  }
  vz::trobot_vodudoduz_parameters_basedev* selected_device() const override { return selected; }
  void on_user_change(vz::trobot_vodudoduz_parameters_basedev*, vz::tvodudoduz_parameter&) override {
    ++user_changes;
  }
  void commit_tick() override {}
  void commit_changes() override { ++commits; }
  // Notes the ticks and then calls the base, so the base's own handling of the countdown still
  // runs.
  void start_commit_countdown(int32_t ticks) override {
    countdowns.push_back(ticks);
    tsymb_vodudoduz_devices_list::start_commit_countdown(ticks);
  }
  // Gives 0 when no countdown was started, the same as for one started with 0 ticks.
  int32_t last_countdown() const { return countdowns.empty() ? 0 : countdowns.back(); }
  void log_value_change(vz::trobot_vodudoduz_parameters_basedev*, const std::string& old_text,
                        const std::string& new_text, const std::string& caption) override {
    logged.push_back(caption + ": " + old_text + " -> " + new_text);
  }
  // The ending is read from the global last_change_modified at the time of the call. Category 2,
  // key "k", 1 to 3 by the operator gives "2 k: 1 -> 3 (operator)".
  void journal_value_change(vz::trobot_vodudoduz_parameters_basedev*, int32_t category,
                            const std::string& key, const std::string& old_text,
                            const std::string& new_text) override {
    journalled.push_back(std::to_string(category) + " " + key + ": " + old_text + " -> " + new_text +
                         (vz::last_change_modified ? " (operator)" : " (device)"));
  }
  bool log_player_active() const override { return player_active; }
  // Compares addresses, so exactly one row can be excluded, and none while excluded is null.
  bool excluded_from_group(const vz::tvodudoduz_parameter& row) const override { return &row == excluded; }

  vz::trobot_vodudoduz_parameters_basedev* zero = nullptr;
  vz::trobot_vodudoduz_parameters_basedev* selected = nullptr;
  int user_changes = 0;
  int commits = 0;
  std::vector<int32_t> countdowns;  // every start of the commit countdown
  std::vector<std::string> logged;
  std::vector<std::string> journalled;
  bool player_active = false;
  const vz::tvodudoduz_parameter* excluded = nullptr;
};

// Builds the table once per process; later calls find entries and leave it as it is.
inline void ensure_string_table() {
  if (vz::string_entry_count() == 0) vz::build_string_table();
}

// A list showing device 1, with an open root group that takes the rows under test.
class row_fixture : public ::testing::Test {
 protected:
  // The members are already built when this body runs. The string table is filled before the root
  // group is made.
  row_fixture() {
    ensure_string_table();
    list.zero = &device0;
    list.selected = &device;
    device.root = std::make_unique<vz::tvodudoduz_parameters_group>(&list, &device, vz::s_nil);
    device.root->expanded = true;
  }

  // Adds a row to the shown device's root and gives the tree its grid rows.
  template <class T, class... Args>
  T* add(Args&&... args) {
    // The layout follows each addition because tests use row->grid_row at once, for begin_edit and
    // to look up grid.values.
    T* row = device.root->add_child(new T(&list, &device, std::forward<Args>(args)...));
    device.layout_tree();
    return row;
  }

  // The operator's edit of a row: open its editor, let f change it, close the editor.
  template <class F>
  void operator_edit(vz::tvodudoduz_parameter& row, F f) {
    vz::editor_setup editor;
    row.begin_edit(row.grid_row, editor);
    // Set before f runs, so a change made inside f counts as the operator's. It is cleared through
    // the root afterwards, so later sets are not taken for edits.
    row.user_edit = true;
    f();
    device.root->clear_user_edit();
  }

  // The order of these four is needed: the list takes the grid's address and the devices take the
  // list's. Destruction runs backwards, so the devices and their root go before the list and grid
  // they point at.
  recording_grid grid;
  fake_list list{&grid};
  fake_device device0{0, &list};
  fake_device device{1, &list};
};

}  // namespace testsupport
