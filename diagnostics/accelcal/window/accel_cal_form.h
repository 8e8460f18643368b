// The accelerometer calibration window ("Accelerometer calibration"): the grid of the
// calibration's rows under its Max/Min/Delta/Zero/K summary, the buttons that reset,
// calibrate, save and load, the fill mode and its pause, and the averaging count the
// device's IMU block carries. Created once at start-up; the rows survive closing.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "diagnostics/accelcal/accel_cal.h"
#include "diagnostics/accelcal/accelcal_links.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace vz {

class tintedit_wrap;

// Who takes a finished calibration in place of the selected device (the IMU log window
// while it is open): it reads the class's zero and K triples.
class accel_calibrate_handler {
 public:
  virtual ~accel_calibrate_handler() = default;
  virtual void accel_calibration_result(const taccel_cal_class& calibration) = 0;
};

class Taccel_cal_form : public QWidget {
  Q_OBJECT
 public:
  static constexpr int32_t kAveragingMin = 1, kAveragingMax = 250, kAveragingDefault = 20;

  explicit Taccel_cal_form(accel_cal_devices& devices, QWidget* parent = nullptr);
  ~Taccel_cal_form() override;

  // Shows the window (restored when minimised) and focuses the grid. The first opening, and
  // one after the main window moved to another screen, puts it just under the main
  // window's top left corner.
  void open();
  // A reading of the selected device; dropped while paused.
  void add_sample(float x, float y, float z, uint8_t marker);
  void set_calibrate_hook(accel_calibrate_handler* handler) { hook_ = handler; }
  void clear_calibrate_hook() { hook_ = nullptr; }
  // The pause only holds in auto fill: with its button disabled it stays off.
  void set_pause(bool on);
  bool paused() const { return paused_; }
  // Shift+Space on the map window: the pause switches while the window shows.
  void toggle_pause_key();
  int32_t averaging() const;
  // The selected device's IMU block holds this count: the box shows it, nothing is written.
  void show_averaging(int32_t count);

  // The handlers, callable by tests.
  void table_fill_modeClick();
  void manual_save_line_buttonClick();
  void clear_tab_buttonClick();
  void reset_buttonClick();
  void calibrate_buttonClick();
  void save_buttonClick();
  void load_buttonClick();
  void averaging_changed();

  const taccel_cal_class& calibration() const { return cal_; }
  tintedit_wrap& averaging_wrap() { return *average_wrap_; }

  QTableWidget* calibrat_grid = nullptr;
  QPushButton* reset_button = nullptr;
  QPushButton* calibrate_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* load_button = nullptr;
  QPushButton* clear_tab_button = nullptr;
  QPushButton* manual_save_line_button = nullptr;
  QPushButton* pause_button = nullptr;
  QGroupBox* table_fill_mode = nullptr;
  QRadioButton* manual_fill_radio = nullptr;
  QRadioButton* auto_fill_radio = nullptr;
  QLabel* taverage_label = nullptr;
  QLineEdit* taverage_edit = nullptr;
  QPushButton* close_button = nullptr;

 protected:
  // The file dialogs; tests answer them. Empty: cancelled.
  virtual std::string choose_save_file(const std::string& folder, const std::string& name);
  virtual std::string choose_load_file(const std::string& folder);

 private:
  void show_grid();

  accel_cal_devices& devices_;
  taccel_cal_class cal_;
  std::unique_ptr<tintedit_wrap> average_wrap_;
  accel_calibrate_handler* hook_ = nullptr;
  bool paused_ = false;
  bool placed_ = false;
  const class QScreen* placed_screen_ = nullptr;
};

// "imu_accelerometer_n" + the address in two digits + "_" + stamp + ".acc".
std::string accel_cal_file_name(int32_t address, const std::string& stamp);

}  // namespace vz
