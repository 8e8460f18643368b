// The parameter panel's presenter: shows the parameter tree of the devices list's shown
// device in a two-column grid (captions, values), opens the in-cell editor a row asks for
// over its value cell, hands the edited value back to the row, turns clicks, keys and
// hover into operations on the rows, and blinks the Write changes button while writes wait,
// from the panel's two timers; when the changed rows are written the device list decides.
// It owns no device data and no widgets: the panel implements parameter_grid_view and
// forwards its events here.
// Until a devices list binds itself every operation does nothing. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "base/state/stand_ins.h"
#include "base/util/colors.h"
#include "devices/params/devices_list_base.h"
#include "devices/params/grid_sink.h"

namespace vz {

// What the presenter needs of the panel's widgets.
class parameter_grid_view {
 public:
  virtual ~parameter_grid_view() = default;

  // ---- The grid: column 0 captions, column 1 values ----
  virtual void set_row_count(int32_t rows) = 0;
  virtual int32_t row_count() const = 0;
  virtual void set_cell_text(int32_t column, int32_t row, const std::string& text) = 0;
  virtual std::string cell_text(int32_t column, int32_t row) const = 0;
  // The grid row under the mouse pointer; -1 when the pointer is off the rows.
  virtual int32_t row_under_pointer() const = 0;
  virtual int32_t top_row() const = 0;
  // Paints the cells again (colours follow the rows).
  virtual void repaint_cells() = 0;
  // The hint of the grid and whether the pointer is a text beam.
  virtual void set_hint(const std::string& text, bool text_cursor) = 0;

  // ---- The in-cell editors ----
  // Opens the editor of the setup's kind over the value cell of the row, with its value,
  // range and items, and gives it the focus.
  virtual void open_editor(const editor_setup& setup, int32_t row) = 0;
  virtual void hide_editors() = 0;
  // What the open editor holds: the text of a text or number editor, the position of the
  // combo's entry.
  virtual std::string editor_text() const = 0;
  virtual int32_t combo_position() const = 0;
  virtual void show_combo_selection(int32_t position) = 0;
  virtual void show_editor_number(double value) = 0;
  virtual bool text_editor_visible() const = 0;
  virtual void set_combo_dropped(bool down) = 0;
  virtual bool combo_dropped() const = 0;
  virtual void show_check_box(tvodudoduz_parameter& row, const row_check_box& box) = 0;

  // ---- Buttons ----
  // Write changes (bold when enabled, caption restored when disabled), its frame, Cancel.
  virtual void set_write_buttons(bool enabled) = 0;
  virtual void set_zero_imu_button(bool enabled) { (void)enabled; }
  // Write changes reads blank (one tick in four while writes wait) or its caption.
  virtual void set_write_caption_blank(bool blank) = 0;
  virtual void show_copy_button(bool visible) = 0;
  // Ctrl held on the keyboard or by the panel's emulation button.
  virtual bool ctrl_held() const = 0;
  virtual void release_ctrl_emulation() = 0;
  virtual void information_box(const std::string& text) = 0;
};

// What the panel's buttons need of other areas.
class parameter_panel_links {
 public:
  virtual ~parameter_panel_links() = default;
  // Sleep clears the map's tracks without asking.
  virtual void clear_map_silent() = 0;
  // Time sync without Ctrl: the modem takes the workstation's time now.
  virtual void manual_modem_time_sync() = 0;
};

class parameter_panel_links_stand_in : public parameter_panel_links, public stand_in {
 public:
  parameter_panel_links_stand_in() : stand_in("parameter panel -> map clear, modem time sync") {}
  void clear_map_silent() override {}
  void manual_modem_time_sync() override {}
};

parameter_panel_links*& parameter_panel_link();

// How a cell is painted: drawn false leaves the cell to the grid's plain look.
struct cell_look {
  bool drawn = false;
  color_t background = 0;
  color_t font = 0;
  std::string text;
};

// Keys the editors pass on.
enum class editor_key { up, down, enter, other };

class tsymb_vodudoduz_processor : public tparameter_grid_sink {
 public:
  // One-second refreshes before a click counts: the click that opened the panel must not
  // change a value.
  static constexpr int32_t kRefreshesBeforeClicks = 2;
  static constexpr color_t kNoDataBackground = 0xE0E0E0;
  static constexpr color_t kNoDataText = 0x808080;

