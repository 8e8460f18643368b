/*
 * Builds the window once and then refills its chart from one stored analysis. An arriving log is
 * analysed into log_, written to the CSV file, then drawn and shown; an edited scale or distance
 * max only runs the redraw on the same log_. The curves are plotted against the distance axis, so
 * scaling happens as the points are copied, and the two right axes are relabelled to match. The
 * style table, the series list and the redraw's source and scale arrays are matched by position
 * and must keep the same order.
 */
#include "live/imu_log/window/imu_fusion_log_window.h"

#include <QChart>
#include <QChartView>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "base/logs/events_log.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "base/util/replace_file.h"

namespace vz {

namespace {

constexpr double kAccelScaleFactor = 0.2;  // the IMU scale times this is the acceleration curve's scale
// The distance axis has this range only until the first redraw, which takes it from the distance
// max edit.
constexpr double kStartDistanceMax = 2.5;
// The time axis keeps this range until a redraw finds points at two or more different times.
constexpr double kStartTimeMax = 100;
constexpr double kEditMax = 100500;

// The name becomes the object name that series() searches for, while the legend is the text the
// operator reads; changing a name breaks lookups by it.
struct series_style {
  const char* name;
  const char* legend;
  QColor colour;
};

// In the order of imu_fusion_chart_data's members.
const series_style kSeries[] = {
    {"imu_tr_wp_series", "IMU fusion distance. m", QColor(255, 140, 0)},
    {"raw_height", "Accelerometer integrated distance. m", QColor(160, 82, 45)},
    {"smoothed_height", "Linear acceleration, g", QColor(0, 160, 0)},
    {"speed_raw_imu", "Speed by IMU accelerometer, m/s", QColor(128, 0, 128)},
    {"speed_imu_fusion", "Speed by IMU fusion, m/s", QColor(255, 0, 255)},
    {"imu_fusion_upd", "Time of IMU fusion update", QColor(192, 192, 192)},
    {"us_upd", "Time of ultrasonic update", QColor(0, 0, 255)},
    {"imu_read_ser", "Time of IMU read start", QColor(0, 170, 170)},
    {"imu_calc_ser", "Time of IMU read end", QColor(220, 20, 60)},
};

// About ten intervals on a step of 1, 2 or 5 times a power of ten.
double tick_step(double span) {
  // Written as a negated test so that NaN is caught along with zero and negative spans, for which
  // the logarithm below has no usable result.
  if (!(span > 0)) return 1;
  const double raw = span / 10;
  // The power of ten at or below the raw step. A span of 30 gives raw 3 and power 1, so the loop
  // passes 1 and 2 and returns 5.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * power) return m * power;
  // Reached when raw lies above 5 times the power: a span of 70 gives raw 7, hence a step of 10.
  return 10 * power;
}

// The axis has no parent here; addAxis() later hands it to the chart, which then owns it.
QValueAxis* make_axis(const char* title, QColor colour) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setLabelsColor(colour);
  axis->setTitleBrush(colour);
  axis->setLabelFormat("%g");
  return axis;
}

// A right axis labelled in its own units: the distance axis's range divided by the scale.
void follow_distance(QValueAxis* axis, const QValueAxis* distance, double scale) {
  // A scale of 0 flattens its curve onto the zero line and would divide by zero below, so the axis
  // is hidden and its range left alone.
  axis->setVisible(scale > 0);
  if (scale > 0) axis->setRange(distance->min() / scale, distance->max() / scale);
}

}  // namespace

