// The battery test window ("Battery test"): the mode, eleven group buttons, a chart of the
// voltage change of each device of the running group over ten minutes with a row per
// device beside it (its address, unit, baseline and rate, green or red once the test
// finished), the limits of the verdict, a progress bar and the picture saved into the
// tests' run folder. Created once at start-up; closing the window stops the test.
#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <string>

#include "bench/battery/battery_links.h"
#include "bench/battery/battery_test.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QChartView;
class QImage;
class QPushButton;
class QScrollArea;
class QTimer;
class QValueAxis;

namespace vz {

class tfloatedit_wrap;
class tintedit_wrap;

class Tbattery_test_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tbattery_test_form(battery_test_devices& devices, QWidget* parent = nullptr);
  ~Tbattery_test_form() override;

  // Shows the window (restored when minimised): the save buttons wait for a start in this
  // showing, and the selected mode is applied.
  void show_window();
  bool test_running() const { return model_.running(); }
  int32_t running_group() const { return model_.running_group(); }
  bool discharge_mode() const;
  // A state answer's supply voltage of a device that is no modem, in mV.
  void add_sample(uint8_t address, int32_t millivolts);
  void modem_settings_written() { model_.modem_settings_written(); }
  void hold_sampling();

  // 0 stops; 1..11 starts that group (another group restarts at once).
  void set_running_group(int32_t group);
  // Saves the window's picture into the run folder; the file's name, empty when nothing
  // was written (no group started in this showing, or the write failed).
  std::string save_picture();
  // The window as the picture keeps it, with every row of the list shown.
  QImage picture();
  void save_and_close_buttonClick();
  void check_all_graphs(bool ticked);
  void edit_enable_checkChange();
  void mode_change();
  void Timer1Timer();

  battery_limits limits() const;
  const tbattery_test& model() const { return model_; }
  QLineSeries* series(int32_t row) const { return series_[size_t(row)]; }
  QLabel* row_label(int32_t row) const { return row_labels_[size_t(row)]; }
  QWidget* row_panel(int32_t row) const { return row_panels_[size_t(row)]; }
  QCheckBox* row_check(int32_t row) const { return row_checks_[size_t(row)]; }
  QPushButton* start_button(int32_t group) const { return start_buttons_[size_t(group - 1)]; }
  tintedit_wrap& speed_discharge() { return *speed_discharge_wrap_; }
  tfloatedit_wrap& limit_discharge() { return *limit_discharge_wrap_; }
  tintedit_wrap& speed_charge() { return *speed_charge_wrap_; }
  tfloatedit_wrap& limit_charge() { return *limit_charge_wrap_; }
  // Draws the progress bar; now_seconds paces the idle part's pulse.
  void paint_progress(class QPainter& painter, double now_seconds) const;

  QChartView* chart_power = nullptr;
  QValueAxis* left_axis = nullptr;
  QValueAxis* bottom_axis = nullptr;
  QWidget* Panel1 = nullptr;       // the rows, inside rows_scroll
  QScrollArea* rows_scroll = nullptr;
  QWidget* test_panel = nullptr;
  QPushButton* check_all_graphs_button = nullptr;
  QPushButton* uncheck_all_graphs_button = nullptr;
  QLabel* test_finished_label = nullptr;
  QComboBox* test_mode_combo = nullptr;
  QLabel* raise_fall_label = nullptr;
  QLineEdit* speed_discharge_edit = nullptr;
  QLineEdit* limit_discharge_edit = nullptr;
  QLineEdit* speed_charge_edit = nullptr;
  QLineEdit* limit_charge_edit = nullptr;
  QCheckBox* edit_enable_check = nullptr;
  QPushButton* stop_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* close_button = nullptr;
  QWidget* panel_progress = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_rows();
  void refresh_row(int32_t row);
  void refresh_rows();
  void update_curves();
  void limits_changed();

  battery_test_devices& devices_;
  tbattery_test model_;
  std::array<QLineSeries*, kBatteryRows> series_{};
  std::array<QWidget*, kBatteryRows> row_panels_{};
  std::array<QCheckBox*, kBatteryRows> row_checks_{};
  std::array<QLabel*, kBatteryRows> row_labels_{};
  std::array<QPushButton*, kBatteryGroups> start_buttons_{};
  std::unique_ptr<tintedit_wrap> speed_discharge_wrap_, speed_charge_wrap_;
  std::unique_ptr<tfloatedit_wrap> limit_discharge_wrap_, limit_charge_wrap_;
  bool mode_changed_ = false;
  bool placed_ = false;
};

}  // namespace vz
