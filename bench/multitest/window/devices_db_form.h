// The beacon and modem test bench window ("Devices multitest"): the options of the test,
// the nineteen rows of the device under test with their results in colour, the stage
// buttons and the start, stop and close buttons. Created once at start-up, stays on top;
// the model (tdevices_bench) holds the rows and runs the stages.
#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "base/queue/async_queue_db.h"
#include "bench/multitest/devices_bench.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QTimer;

namespace vz {

class tenumcombo_wrap;
class tenumsvals;
class tintedit_wrap;

// The label of the device under test to the label printer.
class bench_label_printer final : public devices_bench_labels {
 public:
  void print_label(const tdevices_bench& bench) override;
};

class Tdevices_db_form : public QWidget, public devices_bench_view, public mode_dependent {
  Q_OBJECT
 public:
  explicit Tdevices_db_form(devices_bench_devices& devices, QWidget* parent = nullptr);
  ~Tdevices_db_form() override;

  // The main menu's entry: shows the window for the selected device.
  void show_bench();
  tdevices_bench& bench() { return model_; }

  // devices_bench_view
  bool shown() override { return isVisible(); }
  void show_notice(const std::string& text, color_t colour) override;
  void rows_changed() override;
  void controls_changed() override;
  void start_next_stage_timer() override;
  int32_t right_edge() override;
  // mode_dependent: the manual label controls show in interface mode 2.
  void refresh_for_mode() override;
  void settings_changed() override;

  // Handlers.
  void close_buttonClick();
  // Enter in the tests folder edit: a plain folder name is stored and the workbook opens
  // there; anything else is refused with a notice.
  void tests_folder_entered();
  void Timer1Timer();
  void timer_next_stageTimer();
  void test_exec_itemClick();
  // Asks the print dialog first while setup_printer_check is ticked; a cancelled dialog
  // prints nothing.
  void print_label_buttonClick();
  // A press in a value cell: x is the cell's own x (the left half picks, the right runs).
  void grid_pressed(int32_t row, int32_t x, bool right_button, const QPoint& global);
  void grid_double_clicked(int32_t row, int32_t x);
  // The value cell's width (for the halves).
  int32_t value_cell_width() const;
  // "Test not finished" shows, and the label button is off, while printing is not allowed.
  void refresh_print_permission();

  QLineEdit* factory_edit = nullptr;
  QComboBox* radio_band_combo = nullptr;
  QLineEdit* tests_folder_edit = nullptr;
  QCheckBox* omni_checkbox = nullptr;
  QCheckBox* outdoor_checkbox = nullptr;
  QCheckBox* skip_self_test_check = nullptr;
  QCheckBox* metal_check = nullptr;
  QCheckBox* rx1_checkbox = nullptr;
  QTableWidget* test_grid = nullptr;
  QLabel* notify_label = nullptr;
  QPushButton* start_all_button = nullptr;
  QPushButton* start_remained_button = nullptr;
  QPushButton* stop_test_button = nullptr;
  QPushButton* print_label_button = nullptr;
  QPushButton* close_button = nullptr;
  QPushButton* rssi_test_button = nullptr;
  QPushButton* wifi_test_button2 = nullptr;
  QPushButton* rs485_test_button1 = nullptr;
  QPushButton* uart_test_button = nullptr;
  QPushButton* self_calibration_button = nullptr;
  QPushButton* self_oscilloscope_button = nullptr;
  QPushButton* oscilloscope_button = nullptr;
  QPushButton* n_channel_oscill_button = nullptr;
  QLineEdit* min_wifi_rssi_edit = nullptr;
  QCheckBox* setup_printer_check = nullptr;
  QLineEdit* manual_beacon_name = nullptr;
  QCheckBox* manual_imu_check = nullptr;
  QCheckBox* manual_us_freq_check = nullptr;
  QLabel* test_not_finished_label = nullptr;
  QMenu* PopupMenu_grid = nullptr;
  QTimer* timer_next_stage = nullptr;
  QTimer* Timer1 = nullptr;
  int32_t popup_row = -1;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh_titles();
  // The combo shows the bench's band; showing it is no choice of the operator's.
  void show_band();

  tdevices_bench model_;
  std::unique_ptr<tenumsvals> band_values_;
  std::unique_ptr<tenumcombo_wrap> band_wrap_;
  std::unique_ptr<tintedit_wrap> min_rssi_wrap_;
  bool placed_ = false;
  bool showing_band_ = false;
};

}  // namespace vz
