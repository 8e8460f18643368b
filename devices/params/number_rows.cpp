/*
 * Brings numbers into a row along three paths: set_value from the program, the take_* methods from
 * the editor, and step from the arrows, with the last two ending in set_value. That method decides
 * whether the value changed, keeps the value to revert to, passes it to linked rows, reports it
 * and stores it, and the order of those steps matters. Range checks sit in the editor and step
 * paths, not in set_value. The busy flag stops two rows that are linked to each other from calling
 * back and forth.
 */
#include "devices/params/number_rows.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/strings/string_table.h"
#include "base/util/text_format.h"
#include "devices/params/devices_list_base.h"
#include "devices/params/group_rows.h"

namespace vz {

namespace {

// The operator's number text; nothing when it is no finite number.
bool read_number_text(const std::string& text, double& out) {
  // Turns the parser's exceptions into a plain false. When the result is false, out may still have
  // been written with an infinity or NaN, so callers must not use it.
  try {
    out = str_to_float_tolerant(text);
  } catch (const std::invalid_argument&) {
    return false;
  } catch (const std::out_of_range&) {
    return false;
  }
  return std::isfinite(out);
}

// Fills the number editor's setup; the row takes the edited value back.
template <class Row>
bool open_number_editor(Row& row, bool here, editor_setup& editor, editor_kind kind) {
  tparameter_grid_sink* s = row.sink();
  // Returns here on each path: it says that the row was found, not that an editor opened. A
  // read-only row is found but leaves editor.kind as it was.
  if (!here || row.is_read_only() || !s) return here;
  editor.kind = kind;
  editor.value = row.value();
  editor.min = row.min;
  editor.max = row.max;
  editor.prompt_id = row.entry_name_id;
  s->set_commit_target(&row);
  clear_tree_user_edit(row.row_device());
  // Raised after the tree's flags are cleared, so that this row's own flag is the one left
  // standing.
  row.user_edit = true;
  return here;
}

// Sets the operator's value; a row that showed "No data" keeps showing it when the value
// is confirmed unchanged.
template <class Row, class V>
void take_entry(Row& row, V x) {
  // Saved up front because set_value clears no_data. If the row shows "No data" over a stored 5,
  // entering 5 keeps "No data" and entering 6 shows 6. The cell is drawn again since set_value has
  // already painted it without the flag.
  const bool had_no_data = row.no_data;
  const V old = row.value();
  row.set_value(x);
  if (had_no_data) {
    row.no_data = old == x;
    row.refresh_value_cell();
  }
}

}  // namespace

// ---- floating-point rows ----

tvodudoduz_parameter_float_abstract::tvodudoduz_parameter_float_abstract(
    tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
    tmystrings_index caption_id, int32_t flags, tmystrings_index entry_name_id, double min, double max,
    int32_t decimals, bool show_range)
    : tvodudoduz_parameter(list, device, caption_id, flags),
      decimals(uint8_t(decimals)),
      min(min),
      max(max),
      show_range(show_range),
      entry_name_id(entry_name_id) {}

std::string tvodudoduz_parameter_float_abstract::caption() {
  // A reserved row returns early, so no range is shown beside the placeholder.
  if (reserved) return kTextReserved;
  std::string text = tvodudoduz_parameter::caption();
  if (show_range) {
    text += " (" + float_to_text(min, decimals, false) + ".." + float_to_text(max, decimals, false) + ")";
  }
  return text;
}

void tvodudoduz_parameter_float_abstract::set_modified(bool changed) {
  // busy is raised while this row drives its linked row; a call that comes back through a link in
  // the other direction ends here.
  if (busy) return;
  tvodudoduz_parameter::set_modified(changed);
  pass_modified(linked_row, changed);
}

std::string tvodudoduz_parameter_float_abstract::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  if (no_data && show_no_data) return kTextNoData;
  return float_to_text(value(), decimals, false);
}

// Goes through set_value, so the linked row follows back to the old value.
void tvodudoduz_parameter_float_abstract::revert() {
  revert_with([this] { set_value(device_value); });
}

