// The robot test bench window ("Robots multitest"): the 36 rows of the robot under test in
// two grids side by side, coloured by result, the test buttons, the camera question, the
// IMU samples of the last run and the label printing. Created once at start-up, stays on
// top; the model (trobot_bench) holds the rows and runs the stages.
#pragma once

#include <QWidget>

#include <memory>

#include "bench/robot/robot_bench.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace vz {

class tenumcombo_wrap;
class tenumsvals;
class tintedit_wrap;

class Tdevices_db_robot_form : public QWidget, public robot_bench_view {
  Q_OBJECT
 public:
  // results: the robot workbook the bench keeps its rows in (none: nothing is kept).
  explicit Tdevices_db_robot_form(trb_excel_devices_db* results, QWidget* parent = nullptr);
  ~Tdevices_db_robot_form() override;

  // The main menu's entry: shows the window for the selected robot and opens the workbook.
  void show_bench();
  trobot_bench& bench() { return model_; }
  // "Test not finished" shows, and the label button is off, while printing is not allowed.
  void update_print_permission();
  // Asks the print dialog first while setup_printer_check is ticked.
  void print_label_buttonClick();
  void close_buttonClick();
  void Timer1Timer();
  void timer_next_stageTimer();
  // The picture of the label as it prints (tests and the print path).
  label_content label() const { return model_.label(); }

  // robot_bench_view
  bool shown() override { return isVisible(); }
  void show_notice(const std::string& text, uint32_t colour) override;
  void rows_changed() override;
  void controls_changed() override;
  void start_next_stage_timer() override;
  void show_camera_panel(bool on) override;
  bool camera_panel_shown() override;
  void show_camera_count(const std::string& text) override;
  void show_imu_samples(const std::vector<std::string>& accel, const std::vector<std::string>& gyro) override;
  void settings_changed() override;

  QLineEdit* factory_edit = nullptr;
  QComboBox* radio_band_combo = nullptr;
  QLineEdit* tests_folder_edit = nullptr;
  QTableWidget* test_grid1 = nullptr;
  QTableWidget* test_grid2 = nullptr;
  QLabel* notify_label = nullptr;
  QPushButton* start_all_button = nullptr;
  QPushButton* start_remained_button = nullptr;
  QPushButton* stop_test_button = nullptr;
  QPushButton* print_label_button = nullptr;
  QPushButton* close_button = nullptr;
  QPushButton* imu_test_button = nullptr;
  QPushButton* omni_left_test_button = nullptr;
  QPushButton* omni_right_test_button = nullptr;
  QPushButton* motors_test_button = nullptr;
  QPushButton* sonar_left_test_button = nullptr;
  QPushButton* sonar_right_test_button = nullptr;
  QPushButton* speaker_left_button = nullptr;
  QPushButton* speaker_right_button = nullptr;
  QPushButton* buzzer_button = nullptr;
  QPushButton* lidars_test_button = nullptr;
  QPushButton* camera_hdmi_button = nullptr;
  QPushButton* wifi_test_button2 = nullptr;
  QLineEdit* min_wifi_rssi_edit = nullptr;
  QCheckBox* setup_printer_check = nullptr;
  QWidget* camera_test_panel = nullptr;
  QPushButton* camera_yes = nullptr;
  QPushButton* camera_no = nullptr;
  QLabel* camera_count_label = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
  QCheckBox* manual_imu_check = nullptr;
  QLabel* test_not_finished_label = nullptr;
  QTimer* timer_next_stage = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void tests_folder_entered();

  trb_excel_devices_db* results_;
  trobot_bench model_;
  std::unique_ptr<tenumsvals> band_values_;
  std::unique_ptr<tenumcombo_wrap> band_wrap_;
  std::unique_ptr<tintedit_wrap> min_rssi_wrap_;
  bool placed_ = false;
};

}  // namespace vz