  explicit tsymb_vodudoduz_processor(parameter_grid_view& view);
  ~tsymb_vodudoduz_processor() override;

  // The list whose shown device the grid presents; the list reports to this presenter.
  void bind_devices_list(tsymb_vodudoduz_devices_list* list);
  tsymb_vodudoduz_devices_list* devices_list() const { return list_; }

  // ---- Timers ----
  virtual void tick();     // every 100 ms
  virtual void refresh();  // every second

  // ---- Buttons ----
  virtual void read_all();
  virtual void write_all();
  virtual void write_modified();
  virtual void cancel_changes();
  virtual void reset_device();
  virtual void sleep_device();
  virtual void wake_device();
  virtual void time_sync();
  // The reset of one device (with all, of every device) as the device list sends it.
  virtual void send_reset(trobot_vodudoduz_parameters_basedev& device, bool all) { device.force_reset(all); }

  // ---- Grid events ----
  // The grid asks for the editor of a cell (selected by click or keyboard); true when one
  // opened over it.
  bool select_editor(int32_t column, int32_t row);
  // A key in an open editor; true when it was consumed.
  bool editor_key_down(editor_key key);
  // A click on a cell; row -1 below the last row.
  void grid_click(int32_t column, int32_t row);
  void grid_mouse_move(int32_t column, int32_t row);
  void top_left_changed();
  cell_look value_cell_look(int32_t row);
  cell_look caption_cell_look(int32_t row);
  // Robot records show the rows of their beacon one level deeper.
  virtual bool shows_foreign_rows(const trobot_vodudoduz_parameters_basedev* device) const {
    (void)device;
    return false;
  }

  // ---- Editing ----
  void commit_editing();
  void cancel_editing() override;
  void hide_editors();
  void relayout() override;
  // An editor took the focus: a relayout leaves it open.
  void set_editing(bool on) { editing_ = on; }
  void combo_closed_up() { combo_closed_up_ = true; }
  void set_editor_lock(bool locked) { editor_lock_ = locked; }
  void relayout_on_refresh() override { relayout_at_refresh_ = true; }
  void relayout_on_tick() override { relayout_at_tick_ = true; }
  int32_t edit_row() const { return edit_row_; }
  bool write_buttons_enabled() const { return write_enabled_; }
  int32_t refresh_count() const { return refresh_count_; }

  // ---- What the rows write into the grid ----
  void set_caption_cell(int32_t grid_row, const std::string& text) override;
  void set_value_cell(int32_t grid_row, const std::string& text) override;
  void set_write_buttons(bool enabled) override;
  void set_zero_imu_button(bool enabled) override { view_.set_zero_imu_button(enabled); }
  void update_copy_button() override;
  void set_commit_target(tvodudoduz_parameter* row) override { commit_target_ = row; }
  void request_drop_down(bool open) override { drop_down_request_ = open; }
  void show_combo_selection(int32_t position) override { view_.show_combo_selection(position); }
  void show_editor_number(double value) override { view_.show_editor_number(value); }
  bool text_editor_visible() const override { return view_.text_editor_visible(); }
  void show_check_box(tvodudoduz_parameter& row, const row_check_box& box) override { view_.show_check_box(row, box); }

  // Shared by every presenter: counts the blink ticks of Write changes.
  static uint8_t write_blink_counter;

 protected:
  trobot_vodudoduz_parameters_basedev* shown() const { return list_ ? list_->shown_device() : nullptr; }
  bool ctrl() const { return view_.ctrl_held(); }

  parameter_grid_view& view_;

 private:
  bool cell_row_valid(int32_t row) const { return row >= 0 && row < view_.row_count(); }
  // Every row of the shown tree changes (written, reverted); the buttons and grid follow.
  template <class F>
  void on_shown_tree(F change);

  tsymb_vodudoduz_devices_list* list_ = nullptr;
  tvodudoduz_parameter* commit_target_ = nullptr;
  int32_t edit_row_ = -1;
  bool editor_lock_ = false;
  bool relayout_at_refresh_ = false;
  bool relayout_at_tick_ = false;
  bool drop_down_request_ = false;
  bool editing_ = false;
  bool combo_closed_up_ = false;
  bool write_enabled_ = false;
  int32_t refresh_count_ = 0;
  editor_kind open_kind_ = editor_kind::none;
};

}  // namespace vz
