// The parameter panel: the selected device's parameter tree as a flat two-column table
// (captions, values; groups are header rows), the in-cell editors placed over a value
// cell when a row asks for one, the top and lower button bars and the panel's two
// timers. The panel holds no logic: it forwards every event to its presenter, which
// draws the tree and drives the editors through parameter_grid_view. It docks at the
// right edge of the main window or floats. GUI thread only.
#pragma once

#include <QDockWidget>
#include <QPoint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/main_presenter.h"
#include "base/strings/enum_values.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

namespace vz {

class parameter_grid_model;
class tenumcombo_wrap;
class tfloatedit_wrap;
class tintedit_wrap;
class trobots_list;

class Tvodudoduz_symb_form : public QDockWidget, public parameter_grid_view, public main_panel_view {
  Q_OBJECT
 public:
  // Column widths of captions and values, and the panel's width.
  static constexpr int kCaptionWidth = 240;
  static constexpr int kValueWidth = 108;
  static constexpr int kPanelWidth = 403;

  explicit Tvodudoduz_symb_form(QMainWindow* host = nullptr);
  ~Tvodudoduz_symb_form() override;

  tsymb_vodudoduz_processor_main& presenter() { return *presenter_; }
  // The list whose shown device the panel presents.
  void bind_robots_list(trobots_list* list);
  // Docked along the right edge of the host, or floating over the same place.
  void dock(bool docked);
  bool docked() const { return !isFloating(); }
  // Write all is for the modes above the operator's.
  void enable_write_all(bool above_user);
  // Ctrl held (the key or the emulation button): the buttons that then act on all
  // devices read bold at 10 points, else plain at 8.
  void ctrl_changed(bool held);
  // After a script docks, floats or switches Ctrl: the lower bar's rows follow the map
  // window's bottom bar while docked (the Default row level with the modem's button, the
  // map's right-end panel sized so that the Default button stands where its next cell
  // would be); floating, or with no room for that, the rows keep their own places. Does
  // nothing without the map window or while the panel is hidden.
  void arrange_lower_button_rows(QWidget* map_window);
  QWidget* lower_bar() const { return lower_bar_; }
  QToolButton* default_button() const { return default_button_; }
  QToolButton* dock_button() const { return dock_button_; }
  QCheckBox* upload_via_radio_check() const { return upload_via_radio_check_; }

  QTableView* grid() const { return grid_; }
  QLineEdit* float_editor() const { return float_edit_; }
  QLineEdit* int_editor() const { return int_edit_; }
  QLineEdit* text_editor() const { return text_edit_; }
  QLineEdit* masked_editor() const { return masked_edit_; }
  QComboBox* combo_editor() const { return combo_edit_; }
  QToolButton* write_modified_button() const { return write_modified_button_; }
  QToolButton* write_all_button() const { return write_all_button_; }
  QToolButton* reset_button() const { return reset_button_; }
  QToolButton* cancel_button() const { return cancel_button_; }
  QFrame* write_changes_shape() const { return write_shape_; }
  QToolButton* ctrl_emulate_button() const { return ctrl_button_; }
  // The two timers' work: the presenter's tick (and the press feedback) every 100 ms,
  // its refresh every second. Tests stop the timers and call these in their own time.
  void on_tick();
  void on_refresh();
  void stop_timers();

  // ---- parameter_grid_view ----
  void set_row_count(int32_t rows) override;
  int32_t row_count() const override;
  void set_cell_text(int32_t column, int32_t row, const std::string& text) override;
  std::string cell_text(int32_t column, int32_t row) const override;
  int32_t row_under_pointer() const override;
  int32_t top_row() const override;
  // The grid scrolled so that the row is the top one; a row outside the grid changes nothing.
  void set_top_row(int32_t row);
  void repaint_cells() override;
  void set_hint(const std::string& text, bool text_cursor) override;
  void open_editor(const editor_setup& setup, int32_t row) override;
  void hide_editors() override;
  std::string editor_text() const override;
  int32_t combo_position() const override;
  void show_combo_selection(int32_t position) override;
  void show_editor_number(double value) override;
  bool text_editor_visible() const override;
  void set_combo_dropped(bool down) override;
  bool combo_dropped() const override;
  void show_check_box(tvodudoduz_parameter& row, const row_check_box& box) override;
  void set_write_buttons(bool enabled) override;
  void set_zero_imu_button(bool enabled) override;
  void set_write_caption_blank(bool blank) override;
  void show_copy_button(bool visible) override;
  bool ctrl_held() const override;
  void release_ctrl_emulation() override;
  void information_box(const std::string& text) override;

