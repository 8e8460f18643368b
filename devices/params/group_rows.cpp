/*
 * Runs a group row's operations as walks over its children: most methods hand each_child a small
 * function that calls the same method on the child, so one call on the root reaches the tree. The
 * walk goes to the linked group's children when a link is set. Layout hands out the grid rows, and
 * click, colours, locate, begin_edit and step then take a grid row and search for the row that
 * holds it, so they depend on the last layout. The check-box variant keeps the lock in step with
 * its box and tells the grid where to draw that box.
 */
#include "devices/params/group_rows.h"

#include "base/strings/string_table.h"
#include "devices/params/devices_list_base.h"

namespace vz {

tvodudoduz_parameters_group::tvodudoduz_parameters_group(tsymb_vodudoduz_devices_list* list,
                                                         trobot_vodudoduz_parameters_basedev* device,
                                                         tmystrings_index caption_id)
    : tvodudoduz_parameter(list, device, caption_id, prf_read_only | prf_no_caption_notify) {
  group_row = true;
}

// A child shared with other groups goes with the last of them; rows only placed here
// belong to someone else.
tvodudoduz_parameters_group::~tvodudoduz_parameters_group() {
  // A row found with a count of 2 drops to 1 and lives on; the group that finds it at 1 deletes
  // it.
  for (auto& slot : children) {
    if (slot.placed) continue;
    tvodudoduz_parameter* row = slot.row;
    // A shared row may by now name another group as its parent, and that link has to stay.
    if (row->parent == this) row->parent = nullptr;
    if (row->reference_count < 2) {
      delete row;
    } else {
      --row->reference_count;
    }
  }
  children.clear();
}

// Adds one reference per slot, which the destructor gives back. A null row is ignored, so
// add_child(nullptr) returns null and leaves the list as it was.
void tvodudoduz_parameters_group::add_owned(tvodudoduz_parameter* row, bool first) {
  if (!row) return;
  // The latest group to add a shared row becomes its parent; the earlier groups still list it.
  row->parent = this;
  ++row->reference_count;
  if (first) {
    children.insert(children.begin(), {row, false});
  } else {
    children.push_back({row, false});
  }
}

// Returns true as soon as f does, which the searches use to stop at the row they want. The loop
// runs over the live vector, so f must not add or remove children of the group being walked.
template <class F>
bool tvodudoduz_parameters_group::each_child(F f, bool skip_excluded) {
  tvodudoduz_parameters_group* holder = linked_group ? linked_group : this;
  for (const child_slot& slot : holder->children) {
    tvodudoduz_parameter& row = *slot.row;
    if (skip_excluded && linked_group && devices_list && devices_list->excluded_from_group(row)) {
      row.layout(-1, false);  // no grid row left over from an earlier layout
      continue;
    }
    if (!slot.placed) {
      if (f(row)) return true;
      continue;
    }
    // A shared row's parent is the placement its tree is walked through.
    tvodudoduz_parameters_group* saved = row.parent;
    // The parent is the holder of the slot, so under a link it is the linked group and not this
    // one. The result of f is kept in stop so that the old parent is back in place before the walk
    // can return.
    row.parent = holder;
    const bool stop = f(row);
    row.parent = saved;
    if (stop) return true;
  }
  return false;
}

// The read-only walk leaves the parent of a placed row as it stands and visits excluded rows too,
// so f must not rely on either.
template <class F>
bool tvodudoduz_parameters_group::each_child(F f) const {
  const tvodudoduz_parameters_group* holder = linked_group ? linked_group : this;
  for (const child_slot& slot : holder->children) {
    if (f(static_cast<const tvodudoduz_parameter&>(*slot.row))) return true;
  }
  return false;
}

// Lifts the link for the length of the walk, which makes each_child fall back to the group's own
// list. While f runs, this group looks unlinked to whatever f calls.
template <class F>
void tvodudoduz_parameters_group::each_own_child(F f) {
  tvodudoduz_parameters_group* saved_link = linked_group;
  linked_group = nullptr;
  each_child([&](tvodudoduz_parameter& row) {
    f(row);
    return false;
  });
  linked_group = saved_link;
}

namespace {

// Sets the list's laying_out_linked flag for the walk of a linked group's children.
class linked_walk {
 public:
  // Without a link list_ stays null and both ends do nothing. The old flag is saved rather than
  // cleared at the end, because a linked group nested in another linked group must leave the flag
  // raised for the rest of the outer walk.
  linked_walk(tsymb_vodudoduz_devices_list* list, bool linked) : list_(linked ? list : nullptr) {
    if (list_) {
      saved_ = list_->laying_out_linked;
      list_->laying_out_linked = true;
    }
  }
  ~linked_walk() {
    if (list_) list_->laying_out_linked = saved_;
  }
  linked_walk(const linked_walk&) = delete;
  linked_walk& operator=(const linked_walk&) = delete;