// A change smaller than a tenth of the last shown decimal is no change: the value is
// stored, nothing is reported and the row stays unmodified.
void tvodudoduz_parameter_float_abstract::set_value(double x) {
  if (busy || !std::isfinite(x)) return;
  // While the row is modified device_value is left alone, so it keeps the value from before the
  // first edit. From an unmodified 5, setting 6 and then 7 leaves 5 to revert to.
  if (!modified) device_value = value();
  no_data = false;
  // With 2 decimals the limit is 1/1000: moving from 1.23 to 1.2305 is no change, moving to 1.24
  // is one.
  const bool changed = std::fabs(x - value()) > 1.0 / std::pow(10.0, decimals + 1);
  set_modified(changed);
  std::string old_text;
  // Taken before store, while value() still gives the old number, and after no_data is cleared, so
  // the report does not name "No data" as the old value.
  if (changed) old_text = value_text();
  // Such rows count as modified even when the same value is set again.
  if (modify_on_set) set_modified(true);
  // Runs after the modified flag is settled, since that flag is copied to the linked row. If the
  // linked row links back, its call to set_value finds busy set and returns.
  if (linked_row) {
    busy = true;
    linked_row->set_value(x);
    linked_row->set_modified_as(modified, user_edit);
    busy = false;
  }
  // The new text is made from x because value() still returns the old number until store runs.
  if (changed) report_change(old_text, float_to_text(x, decimals, false));
  store(x);
  refresh_value_cell();
  if (linked_row) {
    busy = true;
    linked_row->refresh_value_cell();
    busy = false;
  }
}

bool tvodudoduz_parameter_float_abstract::begin_edit(int32_t row, editor_setup& editor) {
  const bool here =
      open_number_editor(*this, tvodudoduz_parameter::begin_edit(row, editor), editor, editor_kind::floating);
  // The decimals are filled in when the number editor was really set up.
  if (editor.kind == editor_kind::floating) editor.decimals = decimals;
  return here;
}

bool tvodudoduz_parameter_float_abstract::take_editor_value(double x) {
  // Values out of range are refused rather than clamped, and both limits are allowed. The explicit
  // finite test is needed because NaN compares false with either limit and would slip through.
  if (!devices_list || !std::isfinite(x) || x < min || x > max) return false;
  // Marks the value as coming from the editor for as long as it is being taken.
  editor_input = true;
  take_entry(*this, x);
  editor_input = false;
  return true;
}

bool tvodudoduz_parameter_float_abstract::take_editor_text(const std::string& text) {
  double x = 0;
  return read_number_text(text, x) && take_editor_value(x);
}

bool tvodudoduz_parameter_float_abstract::step(int32_t row, bool up) {
  tparameter_grid_sink* s = sink();
  if (row != grid_row || !s) return false;
  // One step is one unit of the last shown decimal, 0.1 with 1 decimal. Passing an end wraps to
  // the other: with a range of 0 to 10, a step up from 10 goes to 0, and one from 9.95 does too,
  // since 10.05 is above the maximum. Infinite limits do not wrap.
  const double unit = 1.0 / std::pow(10.0, decimals);
  double x = value() + (up ? unit : -unit);
  if (x < min) x = max;
  if (x > max) x = min;
  set_value(x);
  // Updates the open editor without reporting the number back as an edit. The result stays false
  // after a successful step.
  s->show_editor_number(x);
  return false;
}

tvodudoduz_parameter_float::tvodudoduz_parameter_float(tsymb_vodudoduz_devices_list* list,
                                                       trobot_vodudoduz_parameters_basedev* device,
                                                       tmystrings_index caption_id, int32_t flags,
                                                       tmystrings_index entry_name_id, double min, double max,
                                                       double default_value, int32_t decimals)
    : tvodudoduz_parameter_float_abstract(list, device, caption_id, flags, entry_name_id, min, max, decimals,
                                          true) {
  // The default is not checked against min and max; set_value refuses only numbers that are not
  // finite.
  set_value(default_value);
}

tvodudoduz_parameter_float* tvodudoduz_parameter_float::unbounded(tsymb_vodudoduz_devices_list* list,
                                                                  trobot_vodudoduz_parameters_basedev* device,
                                                                  tmystrings_index caption_id, int32_t flags,
                                                                  double default_value, int32_t decimals) {
  // Infinite limits let any finite number pass the same range checks. show_range is switched off
  // afterwards because the constructor turns it on. The row is a bare new, so it has to be given
  // an owner, for example through a group's add_child.
  constexpr double inf = std::numeric_limits<double>::infinity();
  auto* row = new tvodudoduz_parameter_float(list, device, caption_id, flags, s_rp_num, -inf, inf,
                                             default_value, decimals);
  row->show_range = false;
  return row;
}

// ---- integer rows ----

tvodudoduz_parameter_int_abstract::tvodudoduz_parameter_int_abstract(
    tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
    tmystrings_index caption_id, int32_t flags, tmystrings_index entry_name_id, int32_t min, int32_t max,
    bool show_range)
    : tvodudoduz_parameter(list, device, caption_id, flags),
      min(min),
      max(max),
      show_range(show_range),
      entry_name_id(entry_name_id) {}