  // ---- main_panel_view ----
  void copy_to_clipboard(const std::string& text) override;
  void set_upload_via_radio(bool checked, bool enabled) override;
  void set_apply_default_after_update(bool checked) override;
  bool upload_via_radio_ticked() const override;
  void place_row_control(row_control control, int32_t grid_row) override;
  void location_trigger_sent() override;

  // The controls that sit on rows of the tree.
  QPushButton* boost_button() const { return boost_button_; }
  QPushButton* wifi_write_button() const { return wifi_write_button_; }
  QFrame* location_trigger_panel() const { return location_trigger_panel_; }
  QToolButton* location_trigger_button() const { return location_trigger_button_; }
  int32_t location_trigger_blink() const { return location_trigger_blink_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The width the operator gives the docked panel is kept in the settings.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build_top_bar(QWidget* bar);
  void build_lower_bar(QWidget* bar);
  void build_editors();
  QLineEdit* open_editor_widget() const;
  // The number box holds a number its wrap can read, inside the row's range.
  bool entry_acceptable(QWidget* box) const;
  QToolButton* speed_button(QWidget* parent, const QString& caption, const QString& hint);

  QMainWindow* host_;
  std::unique_ptr<tsymb_vodudoduz_processor_main> presenter_;
  QTableView* grid_ = nullptr;
  parameter_grid_model* model_ = nullptr;
  QLineEdit* float_edit_ = nullptr;
  QLineEdit* int_edit_ = nullptr;
  QLineEdit* text_edit_ = nullptr;
  QLineEdit* masked_edit_ = nullptr;
  QComboBox* combo_edit_ = nullptr;
  std::unique_ptr<tfloatedit_wrap> float_wrap_;
  std::unique_ptr<tintedit_wrap> int_wrap_;
  std::unique_ptr<tenumcombo_wrap> combo_wrap_;
  tenumsvals combo_values_;
  editor_kind open_kind_ = editor_kind::none;
  QPushButton* read_all_button_ = nullptr;
  QToolButton* write_all_button_ = nullptr;
  QToolButton* write_modified_button_ = nullptr;
  QToolButton* cancel_button_ = nullptr;
  QFrame* write_shape_ = nullptr;
  std::optional<bool> write_caption_blank_;  // as the Write changes button shows it
  QToolButton* reset_button_ = nullptr;
  QToolButton* sleep_button_ = nullptr;
  QToolButton* wakeup_button_ = nullptr;
  QToolButton* time_sync_button_ = nullptr;
  QToolButton* default_button_ = nullptr;
  QToolButton* dock_button_ = nullptr;
  QToolButton* ctrl_button_ = nullptr;
  QToolButton* tutorial_button_ = nullptr;
  QPushButton* zero_imu_button_ = nullptr;
  QToolButton* zero_imu_proxy_ = nullptr;
  QWidget* lower_bar_ = nullptr;
  QPushButton* copy_cpu_id_button_ = nullptr;
  QCheckBox* upload_via_radio_check_ = nullptr;
  QCheckBox* keep_radio_check_ = nullptr;
  QCheckBox* apply_default_check_ = nullptr;
  QPushButton* boost_button_ = nullptr;
  QPushButton* wifi_write_button_ = nullptr;
  QFrame* location_trigger_panel_ = nullptr;
  QToolButton* location_trigger_button_ = nullptr;
  int32_t location_trigger_blink_ = 0;  // 100 ms ticks left of the green face
  void build_row_controls();
  void paint_location_trigger();
  // The check boxes of rows' caption cells, by row: shown only over a row that the shown
  // tree still has at that grid row (a row of another tree, a closed group or a freed
  // tree never gets a click).
  struct caption_box {
    QCheckBox* widget = nullptr;
    row_check_box state;
  };
  std::map<const tvodudoduz_parameter*, caption_box> caption_boxes_;
  tvodudoduz_parameter* live_row_at(int32_t grid_row, const tvodudoduz_parameter* expected) const;
  void place_caption_box(const tvodudoduz_parameter* row, caption_box& box);
  void sync_caption_boxes();
  void caption_box_clicked(const tvodudoduz_parameter* row);

 public:
  // The caption check box shown for a row (tests); nullptr when it has none.
  QCheckBox* caption_check_box(const tvodudoduz_parameter& row) const;
  QTimer* tick_timer_ = nullptr;     // 100 ms
  QTimer* refresh_timer_ = nullptr;  // 1 s
  QPoint pointer_{-1, -1};           // in the grid's viewport; (-1, -1) off the grid
  bool moving_current_ = false;      // the panel itself moves the current cell
  bool entry_refused_ = false;  // the number box's entry being applied is no number or out of range
  bool hiding_ = false;              // the editors are being hidden: their exits commit nothing
};

}  // namespace vz