 private:
  tsymb_vodudoduz_devices_list* list_;
  bool saved_ = false;
};

}  // namespace

// Locking also closes the group. Unlocking does not open it again; that takes a click on the
// header.
void tvodudoduz_parameters_group::set_locked(bool value) {
  locked = value;
  if (value) expanded = false;
}

// Climbs to the root, so one closed group anywhere above makes the answer false.
bool tvodudoduz_parameters_group::fully_expanded() const {
  return expanded && (!parent || parent->fully_expanded());
}

// Expects r to be 0 or more: hidden groups and the root hold -1, so asking for -1 would return one
// of them.
tvodudoduz_parameter* tvodudoduz_parameters_group::find_row(int32_t r) {
  if (grid_row == r) return this;
  tvodudoduz_parameter* found = nullptr;
  each_child([&](tvodudoduz_parameter& row) {
    if (auto* group = dynamic_cast<tvodudoduz_parameters_group*>(&row)) {
      found = group->find_row(r);
    } else if (row.grid_row == r) {
      found = &row;
    }
    return found != nullptr;
  });
  return found;
}

std::string tvodudoduz_parameters_group::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  return ml_string(expanded ? s_sdbf_collapse_minus : s_sdbf_expand_plus);
}

void tvodudoduz_parameters_group::revert() {
  each_child([](tvodudoduz_parameter& row) {
    row.revert();
    return false;
  });
}

// Stops at the first child with something to write.
bool tvodudoduz_parameters_group::needs_write() const {
  return each_child([](const tvodudoduz_parameter& row) { return row.needs_write(); });
}

void tvodudoduz_parameters_group::mark_for_write() {
  each_child([](tvodudoduz_parameter& row) {
    row.mark_for_write();
    return false;
  });
}

// Rows shown through a link belong to the linked group's tree, so their no-data state is left to
// that tree.
void tvodudoduz_parameters_group::set_no_data() {
  if (linked_group) return;
  each_own_child([](tvodudoduz_parameter& row) { row.set_no_data(); });
}

void tvodudoduz_parameters_group::clear_no_data() {
  if (linked_group) return;
  each_own_child([](tvodudoduz_parameter& row) { row.clear_no_data(); });
}

// A group without a parent stays open: the root's header has no grid row to click, so once closed
// it could not be opened again from the grid. The walk takes the group's own children, so a linked
// group is not closed from here.
void tvodudoduz_parameters_group::collapse_all() {
  if (parent) expanded = false;
  each_own_child([](tvodudoduz_parameter& row) { row.collapse_all(); });
}

// Updates the header first, then the children with the linked flag raised. Rows excluded from a
// linked group are not updated but lose their grid row in each_child.
void tvodudoduz_parameters_group::update_row(bool drop_cache) {
  tvodudoduz_parameter::update_row(drop_cache);
  linked_walk walk(devices_list, linked_group != nullptr);
  each_child(
      [drop_cache](tvodudoduz_parameter& row) {
        row.update_row(drop_cache);
        return false;
      },
      true);
}