std::string tvodudoduz_parameter_int_abstract::caption() {
  if (reserved) return kTextReserved;
  std::string text = tvodudoduz_parameter::caption();
  // A range of 1 to 8 is appended as " (1..8)".
  if (show_range) text += " (" + std::to_string(min) + ".." + std::to_string(max) + ")";
  return text;
}

void tvodudoduz_parameter_int_abstract::set_modified(bool changed) {
  if (busy) return;
  tvodudoduz_parameter::set_modified(changed);
  pass_modified(linked_row, changed);
  pass_modified(linked_row2, changed);
}

std::string tvodudoduz_parameter_int_abstract::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  if (no_data && show_no_data) return kTextNoData;
  return std::to_string(value());
}

void tvodudoduz_parameter_int_abstract::revert() {
  revert_with([this] { set_value(device_value); });
}

void tvodudoduz_parameter_int_abstract::set_value(int32_t x) {
  if (busy) return;
  if (!modified) device_value = value();
  no_data = false;
  const bool changed = value() != x;
  // With mark_on_change off, a new value leaves the modified flag as it stood; modify_on_set can
  // still raise it below.
  if (mark_on_change) set_modified(changed);
  std::string old_text;
  if (changed) old_text = std::to_string(value());
  if (modify_on_set) set_modified(true);
  // Either link may be empty. The modified and user_edit flags follow the value, so the linked
  // rows end in the same state as this one, and busy cuts off a call that comes back from them.
  for (tvodudoduz_parameter_int_abstract* linked : {linked_row, linked_row2}) {
    if (!linked) continue;
    busy = true;
    linked->set_value(x);
    linked->set_modified_as(modified, user_edit);
    busy = false;
  }
  if (changed) report_change(old_text, std::to_string(x));
  // Stored after the report, whose old text was taken above. The linked cells are then drawn once
  // more, when this row already holds the new value.
  store(x);
  refresh_value_cell();
  for (tvodudoduz_parameter_int_abstract* linked : {linked_row, linked_row2}) {
    if (!linked) continue;
    busy = true;
    linked->refresh_value_cell();
    busy = false;
  }
}

bool tvodudoduz_parameter_int_abstract::begin_edit(int32_t row, editor_setup& editor) {
  return open_number_editor(*this, tvodudoduz_parameter::begin_edit(row, editor), editor,
                            editor_kind::integer);
}

bool tvodudoduz_parameter_int_abstract::take_editor_value(int32_t x) {
  // Both limits are allowed; a value outside them is refused and the row stays as it was.
  if (!devices_list || x < min || x > max) return false;
  take_entry(*this, x);
  return true;
}

bool tvodudoduz_parameter_int_abstract::take_editor_text(const std::string& text) {
  double x = 0;
  // "3.0" passes as 3, while "3.5" is refused and not rounded.
  if (!read_number_text(text, x) || x != std::trunc(x)) return false;
  // Must come before the cast: converting a double beyond the int32_t range is undefined
  // behaviour. A double holds both limits exactly, so the comparison loses nothing.
  if (x < double(std::numeric_limits<int32_t>::min()) || x > double(std::numeric_limits<int32_t>::max())) {
    return false;
  }
  return take_editor_value(int32_t(x));
}

bool tvodudoduz_parameter_int_abstract::step(int32_t row, bool up) {
  if (row != grid_row) return false;
  // 64 bits leave room for one step past the limits: 2147483647 plus 1 becomes 2147483648, is seen
  // as above max and wraps to min, where a 32-bit sum would overflow. In a range of 1 to 8, up
  // from 8 gives 1 and down from 1 gives 8.
  int64_t x = int64_t(value()) + (up ? 1 : -1);
  if (x < min) x = max;
  if (x > max) x = min;
  set_value(int32_t(x));
  if (tparameter_grid_sink* s = sink()) s->show_editor_number(double(x));
  return false;
}

tvodudoduz_parameter_int::tvodudoduz_parameter_int(tsymb_vodudoduz_devices_list* list,
                                                   trobot_vodudoduz_parameters_basedev* device,
                                                   tmystrings_index caption_id, int32_t flags,
                                                   tmystrings_index entry_name_id, int32_t min, int32_t max,
                                                   int32_t default_value)
    : tvodudoduz_parameter_int_abstract(list, device, caption_id, flags, entry_name_id, min, max, true) {
  set_value(default_value);
}

