// The distances chart window ("Graph of distances to beacon/rovik"): the distances one
// chosen device measures to up to eight others over the last minute, absolute or as the
// deviation from each curve's mean. Created at start-up with the ring clock running; the
// first opening connects it to the distance table for the rest of the run, and closing
// only hides it, so distances keep being drawn while hidden.
#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "diagnostics/distchart/distance_chart.h"
#include "diagnostics/distchart/distchart_links.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QTimer;
class QChart;
class QChartView;
class QValueAxis;

namespace vz {

class tenumcombo_wrap;
class tenumsvals;
class tintedit_wrap;

class Trange_graph_form : public QWidget, public distance_table_listener {
  Q_OBJECT
 public:
  explicit Trange_graph_form(distance_table_link& table, QWidget* parent = nullptr);
  ~Trange_graph_form() override;

  // Rebuilds the channels, connects to the distance table once, shows the window.
  void open_window();

  // ---- distance_table_listener ----
  void rows_rebuilt() override { rebuild_channels(); }
  void pair_distance(const chart_pair& p) override;

  void rebuild_channels();
  void apply_coupling();
  void apply_scale();
  void clear_buttonClick();
  void Timer1Timer();

  const distance_chart& model() const { return chart_; }
  QLineSeries* series(int channel, chart_curve c) const { return series_[size_t(channel)][size_t(c)]; }
  bool relative() const;
  int beacon_address() const;
  tintedit_wrap& beacon_adr_wrap() { return *beacon_adr_wrap_; }
  tenumcombo_wrap& coupling_wrap() { return *coupling_wrap_; }

  QLabel* beacon_label = nullptr;
  QLineEdit* beacon_adr_edit = nullptr;
  QComboBox* coupling_combo = nullptr;
  QComboBox* scale_selector_abs = nullptr;
  QComboBox* scale_selector_rel = nullptr;
  std::array<QCheckBox*, kChartChannels> rx_checkbox{};
  std::array<QFrame*, kChartChannels> rx_shape{};
  QPushButton* clear_button = nullptr;
  QPushButton* close_button = nullptr;
  QTimer* Timer1 = nullptr;
  QChartView* chart_dist = nullptr;
  QValueAxis* left_axis = nullptr;
  QValueAxis* bottom_axis = nullptr;

 private:
  void refresh_series(int channel, chart_curve c);

  distance_table_link& table_;
  bool subscribed_ = false;
  distance_chart chart_;
  std::array<std::array<QLineSeries*, kChartCurves>, kChartChannels> series_{};
  std::unique_ptr<tintedit_wrap> beacon_adr_wrap_;
  std::unique_ptr<tenumsvals> coupling_values_;
  std::unique_ptr<tenumcombo_wrap> coupling_wrap_;
};

}  // namespace vz