void tvodudoduz_parameters_group::place_control() {
  each_child([](tvodudoduz_parameter& row) {
    row.place_control();
    return false;
  });
}

void tvodudoduz_parameters_group::clear_user_edit() {
  user_edit = false;
  each_child([](tvodudoduz_parameter& row) {
    row.clear_user_edit();
    return false;
  });
}

// The root is laid out with row -1: its header takes no grid row and its first child
// lands on grid row 0.
int32_t tvodudoduz_parameters_group::layout(int32_t row, bool parent_expanded) {
  // A header whose device is not selected takes no grid row, and returning 0 lets the next row
  // move up into its place. The root passes because its row is -1, and rows under a link pass
  // through the flag, since their device need not be the selected one.
  if (row >= 0 && device && devices_list && !devices_list->is_selected(device) &&
      !devices_list->laying_out_linked) {
    grid_row = -1;
    return 0;
  }
  linked_walk walk(devices_list, linked_group != nullptr);
  // A hidden group still visits its children to give them -1; otherwise they would keep old grid
  // rows and answer clicks meant for the rows now shown there.
  if (!parent_expanded || !visible) {
    grid_row = -1;
    each_child([](tvodudoduz_parameter& child) {
      child.layout(-1, false);
      return false;
    });
    return 0;
  }
  grid_row = row;
  // Counts the grid rows used, header included. With three children of one row each, a group at
  // row 5 puts them on 6, 7 and 8 and returns 4. The root starts at -1, so they land on 0, 1 and
  // 2, and taking the header off again makes the result 3.
  int32_t n = 1;
  const bool open = expanded;
  each_child(
      [&](tvodudoduz_parameter& child) {
        n += child.layout(row + n, open);
        return false;
      },
      true);
  if (row < 0) --n;
  return n;
}

// Returns true when a row claimed the click. Negative rows are turned away first because hidden
// rows hold -1 and would match. The group does not lay the grid out itself; it sets relayout for
// the caller.
bool tvodudoduz_parameters_group::click(int32_t column, int32_t row, bool& relayout) {
  if (row < 0) return false;
  if (row != grid_row) {
    return each_child([&](tvodudoduz_parameter& child) { return child.click(column, row, relayout); });
  }
  if (not_applicable) return false;
  // A locked header claims the click without acting on it, while one that is not applicable lets
  // it go unclaimed.
  if (locked) return true;
  expanded = !expanded;
  relayout = true;
  // Editors and check boxes lie over the cells, so those below have to be hidden when the group
  // closes. The listener is told after expanded is set and finds the group already open.
  if (!expanded) {
    each_child([](tvodudoduz_parameter& child) {
      child.hide_control();
      return false;
    });
  } else if (on_expand) {
    on_expand->group_expanded(*this);
  }
  return true;
}

bool tvodudoduz_parameters_group::colours(int32_t row, color_t& background, color_t& font) {
  // Written before the search, so font changes even when no row claims the grid row; callers must
  // go by the result.
  font = kRowText;
  if (row == grid_row) {
    background = locked || not_applicable ? kSysColourBtnFace : kGroupHeader;
    return true;
  }
  return each_child([&](tvodudoduz_parameter& child) { return child.colours(row, background, font); });
}

bool tvodudoduz_parameters_group::locate(int32_t row, int32_t& level, tvodudoduz_parameter*& found) {
  if (row == grid_row) {
    level = depth();
    found = this;
    return true;
  }
  return each_child([&](tvodudoduz_parameter& child) { return child.locate(row, level, found); });
}

// The header is asked first, then the children until one answers true.
bool tvodudoduz_parameters_group::begin_edit(int32_t row, editor_setup& editor) {
  if (tvodudoduz_parameter::begin_edit(row, editor)) return true;
  return each_child([&](tvodudoduz_parameter& child) { return child.begin_edit(row, editor); });
}

