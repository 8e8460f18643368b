// The sensor chart windows of the selected device: gyroscope ("Gyroscope data"), magnetometer
// ("Compass data") and accelerometer ("Accelerometer data"). One family: a red message line
// that says why the selected device cannot feed the window, a scale selector, a chart whose
// fixed points each sample overwrites in turn, Clear and Close. The gyroscope adds its Z angle
// and a 30-second drift measurement, the accelerometer its averaged curves, the number of
// points and a picture. Created once at start-up; the curves survive closing.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "diagnostics/imucharts/sensor_charts.h"

class QButtonGroup;
class QCloseEvent;
class QHBoxLayout;
class QVBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

namespace vz {

class tintedit_wrap;

class Tsensor_chart_form : public QWidget {
  Q_OBJECT
 public:
  Tsensor_chart_form(sensor_kind kind, const char* name, const char* caption, QWidget* parent);
  ~Tsensor_chart_form() override;

  // Places (once, and again when the main window moved to another screen), shows and runs
  // the window's second timer.
  virtual void open();
  // Red message for 2 s.
  void show_message(const std::string& text);
  void apply_scale();
  // "auto" is selected: the vertical axis follows the values.
  bool auto_scale() const;
  // The device check with the facts as they stand; true when the device can feed the window.
  bool run_device_check(const sensor_device_facts& facts);
  // The second timer's work.
  virtual void Timer1Timer();
  void expire_message(double now_days);

  // What the device check looks at; empty: no device list yet.
  std::function<std::optional<sensor_device_facts>()> facts;

  QLabel* msg_label = nullptr;
  QButtonGroup* scale_selector = nullptr;
  QChartView* chart_view = nullptr;
  QPushButton* clear_button = nullptr;
  QPushButton* close_button = nullptr;
  std::vector<QLineSeries*> series;
  std::vector<QCheckBox*> series_checks;

  double message_time() const { return message_time_; }
  QValueAxis* axis_y() const { return axis_y_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void add_series(const char* title, const QColor& colour, int32_t points, double first_x);
  void add_series_checks(const std::vector<std::string>& titles);
  // The bottom button row, for the members' extras.
  QHBoxLayout* buttons_row() const { return buttons_; }
  void set_points(size_t series_index, const std::vector<double>& y);
  // After a sample went in: in "auto", a value beyond the axis widens it at once (the
  // once-a-second fit narrows it again).
  void follow_auto_scale(std::span<const double> values);

  sensor_kind kind_;
  QTimer* timer1_ = nullptr;
  QChart* chart_ = nullptr;
  QValueAxis* axis_x_ = nullptr;
  QValueAxis* axis_y_ = nullptr;
  QVBoxLayout* side_ = nullptr;
  QHBoxLayout* buttons_ = nullptr;
  double message_time_ = 0;
  bool placed_ = false;
  int32_t dx_ = 8, dy_ = 119;
};

class Tgyro_data_form : public Tsensor_chart_form {
  Q_OBJECT
 public:
  explicit Tgyro_data_form(QWidget* parent = nullptr);
  void add_sample(int32_t x, int32_t y, int32_t z);
  void update_angles(int32_t ax, int32_t ay, int32_t az);
  void clear_buttonClick();
  void calc_drift_buttonClick();
  void timer_driftTimer();
  void interface_mode_changed(bool admin);
  const sensor_ring& ring() const { return ring_; }
  const gyro_angle_drift& drift() const { return drift_; }

  QLabel* gyro_ang_z_label = nullptr;
  QPushButton* gyro_z_test_button = nullptr;
  QCheckBox* turbo_check = nullptr;
  QWidget* drift_panel = nullptr;
  QPushButton* calc_drift_button = nullptr;
  std::array<QLabel*, 3> drift_labels{};

 private:
  sensor_ring ring_;
  gyro_angle_drift drift_;
  QTimer* timer_drift_ = nullptr;
};

class Tcompass_data_form : public Tsensor_chart_form {
  Q_OBJECT
 public:
  explicit Tcompass_data_form(QWidget* parent = nullptr);
  void open() override;
  void add_sample(int32_t x, int32_t y, int32_t z);
  void Timer1Timer() override;
  void clear_buttonClick();
  bool ignoring() const { return ignore_; }
  const sensor_ring& ring() const { return ring_; }

 private:
  sensor_ring ring_;
  bool ignore_ = true;
};

class Taccel_data_form : public Tsensor_chart_form {
  Q_OBJECT
 public:
  explicit Taccel_data_form(QWidget* parent = nullptr);
  ~Taccel_data_form() override;
  void add_sample(float x, float y, float z);
  void reset_chart();
  // The devices monitor's check, once a second while the window shows.
  void show_device_status(const sensor_device_facts& facts) { run_device_check(facts); }
  void save_buttonClick();
  const accel_chart_model& model() const { return model_; }
  tintedit_wrap& averaging() { return *average_wrap_; }
  tintedit_wrap& points() { return *points_wrap_; }
  // Where pictures go and the date in their names.
  std::function<std::string()> picture_folder;
  std::function<std::string()> picture_date;
  const std::string& last_picture() const { return last_picture_; }

  QLineEdit* average_accel_edit = nullptr;
  QLineEdit* num_points_edit = nullptr;
  QPushButton* save_button = nullptr;

 private:
  accel_chart_model model_;
  std::unique_ptr<tintedit_wrap> average_wrap_, points_wrap_;
  int32_t picture_counter_ = 0;
  std::string last_picture_;
};

}  // namespace vz
