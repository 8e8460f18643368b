// Group rows make the parameter tree: a header row ("(+) expand" / "(-) collapse") that
// opens and closes over its children, passing most operations through to them, so that
// the presenter drives a whole tree by calling its root. A group owns the children added
// to it (a child added to several groups goes with the last of them); rows that another
// object owns, such as the devices list's shared rows, are only placed in a group, and
// each placement acts as their parent while its tree is walked. A group may show a linked
// group's children in place of its own; the check-box variant locks itself shut while
// its box is unchecked.
#pragma once

#include <cstdint>
#include <vector>

#include "devices/params/parameter_row.h"

namespace vz {

class tvodudoduz_parameters_group;

// Told when the operator opens a group.
class tgroup_expand_listener {
 public:
  virtual ~tgroup_expand_listener() = default;
  virtual void group_expanded(tvodudoduz_parameters_group& group) = 0;
};

class tvodudoduz_parameters_group : public tvodudoduz_parameter {
 public:
  tvodudoduz_parameters_group(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                              tmystrings_index caption_id);
  ~tvodudoduz_parameters_group() override;

  const char* kind_name() const override { return "group"; }

  struct child_slot {
    tvodudoduz_parameter* row;
    bool placed;  // owned elsewhere; the group never frees it
  };

  // Takes a share of the row's ownership and makes the group its parent; returns row.
  template <class T>
  T* add_child(T* row) {
    add_owned(row, false);
    return row;
  }
  template <class T>
  T* insert_first_child(T* row) {
    add_owned(row, true);
    return row;
  }
  // Shows a row that another object owns (it outlives the group).
  void place_child(tvodudoduz_parameter& row) { children.push_back({&row, true}); }

  void set_linked_group(tvodudoduz_parameters_group* group) { linked_group = group; }
  void set_locked(bool value);
  bool fully_expanded() const;
  // The row at grid row r (the group itself for its header), or nullptr.
  tvodudoduz_parameter* find_row(int32_t r);

  std::string value_text() const override;
  void revert() override;
  bool needs_write() const override;
  void mark_for_write() override;
  void set_no_data() override;
  void clear_no_data() override;
  void collapse_all() override;
  void update_row(bool drop_cache) override;
  void place_control() override;
  void clear_user_edit() override;
  int32_t layout(int32_t row, bool parent_expanded) override;
  bool click(int32_t column, int32_t row, bool& relayout) override;
  bool colours(int32_t row, color_t& background, color_t& font) override;
  bool locate(int32_t row, int32_t& level, tvodudoduz_parameter*& found) override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
  bool step(int32_t row, bool up) override;
  void hide_control() override;
  void spare_hook() override;

  std::vector<child_slot> children;  // in the order they were added
  bool expanded = false;
  bool locked = false;
  tvodudoduz_parameters_group* linked_group = nullptr;
  tgroup_expand_listener* on_expand = nullptr;

 protected:
  // Calls f(row) for each child shown (the linked group's when set), skipping those the
  // list excludes from a linked group when asked; a placed child has this placement as
  // its parent during the call. f returns true to stop.
  template <class F>
  bool each_child(F f, bool skip_excluded = false);
  template <class F>
  bool each_child(F f) const;
  // The group's own children, whatever it is linked to.
  template <class F>
  void each_own_child(F f);

 private:
  void add_owned(tvodudoduz_parameter* row, bool first);
};

class tvodudoduz_parameters_group_with_checkbox : public tvodudoduz_parameters_group {
 public:
  tvodudoduz_parameters_group_with_checkbox(tsymb_vodudoduz_devices_list* list,
                                            trobot_vodudoduz_parameters_basedev* device,
                                            tmystrings_index caption_id);

  const char* kind_name() const override { return "group_cb"; }

  bool checked() const { return check_box.checked; }
  // The box's change event: an unchecked box locks the group shut.
  void set_checked(bool value);
  // The operator clicked the box (it toggles, then the click is counted).
  void operator_click_check_box();

  std::string value_text() const override;
  void set_visible(bool value) override;
  void update_caption_cell(bool drop_cache) override;
  void place_control() override;
  void hide_control() override;

  row_check_box check_box;
  bool checkbox_clicked = false;

 private:
  void on_check_changed();
  void show_box();
};

}  // namespace vz
