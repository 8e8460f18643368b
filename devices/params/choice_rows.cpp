/*
 * Keeps a choice row's entry as an index and turns it into caption text or a device code. Clicks,
 * combo choices, key steps, toggles and code lookups all end in set_value, which clamps the
 * request, remembers the entry to revert to, reports a change and copies the entry to a linked
 * row. The mask and code table run parallel to the value list, so reset_entries must follow a
 * change of list.
 */
#include "devices/params/choice_rows.h"

#include <cstdlib>

#include "devices/params/devices_list_base.h"
#include "devices/params/value_lists.h"

namespace vz {

tvodudoduz_parameter_enum::tvodudoduz_parameter_enum(tsymb_vodudoduz_devices_list* list,
                                                     trobot_vodudoduz_parameters_basedev* device,
                                                     tmystrings_index caption_id, int32_t flags,
                                                     const tenumsvals* values, int32_t default_index,
                                                     bool mark_on_change)
    : tvodudoduz_parameter(list, device, caption_id, flags), mark_on_change(false), values(values) {
  reset_entries();
  // Marking is still off here, so a default entry other than 0 does not mark a new row as
  // modified.
  set_value(default_index);
  this->mark_on_change = mark_on_change;
}

void tvodudoduz_parameter_enum::set_modified(bool changed) {
  // set_value holds busy while it updates the linked row; two rows linked to each other would
  // otherwise call back and forth without end.
  if (busy) return;
  tvodudoduz_parameter::set_modified(changed);
  pass_modified(linked_row, changed);
}

std::string tvodudoduz_parameter_enum::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  if (no_data && show_no_data) return kTextNoData;
  return values ? values->caption(index) : "unknown";
}

void tvodudoduz_parameter_enum::revert() {
  revert_with([this] { set_value(device_index); });
}

void tvodudoduz_parameter_enum::set_value(int32_t new_index) {
  if (busy) return;
  no_data = false;
  // Must come before the row is marked below: once modified, later edits leave device_index alone,
  // so revert returns to the entry before the first one.
  if (!modified) device_index = index;
  // Compared after clamping: a request outside the list that lands on the current
  // entry changes nothing, so nothing is reported, journalled or marked.
  const int32_t n = entry_count();
  // With three entries, -1 becomes 0 and 7 becomes 2; an empty list gives 0.
  int32_t clamped = new_index < 0 ? 0 : new_index;
  if (clamped >= n) clamped = n > 0 ? n - 1 : 0;
  const bool changed = index != clamped;
  if (mark_on_change && changed) set_modified(true);
  std::string old_text;
  // Read before index moves. no_data is already cleared, so a row that showed no data reports its
  // old entry's caption.
  if (changed) old_text = value_text();
  if (user_edit) start_commit_countdown(kCommitTicksChoiceText);
  index = clamped;
  if (linked_row) {
    busy = true;
    linked_row->set_value(index);
    linked_row->set_modified_as(modified, user_edit);
    busy = false;
  }
  if (modify_on_set) set_modified(true);
  refresh_value_cell();
  if (changed) report_change(old_text, value_text());
}

bool tvodudoduz_parameter_enum::click(int32_t column, int32_t row, bool& relayout) {
  const bool here = tvodudoduz_parameter::click(column, row, relayout);
  const int32_t n = int32_t(allowed.size());
  if (!here || !click_cycles || is_read_only() || n == 0) return here;
  user_edit = true;
  int32_t entry = index;
  // At most one full round: with mask 1,0,1,1 a click on entry 0 skips 1 and lands on 2. If
  // nothing is allowed, the round ends on the starting entry.
  for (int32_t tries = 0; tries < n; ++tries) {
    entry = (entry + 1) % n;
    if (entry < 0) entry += n;
    if (allowed[size_t(entry)]) break;
  }
  set_value(entry);
  user_edit = false;
  return here;
}

int32_t tvodudoduz_parameter_enum::allowed_position(int32_t entry) const {
  int32_t position = 0;
  for (int32_t e = 0; e < entry && e < int32_t(allowed.size()); ++e) position += allowed[size_t(e)] ? 1 : 0;
  return position;
}

bool tvodudoduz_parameter_enum::begin_edit(int32_t row, editor_setup& editor) {
  const bool here = tvodudoduz_parameter::begin_edit(row, editor);
  tparameter_grid_sink* s = sink();
  if (!here || !s || is_read_only()) return here;
  if (click_cycles) {
    s->request_drop_down(false);  // the click steps the value instead
    return here;
  }
  // The loop below indexes the mask by list entry, so both must have the same length.
  if (!allowed_lists_every_entry() || entry_count() == 0) return here;
  s->cancel_editing();
  std::vector<std::string> captions;
  for (int32_t e = 0; e < entry_count(); ++e) {
    if (allowed[size_t(e)]) captions.push_back(values->caption(e));
  }
  editor_values.set_captions(captions);
  editor.kind = editor_kind::combo;
  editor.items = std::move(captions);
  editor.selection = allowed_position(index);
  s->set_commit_target(this);
  clear_tree_user_edit(row_device());
  s->request_drop_down(true);
  // Left set on return, so that set_value starts the commit countdown when the combo's choice
  // arrives.
  user_edit = true;
  return here;
}

