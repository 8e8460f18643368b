/*
 * Carries the base behaviour of a parameter row: tracking its edit state, composing its caption,
 * placing it in the grid and painting its value cell. A change enters through set_modified, which
 * numbers it, restarts the commit countdown and refreshes the value cell; mark_for_write then
 * moves the row from modified to queued. Layout has to assign grid_row before anything reaches the
 * presenter, because the cell updates do nothing while it is -1. The change counter and the limit
 * of the answer being handled are shared by all rows, without locks.
 */
#include "devices/params/parameter_row.h"

#include "base/strings/short_text.h"
#include "base/strings/string_table.h"
#include "devices/params/devices_list_base.h"
#include "devices/params/group_rows.h"

namespace vz {

namespace {
// Counts up before use, so the first change gets 1 and a row that was never modified keeps 0,
// which counts as carried under any limit.
uint64_t row_changes = 0;
// No answer under way: every row counts as carried.
uint64_t answer_took = UINT64_MAX;
}  // namespace

uint64_t row_changes_so_far() { return row_changes; }

// The previous limit is kept and put back by the destructor, so scopes may nest but must end in
// reverse order.
write_answer_scope::write_answer_scope(uint64_t taken) : saved_(answer_took) { answer_took = taken; }
write_answer_scope::~write_answer_scope() { answer_took = saved_; }
// With a limit of 7, a row last changed as number 7 was carried, while one changed again as number
// 8 was not and stays waiting.
bool write_answer_scope::carried(const tvodudoduz_parameter& row) { return row.change_number <= answer_took; }

tvodudoduz_parameter::tvodudoduz_parameter(tsymb_vodudoduz_devices_list* list,
                                           trobot_vodudoduz_parameters_basedev* device,
                                           tmystrings_index caption_id, int32_t flags)
    : device(device), caption_id(caption_id), devices_list(list) {
  read_only = flags & prf_read_only;
  commit_without_write = flags & prf_commit_without_write;
  no_caption_notify = flags & prf_no_caption_notify;
  excluded_from_write_test = flags & prf_excluded_from_write_test;
  // The flag is stored inverted: without it the row shows "No data" until a value arrives.
  show_no_data = !(flags & prf_value_before_data);
  visible = true;
}

tparameter_grid_sink* tvodudoduz_parameter::sink() const {
  return devices_list ? devices_list->presenter : nullptr;
}

void tvodudoduz_parameter::start_commit_countdown(int32_t ticks) {
  if (devices_list) devices_list->start_commit_countdown(ticks);
}

trobot_vodudoduz_parameters_basedev* tvodudoduz_parameter::row_device() const {
  if (device) return device;
  return devices_list ? devices_list->device0() : nullptr;
}

int32_t tvodudoduz_parameter::depth() const { return parent ? parent->depth() + 1 : 0; }

void tvodudoduz_parameter::set_journal_key(const std::string& key, int32_t category) {
  journal_key = cut_text(key);
  journal_category = category;
}

// While a change is being reported the caption is composed afresh and not kept, so that
// the report names the row as it stands at that moment.
std::string tvodudoduz_parameter::caption() {
  // An override wins even over the reserved text, and neither of the two is indented or cached.
  if (!caption_override.empty()) return caption_override;
  if (reserved) return kTextReserved;
  if (!caption_cached || reporting) {
    // Stays false during a report, so the first call after the report composes the caption once
    // more.
    caption_cached = !reporting;
    std::string text;
    // Depths 0 and 1 get no indent; at depth 3 the loop runs twice and gives four spaces.
    for (int32_t d = depth(); d > 1; --d) text += "  ";
    caption_cache = text + ml_string(caption_id);
  }
  return caption_cache;
}

// A value from the device (no user edit, no forced change) never leaves the row
// modified; a row being edited keeps its mark when told it did not change.
void tvodudoduz_parameter::set_modified(bool changed) {
  // The list hears of the user's change before the marks below are updated, so it still sees the
  // row's earlier state.
  if (changed && user_edit && devices_list) devices_list->on_user_change(device, *this);
  if (changed) {
    // A new change withdraws an earlier queue mark, so needs_write can hold again and the newer
    // value gets its own write.
    marked_for_write = false;
    modified = user_edit || force_modified;
    if (modified) {
      change_number = ++row_changes;
      start_commit_countdown(kCommitTicks);
    }
  } else if (!user_edit) {
    modified = false;
  }
  refresh_value_cell();
}

// Lends the row another edit origin for one call and then restores its own, so a linked row can be
// marked as the user's change without staying in user edit.
void tvodudoduz_parameter::set_modified_as(bool changed, bool as_user) {
  const bool saved = user_edit;
  user_edit = as_user;
  set_modified(changed);
  user_edit = saved;
}

bool tvodudoduz_parameter::needs_write() const {
  return modified && !marked_for_write && !commit_without_write && !excluded_from_write_test;
}

void tvodudoduz_parameter::mark_for_write() {
  marked_for_write = true;
  start_commit_countdown(kCommitTicks);
}

// A row without a device, such as a setting of the list itself, is never hidden here.
bool tvodudoduz_parameter::hidden_by_device() const {
  return devices_list && device && !devices_list->is_selected(device) && !devices_list->laying_out_linked;
}

std::string tvodudoduz_parameter::grid_value_text() const {
  if ((!value_known && !reserved) || answer_overdue()) return {};
  return value_text();
}

void tvodudoduz_parameter::refresh_value_cell() {
  if (hidden_by_device() || grid_row < 0) return;
  if (tparameter_grid_sink* s = sink()) s->set_value_cell(grid_row, grid_value_text());
}

void tvodudoduz_parameter::update_caption_cell(bool drop_cache) {
  // The cache is dropped before the early return, so a row that is hidden now still composes a
  // fresh caption when it is next shown.
  if (drop_cache) caption_cached = false;
  if (hidden_by_device() || grid_row < 0 || !devices_list) return;
  if (tparameter_grid_sink* s = sink()) s->set_caption_cell(grid_row, caption());
}

void tvodudoduz_parameter::update_row(bool drop_cache) {
  update_caption_cell(drop_cache);
  refresh_value_cell();
}

int32_t tvodudoduz_parameter::layout(int32_t row, bool parent_expanded) {
  // Returning 0 lets the next row take the same grid row, and -1 stops later cell updates from
  // writing into a line that now belongs to another row.
  if (hidden_by_device() || !parent_expanded || !visible) {
    grid_row = -1;
    return 0;
  }
  grid_row = row;
  return 1;
}

bool tvodudoduz_parameter::click(int32_t column, int32_t row, bool& relayout) {
  (void)column, (void)relayout;
  return row == grid_row;
}

void tvodudoduz_parameter::apply_custom_colour(color_t& background) const {
  if (custom_colour != 0 && !(!value_known && !reserved)) background = custom_colour;
}

// The first matching state wins: overdue, read-only, unmodified, log player active, queued,
// modified. A modified row that is also read-only is therefore painted grey, and custom colours
// apply only to read-only and unmodified rows.
bool tvodudoduz_parameter::colours(int32_t row, color_t& background, color_t& font) {
  if (row != grid_row) return false;
  font = kRowText;
  editable_painted = false;
  if (answer_overdue()) {
    background = kRowGrey;
    font = kRowOverdueText;
  } else if (is_read_only()) {
    background = kRowGrey;
    apply_custom_colour(background);
  } else if (!modified) {
    background = devices_list && devices_list->hovered_row == this ? kRowHovered : kRowEditable;
    editable_painted = true;
    apply_custom_colour(background);
  } else if (devices_list && devices_list->log_player_active()) {
    background = kSysColourWindow;
  } else if (marked_for_write || commit_without_write) {
    background = kRowQueued;
    font = kRowQueuedText;
  } else {
    background = kRowModified;
  }
  return true;
}

bool tvodudoduz_parameter::locate(int32_t row, int32_t& level, tvodudoduz_parameter*& found) {
  if (row == grid_row) {
    level = depth();
    found = this;
    return true;
  }
  // On a miss the level is -1 and found is left as the caller set it.
  level = -1;
  return false;
}

bool tvodudoduz_parameter::begin_edit_here(int32_t row) {
  if (row != grid_row) return false;
  clear_tree_user_edit(row_device());
  return true;
}

bool tvodudoduz_parameter::begin_edit(int32_t row, editor_setup& editor) {
  // The setup is reset even when the row does not match, so nothing from an earlier editor carries
  // over.
  editor = editor_setup{};
  return begin_edit_here(row);
}

bool tvodudoduz_parameter::step(int32_t row, bool up) {
  (void)up;
  return row == grid_row;
}

void tvodudoduz_parameter::report_change(const std::string& old_text, const std::string& new_text) {
  if (!devices_list) return;
  // Set ahead of both reports, because the list reads it while handling them.
  last_change_modified = modified;
  // Clears the flag on every way out of the block, so an exception cannot leave the caption
  // uncached for good.
  struct reporting_scope {
    bool& flag;
    explicit reporting_scope(bool& f) : flag(f) { flag = true; }
    ~reporting_scope() { flag = false; }
  };
  if (!journal_key.empty()) {
    reporting_scope scope(reporting);
    devices_list->journal_value_change(device, journal_category, journal_key, old_text, new_text);
  }
  if (!no_caption_notify) {
    reporting_scope scope(reporting);
    devices_list->log_value_change(device, old_text, new_text, caption());
  }
}

bool tvodudoduz_parameter::answer_overdue() const {
  if (overdue_exempt || reserved || not_applicable || group_row || !device) return false;
  return device->answer_overdue();
}

}  // namespace vz
