// The radio spectrum scan window: the selected unit is tuned across the band point by
// point and device 0's RSSI after each tuning charts the spectrum (blue) with the point
// measured last (red). Curves can be captured (green) for comparison, the chart frozen
// while the sweep goes on, and the window saved as a picture. Stays on top, centred.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "diagnostics/radio/spectrum_scan.h"

class QCheckBox;
class QChart;
class QChartView;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace vz {

class tfloatedit_wrap;
class tintedit_wrap;

class Tradio_scan_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tradio_scan_form(radio_devices& devices, QWidget* parent = nullptr);
  ~Tradio_scan_form() override;

  // Shown (restored when minimised), stopped without a command, points rebuilt, unfrozen.
  void open_window();
  // From the device requests: device 0's RSSI of a state-data answer, a scan command
  // answered with success, a scan command that failed.
  void scan_sample(int32_t rssi_dbm);
  void scan_acknowledged();
  void advance_scan_point();

  void set_running(bool on, bool send_stop);
  void set_frozen(bool on);
  void rebuild_scan_points();
  void apply_rssi_range(bool min_edited);
  void apply_series_visibility();
  // The window's picture in the scanner folder; the written path, empty when none.
  std::string save_picture();

  const spectrum_scan& scan() const { return scan_; }
  bool frozen() const { return frozen_; }
  // The captured curves (every series after the spectrum and the current point).
  int capture_count() const;

  QLineEdit* fstart_edit = nullptr;
  QLineEdit* ffinish_edit = nullptr;
  QLineEdit* fstep_edit = nullptr;
  QLineEdit* rssi_max_edit = nullptr;
  QLineEdit* rssi_min_edit = nullptr;
  QCheckBox* show_signal_check = nullptr;
  QCheckBox* show_captures_check = nullptr;
  QPushButton* start_stop_button = nullptr;
  QPushButton* freeze_button = nullptr;
  QPushButton* capture_button = nullptr;
  QPushButton* clear_captures_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* close_button = nullptr;
  QChartView* chart_scan = nullptr;
  QLineSeries* chart_rssi_serie = nullptr;
  QLineSeries* cur_point_serie = nullptr;
  QValueAxis* rssi_axis = nullptr;
  QValueAxis* frequency_axis = nullptr;

  std::unique_ptr<tfloatedit_wrap> fstart_wrap, ffinish_wrap, fstep_wrap;
  std::unique_ptr<tintedit_wrap> rssi_max_wrap, rssi_min_wrap;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void capture();
  void clear_captures();
  void show_point(int32_t index);

  radio_devices& devices_;
  spectrum_scan scan_;
  bool frozen_ = false;
};

}  // namespace vz
