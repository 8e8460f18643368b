/*
 * Drives a two-column parameter grid: timers, buttons and grid events come in, calls on the bound
 * list, its devices and their rows go out, and text comes back through the cell setters. Deferred
 * layout and drop-down requests wait as flags until the next tick or refresh. An edit starts in
 * select_editor, which records the row and the editor kind, and ends in commit_editing, which
 * gives the entry to the commit target, or in cancel_editing, which drops it. Both forget the
 * target before they hide the editor, because hiding can report the entry again.
 */
#include "devices/params/grid_presenter.h"

#include <algorithm>

#include "base/settings/global_params.h"
#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"

namespace vz {

namespace {

constexpr const char* kValueIndent = "  ";
// Sleep and wake-up modes of the power command.
constexpr int32_t kModeSleep = 0;
constexpr int32_t kModeWake = 2;
// Groups draw as level 5 whatever their depth; their blue rises when open.
constexpr int32_t kGroupLevel = 5;
constexpr int32_t kGroupBlueExpanded = 60;
constexpr int32_t kGroupBlueCollapsed = 25;

color_t rgb(int32_t r, int32_t g, int32_t b) {
  // Clamping matters for deep rows: at level 14 the caption shade is 240, so red would be 220 -
  // 240 = -20, which a bare cast to a byte would turn into a bright 236.
  const auto c = [](int32_t v) { return uint8_t(std::clamp(v, 0, 255)); };
  return rgb_color(c(r), c(g), c(b));
}

}  // namespace

// Returns the pointer itself by reference, so other links can be assigned to it. It must not
// become null, because the button handlers call through it unchecked.
parameter_panel_links*& parameter_panel_link() {
  static parameter_panel_links* link = &shared_stand_in<parameter_panel_links_stand_in>();
  return link;
}

uint8_t tsymb_vodudoduz_processor::write_blink_counter = 0;

tsymb_vodudoduz_processor::tsymb_vodudoduz_processor(parameter_grid_view& view) : view_(view) {}

tsymb_vodudoduz_processor::~tsymb_vodudoduz_processor() {
  // Detaches only while the list still reports here, so a presenter that has bound itself to the
  // list since then stays attached. The list is read at this point, so it must outlive the
  // presenter or be unbound first.
  if (list_ && list_->presenter == this) list_->attach_to_presenter(nullptr);
}

void tsymb_vodudoduz_processor::bind_devices_list(tsymb_vodudoduz_devices_list* list) {
  if (list_ && list_->presenter == this) list_->attach_to_presenter(nullptr);
  list_ = list;
  if (list_) list_->attach_to_presenter(this);
}

// ---- Timers ----

void tsymb_vodudoduz_processor::tick() {
  if (write_enabled_) {
    ++write_blink_counter;
    // Blank at counts 3, 7, 11 and so on. The byte wraps from 255 to 0 without disturbing the
    // rhythm, because 256 is a multiple of 4.
    view_.set_write_caption_blank((write_blink_counter & 3) == 3);
  }
  if (relayout_at_tick_) {
    // Cleared before the call, so a request raised during the relayout survives until the next
    // tick.
    relayout_at_tick_ = false;
    relayout();
  }
  // Runs after the relayout, which may hide the editors. Dropping the list also clears an earlier
  // close-up report, which would otherwise cancel the edit at the next refresh.
  if (drop_down_request_) {
    drop_down_request_ = false;
    view_.set_combo_dropped(true);
    combo_closed_up_ = false;
  }
}

void tsymb_vodudoduz_processor::refresh() {
  ++refresh_count_;
  if (relayout_at_refresh_) {
    relayout_at_refresh_ = false;
    // Noted before the relayout, which can hide the combo, so that an open list is dropped again
    // afterwards.
    const bool dropped = view_.combo_dropped();
    relayout();
    if (dropped) view_.set_combo_dropped(true);
  }
  if (view_.combo_dropped()) {
    // A list that is open again makes the close-up report stale. If it is still closed at this
    // refresh, the edit is cancelled.
    combo_closed_up_ = false;
  } else if (combo_closed_up_) {
    combo_closed_up_ = false;
    cancel_editing();
  }
}

// ---- Buttons ----

void tsymb_vodudoduz_processor::read_all() {
  if (!list_) return;
  hide_editors();
  if (auto* d = list_->selected_device()) d->read_all_blocks(false);
}

void tsymb_vodudoduz_processor::write_all() {
  if (!list_) return;
  hide_editors();
  list_->write_all(ctrl());
  // Released only after ctrl() has been read, since releasing it first would lose the "all
  // devices" choice.
  view_.release_ctrl_emulation();
}

template <class F>
void tsymb_vodudoduz_processor::on_shown_tree(F change) {
  if (!list_) return;
  hide_editors();
  trobot_vodudoduz_parameters_basedev* d = shown();
  if (!d || !d->root) return;
  change(*d->root);
  // Must follow the change, because the buttons are set from what the root then says needs
  // writing.
  d->notify_write_state();
  relayout();
}

void tsymb_vodudoduz_processor::write_modified() {
  on_shown_tree([](tvodudoduz_parameters_group& root) { root.mark_for_write(); });
}

void tsymb_vodudoduz_processor::cancel_changes() {
  on_shown_tree([](tvodudoduz_parameters_group& root) { root.revert(); });
}

void tsymb_vodudoduz_processor::reset_device() {
  if (!list_) return;
  hide_editors();
  // A selected device gets the reset along with the Ctrl choice. With no selection, Ctrl sends the
  // reset for all through device 0, and without Ctrl nothing is sent.
  const bool all = ctrl();
  if (auto* d = list_->selected_device()) {
    send_reset(*d, all);
  } else if (all && list_->device0()) {
    send_reset(*list_->device0(), true);
  }
  view_.release_ctrl_emulation();
}

void tsymb_vodudoduz_processor::sleep_device() {
  if (!list_) return;
  hide_editors();
  // Unlike the reset, Ctrl goes through device 0 even when another device is selected.
  if (ctrl()) {
    if (auto* d0 = list_->device0()) d0->sleep_wake(kModeSleep, true);
  } else if (auto* d = list_->selected_device()) {
    d->sleep_wake(kModeSleep, false);
  }
  parameter_panel_link()->clear_map_silent();
  view_.release_ctrl_emulation();
}

void tsymb_vodudoduz_processor::wake_device() {
  if (!list_) return;
  hide_editors();
  if (ctrl()) {
    if (auto* d0 = list_->device0()) d0->sleep_wake(kModeWake, true);
  } else if (auto* d = list_->selected_device()) {
    d->sleep_wake(kModeWake, false);
  }
  view_.release_ctrl_emulation();
}

void tsymb_vodudoduz_processor::time_sync() {
  if (!list_) return;
  hide_editors();
  // Without Ctrl the modem is set through the panel link and no device is asked. With Ctrl the
  // command needs the sync setting to be on, and goes to the selected device or else to device 0.
  if (!ctrl()) {
    parameter_panel_link()->manual_modem_time_sync();
  } else if (!gparams().modem_time_sync_pc) {
    view_.information_box(
        "Time sync is OFF: Settings -> \"Sync the modem time with the PC\" - the modem keeps its own clock.");
    return;
  } else if (auto* d = list_->selected_device()) {
    // Ctrl picks the asked-for variant of the command; it still goes to the one device.
    d->time_sync_confirmed(false);
  } else if (auto* d0 = list_->device0()) {
    d0->time_sync_confirmed(false);
  }
  view_.release_ctrl_emulation();
}

// ---- Grid events ----

bool tsymb_vodudoduz_processor::select_editor(int32_t column, int32_t row) {
  if (column != 1 || editor_lock_) return false;
  // Held for the whole call, so a request that the grid raises while an editor is opening is
  // refused. The guard frees the lock on every return path.
  struct lock_scope {
    bool& lock;
    explicit lock_scope(bool& l) : lock(l) { lock = true; }
    ~lock_scope() { lock = false; }
  } scope(editor_lock_);
  // A cell reached by keyboard while the pointer rests on another row gets no editor.
  const int32_t pointer_row = view_.row_under_pointer();
  if (pointer_row >= 0 && pointer_row != row) return false;
  trobot_vodudoduz_parameters_basedev* d = shown();
  if (!list_ || !d) return false;
  editor_setup setup;
  d->begin_edit(row, setup);
  // The kind in the setup decides whether an editor opens; the result of begin_edit is not used.
  if (setup.kind == editor_kind::none) return false;
  // Row and kind are stored before the editor opens, so key or commit events raised during the
  // opening already find them.
  edit_row_ = row;
  open_kind_ = setup.kind;
  view_.open_editor(setup, row);
  return true;
}

bool tsymb_vodudoduz_processor::editor_key_down(editor_key key) {
  trobot_vodudoduz_parameters_basedev* d = shown();
  switch (key) {
    case editor_key::up:
    case editor_key::down:
      // Up and Down count as consumed even when no device is shown or the row does not step.
      if (d) d->step(edit_row_, key == editor_key::up);
      return true;
    case editor_key::enter:
      // Enter commits only a combo here; for other editors the key is reported as not consumed.
      if (open_kind_ != editor_kind::combo) return false;
      commit_editing();
      return true;
    case editor_key::other:
      break;
  }
  return false;
}

void tsymb_vodudoduz_processor::grid_click(int32_t column, int32_t row) {
  // Clicks at refresh counts 0 and 1 are ignored. Row -1, a click below the last row, fails the
  // row check.
  if (refresh_count_ < kRefreshesBeforeClicks || view_.row_count() == 0 || !cell_row_valid(row)) return;
  trobot_vodudoduz_parameters_basedev* d = shown();
  if (!list_ || !d) return;
  bool again = false;
  d->click(column, row, again);
  if (again) relayout();
}

void tsymb_vodudoduz_processor::grid_mouse_move(int32_t column, int32_t row) {
  if (!list_ || view_.row_count() == 0) return;
  // The same choice of device as the list's default refresh_grid, so the hovered row belongs to
  // the tree that is refreshed below.
  trobot_vodudoduz_parameters_basedev* d = list_->selected_device();
  if (!d) d = list_->device0();
  if (!d) return;
  tvodudoduz_parameter* const before = list_->hovered_row;
  // Cleared first, so leaving the value column or the rows also removes the highlight.
  list_->hovered_row = nullptr;
  tvodudoduz_parameter* r = (d->root && cell_row_valid(row)) ? d->root->find_row(row) : nullptr;
  if (!r) {
    view_.set_hint("", false);
    if (before) {
      list_->refresh_grid(false);
      view_.repaint_cells();
    }
    return;
  }
  bool beam = false;
  if (column == 1) {
    list_->hovered_row = r;
    // Enum rows are picked from a list rather than typed into, so they keep the normal pointer.
    beam = r->editable_painted && !dynamic_cast<tvodudoduz_parameter_enum*>(r);
  }
  std::string hint;
  // When the list supplies no hint, the caption serves as one, extended by the row's own hint if
  // the row is editable.
  if (!list_->parameter_hint(d, *r, hint)) {
    hint = view_.cell_text(0, row);
    if (r->editable_painted) hint += r->hint();
  }
  view_.set_hint(hint, beam);
  // Compared with the earlier row so that moving within one cell does not refresh the whole tree.
  if (list_->hovered_row != before) {
    list_->refresh_grid(false);
    view_.repaint_cells();  // the highlight follows the pointer even where no text changed
  }
}

void tsymb_vodudoduz_processor::top_left_changed() {
  trobot_vodudoduz_parameters_basedev* d = shown();
  if (!list_ || !d || view_.row_count() == 0) return;
  list_->after_refresh(d);
  // After a scroll the open editor would lie over a different row, so the edit is dropped before
  // the controls are placed again.
  cancel_editing();
  d->place_controls();
  update_copy_button();
}

cell_look tsymb_vodudoduz_processor::value_cell_look(int32_t row) {
  cell_look look;
  trobot_vodudoduz_parameters_basedev* d = shown();
  if (!d || !cell_row_valid(row)) return look;
  // When the tree has no colours for the row, drawn stays false and the grid paints the cell its
  // own way.
  if (!d->colours(row, look.background, look.font)) return look;
  look.drawn = true;
  int32_t level = 0;
  tvodudoduz_parameter* r = nullptr;
  // The cast is reached only when locate has found a row, so r is not used unset.
  const bool group = d->locate(row, level, r) && dynamic_cast<tvodudoduz_parameters_group*>(r);
  if (d->never_answered() && !group) {
    look.background = kNoDataBackground;
    look.font = kNoDataText;
    look.text = kTextNoData;
  } else {
    look.text = view_.cell_text(1, row);
  }
  return look;
}

cell_look tsymb_vodudoduz_processor::caption_cell_look(int32_t row) {
  cell_look look;
  trobot_vodudoduz_parameters_basedev* d = shown();
  if (!d || !cell_row_valid(row)) return look;
  int32_t level = 0;
  tvodudoduz_parameter* r = nullptr;
  const bool found = d->locate(row, level, r);
  std::string text = view_.cell_text(0, row);
  // A row of another device is drawn one level deeper, so one at level 1 becomes level 2 and gets
  // a background, while an own row at level 1 stays plain.
  const bool foreign = found && shows_foreign_rows(d) && r->row_device() != d;
  if (foreign) {
    ++level;
    text = "  " + text;
  }
  auto* group = found ? dynamic_cast<tvodudoduz_parameters_group*>(r) : nullptr;
  if (group) {
    level = kGroupLevel;
    text = " " + text;
  } else if (level <= 1 || (!found && !foreign)) {
    return look;
  }
  // A plain row at level 3 has shade 20 and gets 200, 200, 220. A group is always level 5, so its
  // shade is 60: red and green are 160, and blue is 240 when expanded or 205 when collapsed.
  const int32_t shade = (level - 2) * 20;
  int32_t blue = 240 - shade;
  if (group) blue += group->expanded ? kGroupBlueExpanded : kGroupBlueCollapsed;
  look.drawn = true;
  look.background = rgb(220 - shade, 220 - shade, blue);
  look.font = kRowText;
  look.text = text;
  return look;
}

// ---- Editing ----

void tsymb_vodudoduz_processor::commit_editing() {
  if (!list_) return;
  // Target and kind are copied and then cleared before the editor is hidden, so a second commit
  // raised by the hiding finds no target and cannot hand the entry over twice.
  tvodudoduz_parameter* target = commit_target_;
  const editor_kind kind = open_kind_;
  // Read the editor before hiding it: hiding may report it once more.
  const std::string text = target && kind != editor_kind::combo ? view_.editor_text() : std::string();
  const int32_t position = target && kind == editor_kind::combo ? view_.combo_position() : -1;
  commit_target_ = nullptr;
  open_kind_ = editor_kind::none;
  hide_editors();
  if (target) {
    // What an editor hands back is the operator's entry, whatever cleared the row's edit
    // mark while the editor closed (a scroll, a focus change): it must count as a change
    // to write, not as the device's value.
    target->user_edit = true;
    if (kind == editor_kind::combo) {
      target->take_combo_choice(position);
    } else {
      target->take_editor_text(text);
    }
  }
  // The edit marks are cleared only after the row has taken its entry, because the mark set above
  // has to hold during that call.
  clear_tree_user_edit(shown());
  view_.set_combo_dropped(false);
}

void tsymb_vodudoduz_processor::cancel_editing() {
  // Forgotten before the editor is hidden, so a commit raised by the hiding has no row to write to
  // and the entry is discarded.
  commit_target_ = nullptr;
  open_kind_ = editor_kind::none;
  if (!list_) return;
  hide_editors();
  clear_tree_user_edit(shown());
  view_.set_combo_dropped(false);
}

void tsymb_vodudoduz_processor::hide_editors() {
  editing_ = false;
  view_.hide_editors();
}

void tsymb_vodudoduz_processor::relayout() {
  if (!list_) return;
  list_->prepare_relayout();
  // The count must be set before the refresh, because the cell setters drop text for rows outside
  // it. With no shown device the grid is emptied.
  view_.set_row_count(shown() ? list_->rows_used() : 0);
  list_->refresh_grid(false);
  if (!editing_) hide_editors();
}

// ---- What the rows write ----

void tsymb_vodudoduz_processor::set_caption_cell(int32_t grid_row, const std::string& text) {
  if (cell_row_valid(grid_row)) view_.set_cell_text(0, grid_row, text);
}

void tsymb_vodudoduz_processor::set_value_cell(int32_t grid_row, const std::string& text) {
  // Rows outside the grid, including negative ones, are skipped. The indent becomes part of the
  // stored text, so "12" reads back from the cell as "  12".
  if (cell_row_valid(grid_row)) view_.set_cell_text(1, grid_row, kValueIndent + text);
}

void tsymb_vodudoduz_processor::set_write_buttons(bool enabled) {
  // Also switches the blinking in tick on or off.
  write_enabled_ = enabled;
  view_.set_write_buttons(enabled);
}

void tsymb_vodudoduz_processor::update_copy_button() {
  // Needs a real selection: a tree shown through the fallback to device 0 gets no copy button, nor
  // does a grid scrolled away from its first row.
  view_.show_copy_button(view_.top_row() == 0 && list_ && list_->selected_device());
}

}  // namespace vz
