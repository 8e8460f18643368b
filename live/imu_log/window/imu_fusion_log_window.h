// The IMU fusion log window: a received log of a mobile beacon as time charts of the
// fused path and speed beside the accelerometer's own double integration, with the
// comparison written to "<stamp>_imu_test.csv" in the logs folder at each arrival. The
// acceleration and speed curves share the distance axis through their scales (a value v
// is drawn at v x scale, and the right axes are labelled back in their own units), so
// changing a scale redraws without touching the file. Created once at start-up, hidden
// until a log arrives.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "tessaro.h"
#include "live/imu_log/imu_fusion_log.h"

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace vz {

class tfloatedit_wrap;

class Timu_fusion_log_graph_form : public QWidget {
 public:
  explicit Timu_fusion_log_graph_form(QWidget* parent = nullptr);
  ~Timu_fusion_log_graph_form() override;

  // Analyses the log, writes its CSV file, redraws and shows the window.
  void imu_fusion_log_show(int32_t address, const std::vector<filet_item>& parts);
  // The distance axis up to the distance max, then the series refilled at the scales.
  void imu_fusion_log_redraw();

  const imu_fusion_log& log() const { return log_; }
  // The file the last arrival wrote; empty when the write failed.
  const std::string& csv_path() const { return csv_path_; }

  QChart* chart() const;
  QChartView* chart_imu() const { return chart_view_; }
  QValueAxis* distance_axis() const { return distance_axis_; }
  QValueAxis* time_axis() const { return time_axis_; }
  QValueAxis* accel_axis() const { return accel_axis_; }
  QValueAxis* speed_axis() const { return speed_axis_; }
  // The series by object name (imu_tr_wp_series, raw_height, smoothed_height, ...).
  QLineSeries* series(const char* name) const;
  QLineEdit* imu_scale_edit() const { return imu_scale_edit_; }
  QLineEdit* speed_scale_edit() const { return speed_scale_edit_; }
  QLineEdit* distance_max_edit() const { return distance_max_edit_; }
  QPushButton* save_button() const { return save_button_; }
  QPushButton* save_and_close_button() const { return save_and_close_button_; }
  QPushButton* close_button() const { return close_button_; }

 private:
  void write_csv();

  imu_fusion_log log_;
  std::string csv_path_;

  QChartView* chart_view_ = nullptr;
  QValueAxis* distance_axis_ = nullptr;
  QValueAxis* time_axis_ = nullptr;
  QValueAxis* accel_axis_ = nullptr;
  QValueAxis* speed_axis_ = nullptr;
  std::vector<QLineSeries*> series_;
  QLineEdit* imu_scale_edit_ = nullptr;
  QLineEdit* speed_scale_edit_ = nullptr;
  QLineEdit* distance_max_edit_ = nullptr;
  QPushButton* save_button_ = nullptr;
  QPushButton* save_and_close_button_ = nullptr;
  QPushButton* close_button_ = nullptr;
  QLabel* update_label_ = nullptr;
  QLabel* msg_label_ = nullptr;
  std::unique_ptr<tfloatedit_wrap> imu_scale_, speed_scale_, distance_max_;
};

}  // namespace vz
