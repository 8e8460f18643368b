/*
 * Joins a device's parameter tree to the list that decides which tree is shown and when edits are
 * written. The panel's calls on a device go straight to its root group, and a device without a
 * tree answers false or zero. Changing a flag marks it and restarts the list's countdown, which
 * commit_beat runs down until the changed blocks are written.
 */
#include "devices/params/devices_list_base.h"

#include "devices/params/group_rows.h"

namespace vz {

trobot_vodudoduz_parameters_basedev* tsymb_vodudoduz_devices_list::tree_device() const {
  trobot_vodudoduz_parameters_basedev* d = selected_device();
  return d ? d : device0();
}

// The hook after_refresh runs even when neither a selected device nor device 0 exists, so an
// override must accept null.
void tsymb_vodudoduz_devices_list::refresh_grid(bool drop_cache) {
  if (presenter) presenter->update_copy_button();
  trobot_vodudoduz_parameters_basedev* d = tree_device();
  if (d && d->root) d->root->update_row(drop_cache);
  after_refresh(d);
}

void tsymb_vodudoduz_devices_list::commit_beat() {
  if (commit_countdown_ <= 0) return;
  // A countdown of 3 gives two commit_tick calls, at 2 and 1, and then one commit_changes at 0.
  // The counter is already 0 when commit_changes runs, so a countdown started from inside it is
  // kept.
  if (--commit_countdown_ > 0) {
    commit_tick();
  } else {
    commit_changes();
  }
}

int32_t tsymb_vodudoduz_devices_list::rows_used() {
  trobot_vodudoduz_parameters_basedev* d = tree_device();
  return d ? d->layout_tree() : 0;
}

trobot_vodudoduz_parameters_basedev::trobot_vodudoduz_parameters_basedev(int32_t address,
                                                                         tsymb_vodudoduz_devices_list* list)
    : address(address), devices_list(list) {}

// Defined here because destroying root needs the complete group type, which the header only
// declares.
trobot_vodudoduz_parameters_basedev::~trobot_vodudoduz_parameters_basedev() = default;

void trobot_vodudoduz_parameters_basedev::notify_write_state() {
  if (devices_list && devices_list->presenter && root)
    devices_list->presenter->set_write_buttons(root->needs_write());
}

bool trobot_vodudoduz_parameters_basedev::begin_edit(int32_t row, editor_setup& editor) {
  return root && root->begin_edit(row, editor);
}

bool trobot_vodudoduz_parameters_basedev::step(int32_t row, bool up) { return root && root->step(row, up); }

int32_t trobot_vodudoduz_parameters_basedev::layout_tree() { return root ? root->layout(-1, true) : 0; }

bool trobot_vodudoduz_parameters_basedev::click(int32_t column, int32_t row, bool& relayout) {
  // Cleared first so that the caller reads a defined answer even when there is no tree.
  relayout = false;
  return root && root->click(column, row, relayout);
}

bool trobot_vodudoduz_parameters_basedev::locate(int32_t row, int32_t& level, tvodudoduz_parameter*& found) {
  return root && root->locate(row, level, found);
}

bool trobot_vodudoduz_parameters_basedev::colours(int32_t row, color_t& background, color_t& font) {
  return root && root->colours(row, background, font);
}

void trobot_vodudoduz_parameters_basedev::place_controls() {
  if (root) root->place_control();
}

void trobot_vodudoduz_parameters_basedev::set_flag_pair(tflag_pair& pair, bool value) {
  pair.value = value;
  // The mark is set even when the value stays the same, so setting a switch again still asks for a
  // write. Without a list the mark remains but no countdown starts.
  pair.changed = 1;
  if (devices_list) devices_list->start_commit_countdown(kCommitTicks);
}

void trobot_vodudoduz_parameters_basedev::toggle_flag_pair(tflag_pair& pair) {
  set_flag_pair(pair, !pair.value);
}

void clear_tree_user_edit(trobot_vodudoduz_parameters_basedev* device) {
  if (device && device->root) device->root->clear_user_edit();
}

}  // namespace vz