// Builds the parts in dependency order: axes before the series that attach to them, and edits
// before the wrappers that watch them. No log is analysed here, so the chart starts with empty
// series.
Timu_fusion_log_graph_form::Timu_fusion_log_graph_form(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Timu_fusion_log_graph_form");
  setWindowTitle("IMU fusion log");

  auto* panel_ctrl = new QWidget(this);
  panel_ctrl->setObjectName("panel_ctrl");
  auto* ctrl_layout = new QHBoxLayout(panel_ctrl);
  msg_label_ = new QLabel(panel_ctrl);
  msg_label_->setObjectName("msg_label");
  msg_label_->hide();
  ctrl_layout->addWidget(msg_label_);

  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignRight);
  distance_axis_ = make_axis("Distance, m", QColor(255, 140, 0));
  time_axis_ = make_axis("milliseconds", Qt::black);
  accel_axis_ = make_axis("Accel. g", QColor(0, 160, 0));
  speed_axis_ = make_axis("Speed, m/s", QColor(255, 0, 255));
  // An axis has to belong to the chart before a series can attach to it, so the four are added
  // ahead of the loop below.
  chart->addAxis(time_axis_, Qt::AlignBottom);
  chart->addAxis(distance_axis_, Qt::AlignLeft);
  chart->addAxis(accel_axis_, Qt::AlignRight);
  chart->addAxis(speed_axis_, Qt::AlignRight);
  distance_axis_->setRange(0, kStartDistanceMax);
  time_axis_->setRange(0, kStartTimeMax);
  // Dynamic ticks sit at an anchor plus multiples of an interval, where the default type would
  // divide the range into a fixed count and give uneven labels.
  time_axis_->setTickType(QValueAxis::TicksDynamic);
  // About ten intervals whatever stretch of time is shown, a zoom included.
  const auto time_ticks = [this](qreal min, qreal max) {
    const double step = tick_step(max - min);
    // The anchor is the multiple of the step at or below the left edge, which keeps labels round
    // after a zoom: for 37 to 137 the step is 10 and the anchor 30, so the first visible tick is
    // 40.
    time_axis_->setTickAnchor(std::floor(min / step) * step);
    time_axis_->setTickInterval(step);
  };
  connect(time_axis_, &QValueAxis::rangeChanged, this, time_ticks);
  // The range was set before the connection was made, so the first ticks are placed by hand.
  time_ticks(0, kStartTimeMax);
  for (const series_style& s : kSeries) {
    auto* line = new QLineSeries;
    line->setObjectName(s.name);
    line->setName(s.legend);
    line->setColor(s.colour);
    // The series joins the chart before its axes are attached, as Qt requires; the chart owns it
    // from here and series_ keeps plain pointers.
    chart->addSeries(line);
    // Every curve is drawn in distance units; the right axes only label the scaled ones.
    line->attachAxis(time_axis_);
    line->attachAxis(distance_axis_);
    // Pushed in kSeries order, which the redraw relies on when it pairs series_[k] with its data.
    series_.push_back(line);
  }
  chart_view_ = new QChartView(chart, this);
  chart_view_->setObjectName("chart_imu");
  chart_view_->setRenderHint(QPainter::Antialiasing);
  // A mark every 2 ms fills the whole run: a drag zooms into a stretch of time, a right
  // click zooms back out.
  chart_view_->setRubberBand(QChartView::HorizontalRubberBand);

  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  auto* form = new QFormLayout(panel1);
  auto add_edit = [&](const char* name, const char* caption) {
    auto* edit = new QLineEdit(panel1);
    edit->setObjectName(name);
    edit->setMaximumWidth(90);
    form->addRow(caption, edit);
    return edit;
  };
  imu_scale_edit_ = add_edit("imu_scale_edit", "IMU scale");
  speed_scale_edit_ = add_edit("speed_scale_edit", "Speed scale");
  distance_max_edit_ = add_edit("distance_max_edit", "Distance max, m");
  // Shared by the three edits: the redraw reads all three values again, whichever one changed.
  auto redraw = [this] { imu_fusion_log_redraw(); };
  imu_scale_ = std::make_unique<tfloatedit_wrap>(imu_scale_edit_, false, panel1, s_rp_num, 0.0f, float(kEditMax),
                                                 0.05f, 3, redraw);
  speed_scale_ = std::make_unique<tfloatedit_wrap>(speed_scale_edit_, false, panel1, s_rp_num, 0.0f,
                                                   float(kEditMax), 0.05f, 3, redraw);
  distance_max_ = std::make_unique<tfloatedit_wrap>(distance_max_edit_, false, panel1, s_rp_num, 0.0f, 1.0f, 1.0f, 3,
                                                    redraw);

  auto* panel_buttond = new QWidget(this);
  panel_buttond->setObjectName("panel_buttond");
  auto* buttons = new QHBoxLayout(panel_buttond);
  update_label_ = new QLabel(panel_buttond);
  update_label_->setObjectName("update_label");
  save_button_ = new QPushButton(panel_buttond);
  save_button_->setObjectName("save_button");
  save_and_close_button_ = new QPushButton(panel_buttond);
  save_and_close_button_->setObjectName("save_and_close_button");
  close_button_ = new QPushButton(panel_buttond);
  close_button_->setObjectName("close_button");
  bind_caption(save_button_, s_gen_save_h);
  bind_caption(save_and_close_button_, s_gen_save_and_close);
  bind_caption(close_button_, s_gen_close_h);
  buttons->addWidget(update_label_, 1);
  buttons->addWidget(save_button_);
  buttons->addWidget(save_and_close_button_);
  buttons->addWidget(close_button_);
  // The CSV file is written when the log arrives: Save has nothing left to do.
  connect(save_and_close_button_, &QPushButton::clicked, this, [this] { hide(); });
  // Closing only hides the window, so its log and settings are still there when the next log shows
  // it again.
  connect(close_button_, &QPushButton::clicked, this, [this] { hide(); });

  auto* middle = new QHBoxLayout;
  middle->addWidget(chart_view_, 1);
  middle->addWidget(panel1, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel_ctrl);
  layout->addLayout(middle, 1);
  layout->addWidget(panel_buttond);
  resize(1400, 700);
}