// A position before the first item (the combo with nothing selected) is no choice.
void tvodudoduz_parameter_enum::take_combo_choice(int32_t position) {
  if (!devices_list || position < 0) return;
  const int32_t n = entry_count();
  int32_t choice = n;
  int32_t passed = 0;
  for (int32_t e = 0; e < n && e < int32_t(allowed.size()); ++e) {
    if (!allowed[size_t(e)]) continue;
    // Inverse of allowed_position: with mask 1,0,1,1 the combo shows three items, and position 2
    // is entry 3.
    if (passed == position) {
      choice = e;
      break;
    }
    ++passed;
  }
  set_value(choice);
}

bool tvodudoduz_parameter_enum::step(int32_t row, bool up) {
  tparameter_grid_sink* s = sink();
  const int32_t n = entry_count();
  if (row != grid_row || !allowed_lists_every_entry() || !s || n == 0) return false;
  int32_t entry = index;
  for (int32_t tries = 0; tries < n; ++tries) {
    // Up moves towards entry 0 and wraps: with four allowed entries, up from 0 gives 3 and down
    // from 3 gives 0.
    entry += up ? -1 : 1;
    if (entry < 0) entry = n - 1;
    if (entry >= n) entry = 0;
    if (allowed[size_t(entry)]) break;
  }
  set_value(entry);
  s->show_combo_selection(allowed_position(entry));
  return false;
}

void tvodudoduz_parameter_enum::toggle() {
  if (!modified) device_index = index;
  // Entry 0 becomes 1 and 1 becomes 0, without consulting the mask; the marking below does not
  // depend on mark_on_change.
  set_value((index + 1) % 2);
  no_data = false;
  force_modified = true;
  set_modified(true);
  force_modified = false;
}

void tvodudoduz_parameter_enum::reset_entries() {
  const size_t n = size_t(entry_count());
  allowed.assign(n, 1);
  codes.resize(n);
  for (size_t i = 0; i < n; ++i) codes[i] = int32_t(i);
}

void tvodudoduz_parameter_enum::set_allowed(int32_t entry, bool is_allowed) {
  if (entry >= 0 && entry < int32_t(allowed.size())) allowed[size_t(entry)] = is_allowed;
}

void tvodudoduz_parameter_enum::set_codes(const std::vector<int32_t>& table) {
  // A shorter table leaves the remaining codes as they were: codes 0,1,2 with table 5,9 become
  // 5,9,2.
  for (size_t i = 0; i < codes.size() && i < table.size(); ++i) codes[i] = table[i];
}

int32_t tvodudoduz_parameter_enum::code_at(int32_t entry) const {
  return entry >= 0 && entry < int32_t(codes.size()) ? codes[size_t(entry)] : entry;
}

// The first match wins; an unknown code leaves the row untouched, whereas index_of_code answers 0
// for it.
void tvodudoduz_parameter_enum::set_by_code(int32_t code) {
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == code) {
      set_value(int32_t(i));
      return;
    }
  }
}

int32_t tvodudoduz_parameter_enum::index_of_code(int32_t code) const {
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == code) return int32_t(i);
  }
  return 0;
}

int32_t tvodudoduz_parameter_enum::table_value(int32_t entry, const std::vector<int32_t>& table) {
  if (table.empty()) return 0;
  return entry >= 0 && entry < int32_t(table.size()) ? table[size_t(entry)] : table[0];
}

int32_t tvodudoduz_parameter_enum::table_index(int32_t key, const std::vector<int32_t>& table) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i] == key) return int32_t(i);
  }
  return -1;
}

int32_t tvodudoduz_parameter_enum::nearest_table_index(int32_t value, const std::vector<int32_t>& table) {
  const int32_t exact = table_index(value, table);
  if (exact >= 0) return exact;
  int64_t best_distance = 1000000000;
  int32_t best = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    // Widened to 64 bits so the difference cannot overflow. The strict comparison keeps the
    // earlier entry on a tie: for 30 in table 10,20,40 the answer is index 1.
    const int64_t distance = std::llabs(int64_t(table[i]) - int64_t(value));
    if (distance < best_distance) {
      best_distance = distance;
      best = int32_t(i);
    }
  }
  return best;
}

// ---- on/off ----

tvodudoduz_parameter_enabling::tvodudoduz_parameter_enabling(tsymb_vodudoduz_devices_list* list,
                                                             trobot_vodudoduz_parameters_basedev* device,
                                                             tmystrings_index caption_id, int32_t flags,
                                                             int32_t default_index, bool mark_on_change)
    : tvodudoduz_parameter_enum(list, device, caption_id, flags, &enabling_values(), default_index,
                                mark_on_change) {}

void tvodudoduz_parameter_enabling::set_read_only_off(bool value) {
  set_read_only(value);
  // Clearing read-only does not switch the row back on.
  if (value) set_enabled(false);
}

}  // namespace vz