tvodudoduz_parameter_int* tvodudoduz_parameter_int::unbounded(tsymb_vodudoduz_devices_list* list,
                                                              trobot_vodudoduz_parameters_basedev* device,
                                                              tmystrings_index caption_id, int32_t flags,
                                                              int32_t default_value) {
  // The limits are symmetric, so the editor refuses -2147483648, the one int32_t value left out.
  auto* row = new tvodudoduz_parameter_int(list, device, caption_id, flags, s_rp_num, -2147483647, 2147483647,
                                           default_value);
  row->show_range = false;
  return row;
}

// ---- the integer row with a check box ----

tvodudoduz_parameter_int_with_checkbox::tvodudoduz_parameter_int_with_checkbox(
    tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
    tmystrings_index caption_id, int32_t flags, tmystrings_index entry_name_id, int32_t min, int32_t max,
    int32_t default_value)
    : tvodudoduz_parameter_int(list, device, caption_id, flags, entry_name_id, min, max, default_value) {}

void tvodudoduz_parameter_int_with_checkbox::show_box() {
  if (tparameter_grid_sink* s = sink()) s->show_check_box(*this, check_box);
}

void tvodudoduz_parameter_int_with_checkbox::set_checked(bool value) {
  // The number stays stored while the box is unchecked; the box changes what value_text shows,
  // which is why the row is updated here.
  if (check_box.checked == value) return;
  check_box.checked = value;
  update_row(false);
}

void tvodudoduz_parameter_int_with_checkbox::operator_click_check_box() {
  set_checked(!check_box.checked);
  if (!devices_list) return;
  // Set directly and not through set_modified, so the click marks this row without marking its
  // linked rows. Without a list the box toggles and nothing is counted down.
  modified = true;
  start_commit_countdown(kCommitTicksChoiceText);
}

std::string tvodudoduz_parameter_int_with_checkbox::value_text() const {
  // A row that is not applicable says so whatever its box holds; otherwise an unchecked box hides
  // the number behind the locked text.
  if (not_applicable || check_box.checked) return tvodudoduz_parameter_int::value_text();
  return ml_string(s_sdbf_locked_group);
}

// A row without a parent counts as closed: its box stays hidden.
void tvodudoduz_parameter_int_with_checkbox::set_visible(bool value) {
  tvodudoduz_parameter_int::set_visible(value);
  trobot_vodudoduz_parameters_basedev* d = row_device();
  if (!devices_list || !d) return;
  // The grid draws the box over the cell, so it is shown only with each group above open and the
  // row's device selected.
  check_box.visible = value && parent && parent->fully_expanded() && devices_list->is_selected(d);
  show_box();
}

void tvodudoduz_parameter_int_with_checkbox::update_caption_cell(bool drop_cache) {
  if (hidden_by_device() || !devices_list) return;
  // The cache is dropped even for a row without a grid place, so a later update builds the caption
  // afresh.
  if (drop_cache) caption_cached = false;
  if (grid_row < 0) return;
  // The caption goes into the box's text, and blanking the cell keeps it from being drawn twice.
  if (tparameter_grid_sink* s = sink()) s->set_caption_cell(grid_row, {});
  check_box.text = caption();
  check_box.top_row = grid_row;
  check_box.visible = parent && parent->fully_expanded() && visible;
  show_box();
}

void tvodudoduz_parameter_int_with_checkbox::place_control() {
  if (grid_row < 0) return;
  check_box.top_row = grid_row;
  show_box();
}

// A click into the value of an unchecked row checks its box and marks it; the editor
// opens on the next click.
bool tvodudoduz_parameter_int_with_checkbox::begin_edit(int32_t row, editor_setup& editor) {
  const bool here = tvodudoduz_parameter_int::begin_edit(row, editor);
  tparameter_grid_sink* s = sink();
  if (!here || !s) return here;
  if (is_read_only() || check_box.checked) return here;
  // The base call may already have set up the editor, made this row the commit target and raised
  // user_edit. All three are undone here, so the click that checks the box does not open an editor
  // or leave one waiting to commit.
  editor = editor_setup{};
  s->set_commit_target(nullptr);
  set_checked(true);
  modified = true;
  start_commit_countdown(kCommitTicksChoiceText);
  user_edit = false;
  return here;
}

void tvodudoduz_parameter_int_with_checkbox::hide_control() {
  // Hides the box but keeps its checked state for when the row is shown again.
  check_box.visible = false;
  show_box();
}

}  // namespace vz