// The header swallows the step. The number rows answer false even after they have stepped, so
// false does not mean that nothing moved.
bool tvodudoduz_parameters_group::step(int32_t row, bool up) {
  if (row == grid_row) return true;
  return each_child([&](tvodudoduz_parameter& child) { return child.step(row, up); });
}

void tvodudoduz_parameters_group::hide_control() {
  each_child([](tvodudoduz_parameter& child) {
    child.hide_control();
    return false;
  });
}

void tvodudoduz_parameters_group::spare_hook() {
  each_child([](tvodudoduz_parameter& child) {
    child.spare_hook();
    return false;
  });
}

// ---- the group with a check box ----

tvodudoduz_parameters_group_with_checkbox::tvodudoduz_parameters_group_with_checkbox(
    tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
    tmystrings_index caption_id)
    : tvodudoduz_parameters_group(list, device, caption_id) {}

void tvodudoduz_parameters_group_with_checkbox::show_box() {
  if (tparameter_grid_sink* s = sink()) s->show_check_box(*this, check_box);
}

// Setting the same state again raises no change event. checkbox_clicked is left alone, which keeps
// changes made by the program apart from the operator's clicks.
void tvodudoduz_parameters_group_with_checkbox::set_checked(bool value) {
  if (check_box.checked == value) return;
  check_box.checked = value;
  on_check_changed();
}

void tvodudoduz_parameters_group_with_checkbox::operator_click_check_box() {
  set_checked(!check_box.checked);
  checkbox_clicked = true;
  start_commit_countdown(kCommitTicksChoiceText);
}

void tvodudoduz_parameters_group_with_checkbox::on_check_changed() {
  // Read before set_locked, which clears expanded. The grid needs a new layout when the lock shut
  // an open group; checking the box leaves the group closed, so the number of rows stays the same.
  const bool was_open = expanded;
  set_locked(!check_box.checked);
  update_row(false);
  if (was_open && !expanded && sink()) sink()->relayout();
}

std::string tvodudoduz_parameters_group_with_checkbox::value_text() const {
  return check_box.checked ? tvodudoduz_parameters_group::value_text() : ml_string(s_sdbf_locked_group);
}

// A group without a parent counts as closed: its box stays hidden.
void tvodudoduz_parameters_group_with_checkbox::set_visible(bool value) {
  tvodudoduz_parameters_group::set_visible(value);
  trobot_vodudoduz_parameters_basedev* d = row_device();
  if (!devices_list || !d) return;
  // The box is drawn over the grid and does not vanish with its row, so an ancestor that is closed
  // has to hide it here.
  check_box.visible = value && parent && parent->fully_expanded() && devices_list->is_selected(d);
  show_box();
}

void tvodudoduz_parameters_group_with_checkbox::update_caption_cell(bool drop_cache) {
  if (hidden_by_device()) return;
  if (drop_cache) caption_cached = false;
  if (!devices_list || grid_row < 0) return;
  // The caption is shown as the box's own text, so the cell beneath is blanked to keep it from
  // appearing twice.
  if (tparameter_grid_sink* s = sink()) s->set_caption_cell(grid_row, {});
  check_box.visible = visible && devices_list->is_selected(row_device());
  check_box.text = caption();
  check_box.top_row = grid_row;
  show_box();
}

// Moves the box to the row's current place; its text and visibility stay as they were.
void tvodudoduz_parameters_group_with_checkbox::place_control() {
  tvodudoduz_parameters_group::place_control();
  if (grid_row < 0) return;
  check_box.top_row = grid_row;
  show_box();
}

// Runs when a group above closes. When this group itself closes, click calls it for the children
// alone, so the header keeps its box.
void tvodudoduz_parameters_group_with_checkbox::hide_control() {
  tvodudoduz_parameters_group::hide_control();
  check_box.visible = false;
  show_box();
}

}  // namespace vz
