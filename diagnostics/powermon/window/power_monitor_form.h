// The power monitor window ("Power monitoring"): the supply voltage of the network's
// devices over hours, a chart line per device and a CSV line every 30 s. Created once at
// start-up; a run goes on while the window is closed, until Stop.
#pragma once

#include <QWidget>

#include <memory>

#include "diagnostics/powermon/power_monitor.h"
#include "diagnostics/powermon/powermon_links.h"

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QTimer;
class QValueAxis;

namespace vz {

class tfloatedit_wrap;

class Tpower_monitor_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tpower_monitor_form(power_monitor_links& links, QWidget* parent = nullptr);
  ~Tpower_monitor_form() override;

  // Shows the window (restored when minimised) and starts the elapsed-time label.
  void open_window();
  // A state answer's supply voltage of the device at the radio address; dropped outside
  // a run and for devices the run does not monitor.
  void add_voltage(uint8_t address, float volts);
  void set_running(bool on);
  void begin_run();
  // The voltage axis takes vmin..vmax when vmax is above vmin.
  void apply_range();
  // Handlers of the buttons and timers, callable by tests.
  void Timer1Timer();
  void Timer2Timer();
  // Saves the window's picture into the data folder; the file's name, empty on failure.
  std::string save_picture();

  const tpower_monitor& model() const { return model_; }
  QLineSeries* series(size_t entry) const { return entry < series_.size() ? series_[entry] : nullptr; }
  tfloatedit_wrap& vmin_wrap() { return *vmin_wrap_; }
  tfloatedit_wrap& vmax_wrap() { return *vmax_wrap_; }

  QLineEdit* vmin_edit = nullptr;
  QLineEdit* vmax_edit = nullptr;
  QPushButton* v4_buton = nullptr;
  QPushButton* v12_buton = nullptr;
  QLabel* time_label = nullptr;
  QChartView* chart_power = nullptr;
  QValueAxis* left_axis = nullptr;
  QValueAxis* bottom_axis = nullptr;
  QLineEdit* column_separator_edit = nullptr;
  QLineEdit* decimal_separator_edit = nullptr;
  QPushButton* start_button = nullptr;
  QPushButton* stop_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* close_button = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void set_range(double vmin, double vmax);

  power_monitor_links& links_;
  tpower_monitor model_;
  std::vector<QLineSeries*> series_;
  std::unique_ptr<tfloatedit_wrap> vmin_wrap_, vmax_wrap_;
  bool placed_ = false;
};

}  // namespace vz