// Defined here, where tfloatedit_wrap is a complete type; the header only declares it, and the
// unique_ptr members need the full type to delete it.
Timu_fusion_log_graph_form::~Timu_fusion_log_graph_form() = default;

QChart* Timu_fusion_log_graph_form::chart() const { return chart_view_->chart(); }

// Returns null for a name outside kSeries, so a caller with an uncertain name has to check.
QLineSeries* Timu_fusion_log_graph_form::series(const char* name) const {
  for (QLineSeries* s : series_)
    if (s->objectName() == name) return s;
  return nullptr;
}

// The order matters: the file and the chart both read log_, the event line reads the csv_path_
// that write_csv() leaves, and the series are filled before the window appears.
void Timu_fusion_log_graph_form::imu_fusion_log_show(int32_t address, const std::vector<filet_item>& parts) {
  log_ = analyse_imu_fusion_log(parts);
  write_csv();
  log_event("IMU fusion log", "n" + std::to_string(address) + ": " + std::to_string(parts.size()) + " samples, " +
                                  (csv_path_.empty() ? std::string("no CSV file") : csv_path_));
  imu_fusion_log_redraw();
  show();
  raise();
}

// A failed write is logged and goes no further, so the log is still charted.
void Timu_fusion_log_graph_form::write_csv() {
  // Cleared first, so that a failure can't leave the previous arrival's path standing as this
  // one's.
  csv_path_.clear();
  const std::string path = logs_folder() + file_stamp_seconds() + "_imu_test.csv";
  try {
    replace_file(path, imu_fusion_log_csv(log_));
    // Set only after replace_file() has returned without throwing.
    csv_path_ = path;
  } catch (const std::exception& e) {
    log_event("IMU fusion log", std::string("CSV file not written: ") + e.what());
  }
}

// Recomputes the chart points from log_ and replaces the contents of all series. The distance
// range is set first because both right axes are derived from it.
void Timu_fusion_log_graph_form::imu_fusion_log_redraw() {
  distance_axis_->setRange(0, distance_max_->value());
  // With an IMU scale of 1 the acceleration scale is 0.2: 1 g is drawn at 0.2 m, and a distance
  // axis of 0 to 1 m reads 0 to 5 g on the right.
  const double accel_scale = imu_scale_->value() * kAccelScaleFactor;
  const double speed_scale = speed_scale_->value();
  follow_distance(accel_axis_, distance_axis_, accel_scale);
  follow_distance(speed_axis_, distance_axis_, speed_scale);

  const imu_fusion_chart_data data = imu_fusion_chart(log_);
  // Listed in the order of kSeries; a new series needs an entry here, in scales and in kSeries, at
  // the same position.
  const std::vector<imu_fusion_chart_data::point>* sources[] = {
      &data.fusion_distance,  &data.integrated_distance, &data.linear_accel_g,
      &data.integrated_speed, &data.fused_speed,         &data.fusion_update_marks,
      &data.ultrasound_marks, &data.imu_read_marks,      &data.imu_finish_marks};
  // Both speed curves take the same scale so that their heights can be compared. The marks keep 1
  // and so rise to 1 m on the distance axis.
  const double scales[] = {1, 1, accel_scale, speed_scale, speed_scale, 1, 1, 1, 1};
  double x_min = 0, x_max = kStartTimeMax;
  bool any = false;
  for (size_t k = 0; k < series_.size(); ++k) {
    QList<QPointF> points;
    points.reserve(qsizetype(sources[k]->size()));
    for (const auto& p : *sources[k]) {
      points.append(QPointF(p.x, p.y * scales[k]));
      // The first point replaces both starting bounds instead of widening them, so times from 120
      // to 480 give that range and not 0 to 480.
      x_min = any ? std::min(x_min, p.x) : p.x;
      x_max = any ? std::max(x_max, p.x) : p.x;
      any = true;
    }
    // Replacing the whole list notifies the chart once, where appending point by point would do so
    // for every sample.
    series_[k]->replace(points);
  }
  // An empty log, or one with a single time, leaves the axis as it was, since a range of no width
  // can't be drawn. Otherwise the full run is shown again, which also undoes a zoom.
  if (any && x_max > x_min) time_axis_->setRange(x_min, x_max);
}

}  // namespace vz
