/*
 * Shows live sensor samples as curves in three windows, for gyroscope, magnetometer and
 * accelerometer, built on one shared base window. A sample goes first into a ring or an averaging
 * model, which returns the index of the point to overwrite; the same point of each curve is then
 * replaced, and in "auto" the vertical axis grows if the value lies outside it. A one-second
 * timer, started by open() and stopped by closing, checks the device, expires the message and
 * refits the axis. Curves must exist before their check boxes are made or points are written to
 * them.
 */
#include "diagnostics/imucharts/window/sensor_chart_forms.h"

#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_ids.h"
#include "base/util/date_time.h"

namespace vz {

namespace {

// Two seconds as a fraction of a day, about 0.000023, because it is added to now_local_days().
constexpr double kMessageSeconds = 2.0 / 86400.0;
QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Builds what all three windows share and leaves the timer stopped. The derived constructors then
// add their curves, side widgets and extra buttons, so this layout must exist before their bodies
// run.
Tsensor_chart_form::Tsensor_chart_form(sensor_kind kind, const char* name, const char* caption, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), kind_(kind) {
  setObjectName(name);
  setWindowTitle(caption);
  auto* root = new QVBoxLayout(this);
  msg_label = new QLabel(this);
  msg_label->setObjectName("msg_label");
  msg_label->setStyleSheet("QLabel { color: #FF0000; }");
  msg_label->setFixedHeight(26);
  msg_label->hide();
  root->addWidget(msg_label);

  scale_selector = new QButtonGroup(this);
  auto* scale_row = new QHBoxLayout;
  const std::vector<std::string> items = sensor_scale_items(kind);
  for (size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(qs(items[i]), this);
    // The button id is the item's index in the scale list, which lets checkedId() be passed
    // straight to sensor_scale_value().
    scale_selector->addButton(b, int(i));
    scale_row->addWidget(b);
  }
  scale_selector->button(sensor_scale_default(kind))->setChecked(true);
  // idClicked comes only from a user's click. Code that checks a scale button itself has to call
  // apply_scale() afterwards.
  connect(scale_selector, &QButtonGroup::idClicked, this, [this] { apply_scale(); });
  root->addLayout(scale_row);

  chart_ = new QChart;
  chart_->legend()->setVisible(kind == sensor_kind::compass);
  axis_x_ = new QValueAxis(chart_);
  axis_x_->setRange(0, 100);
  axis_y_ = new QValueAxis(chart_);
  if (kind == sensor_kind::accelerometer) axis_y_->setLabelFormat("%.0f");
  chart_->addAxis(axis_x_, Qt::AlignBottom);
  chart_->addAxis(axis_y_, Qt::AlignLeft);
  chart_view = new QChartView(chart_, this);
  chart_view->setObjectName("chart");
  auto* middle = new QHBoxLayout;
  middle->addWidget(chart_view, 1);
  side_ = new QVBoxLayout;
  // The compass shows no side column; its unused layout still belongs to the window, so
  // it goes with it.
  if (kind != sensor_kind::compass)
    middle->addLayout(side_);
  else
    side_->setParent(this);
  root->addLayout(middle, 1);

  buttons_ = new QHBoxLayout;
  clear_button = new QPushButton("Clear", this);
  clear_button->setObjectName("clear_button");
  close_button = new QPushButton("Close", this);
  close_button->setObjectName("close_button");
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  buttons_->addWidget(clear_button);
  buttons_->addStretch(1);
  buttons_->addWidget(close_button);
  root->addLayout(buttons_);

  timer1_ = new QTimer(this);
  timer1_->setInterval(1000);
  // Timer1Timer() is virtual, so the compass runs its own version from this same connection.
  connect(timer1_, &QTimer::timeout, this, [this] {
    Timer1Timer();
    if (auto_scale()) apply_scale();
  });
}

Tsensor_chart_form::~Tsensor_chart_form() = default;

// Makes a curve of fixed length with every y at zero; later samples change points but never add
// any. With first_x 1 and 50 points, x runs from 1 to 50.
void Tsensor_chart_form::add_series(const char* title, const QColor& colour, int32_t points, double first_x) {
  auto* s = new QLineSeries(chart_);
  s->setName(title);
  QPen pen(colour);
  pen.setWidth(kind_ == sensor_kind::compass ? 2 : 1);
  s->setPen(pen);
  QList<QPointF> p;
  p.reserve(points);
  for (int32_t i = 0; i < points; ++i) p.append(QPointF(first_x + i, 0));
  s->replace(p);
  chart_->addSeries(s);
  // A series can be attached to an axis only after both belong to the chart, so addSeries() has to
  // come first.
  s->attachAxis(axis_x_);
  s->attachAxis(axis_y_);
  series.push_back(s);
}

// Pairs titles with curves by index and stops at the shorter list, so it has to follow the
// add_series() calls. The closing stretch keeps the boxes at the top of the side column.
void Tsensor_chart_form::add_series_checks(const std::vector<std::string>& titles) {
  for (size_t i = 0; i < titles.size() && i < series.size(); ++i) {
    auto* c = new QCheckBox(qs(titles[i]), this);
    c->setChecked(true);
    const QColor colour = series[i]->pen().color();
    c->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(colour.name()));
    // The box remembers an index, not a pointer, so the order of series must not change once the
    // boxes exist.
    connect(c, &QCheckBox::toggled, this, [this, i](bool on) { series[i]->setVisible(on); });
    side_->addWidget(c);
    series_checks.push_back(c);
  }
  side_->addStretch(1);
}

// Changes only the y values and keeps the curve's length: surplus values are ignored and points
// without a value keep their old one. The index must be valid. Replacing the whole list at once
// avoids a chart update for each point.
void Tsensor_chart_form::set_points(size_t index, const std::vector<double>& y) {
  QList<QPointF> p = series[index]->points();
  for (qsizetype i = 0; i < p.size() && size_t(i) < y.size(); ++i) p[i].setY(y[size_t(i)]);
  series[index]->replace(p);
}

void Tsensor_chart_form::open() {
  const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
  // The position is an offset from the main window's corner. While both windows stay on the same
  // screen, a place chosen by the user is kept.
  if (main && (!placed_ || main->screen() != screen())) move(main->x() + dx_, main->y() + dy_);
  placed_ = true;
  message_time_ = 0;
  timer1_->start();
  show();
  raise();
  // Constructors do not apply a fixed scale, so the axis gets it here at the first opening. In
  // "auto" this also takes in samples that arrived while the window was closed.
  apply_scale();
}

void Tsensor_chart_form::closeEvent(QCloseEvent* event) {
  timer1_->stop();
  event->accept();
}

// Each call moves the expiry on. A device check that fails every second therefore keeps the
// message up: shown at second 0 it would expire at 2, but the check at second 1 moves that to 3.
void Tsensor_chart_form::show_message(const std::string& text) {
  msg_label->show();
  msg_label->setText(qs(text));
  message_time_ = now_local_days() + kMessageSeconds;
}

void Tsensor_chart_form::expire_message(double now_days) {
  // Zero means that no expiry is pending.
  if (message_time_ != 0 && now_days > message_time_) {
    message_time_ = 0;
    msg_label->hide();
  }
}

bool Tsensor_chart_form::auto_scale() const {
  return sensor_scale_value(kind_, scale_selector->checkedId()) == 0;
}

// Expects the sample to be in the curves already, because apply_scale() reads the range from them.
// One value outside the axis is enough, since the refit covers all points; values inside cost no
// scan.
void Tsensor_chart_form::follow_auto_scale(std::span<const double> values) {
  if (!auto_scale()) return;
  for (double v : values)
    if (v < axis_y_->min() || v > axis_y_->max()) {
      apply_scale();
      return;
    }
}

// A non-zero scale s gives the symmetric range -s to s. Zero fits the axis to the lowest and
// highest point of all curves, including those hidden by their check boxes.
void Tsensor_chart_form::apply_scale() {
  const int32_t s = sensor_scale_value(kind_, scale_selector->checkedId());
  if (s == 0) {
    double lo = 0, hi = 0;
    bool any = false;
    for (QLineSeries* line : series)
      for (const QPointF& p : line->points()) {
        lo = any ? std::min(lo, p.y()) : p.y();
        hi = any ? std::max(hi, p.y()) : p.y();
        any = true;
      }
    // Keeps the axis from having no height: curves that are all zero give 0 to 1, and a flat 7
    // gives 7 to 8.
    if (hi <= lo) hi = lo + 1;
    axis_y_->setRange(lo, hi);
  } else {
    axis_y_->setRange(-s, s);
  }
}

bool Tsensor_chart_form::run_device_check(const sensor_device_facts& f) {
  const sensor_check_result r = sensor_device_check(kind_, f);
  if (r.ok)
    msg_label->hide();
  else
    show_message(r.text);
  return r.ok;
}

void Tsensor_chart_form::Timer1Timer() {
  // The accelerometer is left out because its check arrives through show_device_status(). facts is
  // tested first, as calling an empty std::function throws; without a result the message stays as
  // it is.
  if (kind_ != sensor_kind::accelerometer && facts) {
    if (const std::optional<sensor_device_facts> f = facts()) run_device_check(*f);
  }
  expire_message(now_local_days());
}

// ---- Gyroscope ----

Tgyro_data_form::Tgyro_data_form(QWidget* parent)
    : Tsensor_chart_form(sensor_kind::gyroscope, "Tgyro_data_form", "Gyroscope data", parent) {
  dx_ = 160;
  dy_ = 127;
  resize(563, 380);
  add_series("X", Qt::red, sensor_ring::kPoints, 0);
  add_series("Y", Qt::green, sensor_ring::kPoints, 0);
  add_series("Z", Qt::blue, sensor_ring::kPoints, 0);
  add_series_checks({"X", "Y", "Z"});
  drift_panel = new QWidget(this);
  drift_panel->setObjectName("drift_panel");
  auto* dl = new QVBoxLayout(drift_panel);
  calc_drift_button = new QPushButton("Calc drigt", drift_panel);
  calc_drift_button->setObjectName("calc_drift_button");
  dl->addWidget(calc_drift_button);
  for (auto& l : drift_labels) {
    l = new QLabel("0.0", drift_panel);
    dl->addWidget(l);
  }
  // Comes after the stretch added by add_series_checks(), so the panel sits at the bottom of the
  // side column.
  side_->addWidget(drift_panel);
  gyro_ang_z_label = new QLabel("0.0", this);
  gyro_ang_z_label->setObjectName("gyro_ang_z_label");
  gyro_z_test_button = new QPushButton("Z zero", this);
  gyro_z_test_button->setObjectName("gyro_z_test_button");
  turbo_check = new QCheckBox("Turbo", this);
  turbo_check->setObjectName("turbo_check");
  turbo_check->setChecked(true);
  // The row already holds Clear, a stretch and Close. Inserting at 1, 2 and 3 gives Clear, Z zero,
  // angle, Turbo, stretch, Close.
  buttons_row()->insertWidget(1, gyro_z_test_button);
  buttons_row()->insertWidget(2, gyro_ang_z_label);
  buttons_row()->insertWidget(3, turbo_check);
  timer_drift_ = new QTimer(this);
  timer_drift_->setInterval(1000);
  connect(timer_drift_, &QTimer::timeout, this, [this] { timer_driftTimer(); });
  connect(calc_drift_button, &QPushButton::clicked, this, [this] { calc_drift_buttonClick(); });
  connect(gyro_z_test_button, &QPushButton::clicked, this, [this] {
    drift_.zero_z();
    gyro_ang_z_label->setText(qs(drift_.z_text()));
  });
  connect(clear_button, &QPushButton::clicked, this, [this] { clear_buttonClick(); });
  interface_mode_changed(false);
}

void Tgyro_data_form::add_sample(int32_t x, int32_t y, int32_t z) {
  const int32_t at = ring_.add(x, y, z);
  const double v[3] = {double(x), double(y), double(z)};
  // These curves start at x 0, so the index serves as x too: index 5 is the point at x 5.
  for (size_t s = 0; s < 3; ++s) series[s]->replace(at, at, v[s]);
  follow_auto_scale(v);
}

void Tgyro_data_form::clear_buttonClick() {
  ring_.clear();
  // The curves are copied from the ring, so the ring has to be cleared first.
  for (size_t s = 0; s < 3; ++s) set_points(s, ring_.series()[s]);
  if (auto_scale()) apply_scale();
}

void Tgyro_data_form::update_angles(int32_t ax, int32_t ay, int32_t az) {
  drift_.update_angles(ax, ay, az);
  gyro_ang_z_label->setText(qs(drift_.z_text()));
  // The drift labels change only during a measurement, so the last results stay readable after it
  // ends.
  if (drift_.running()) {
    const auto texts = drift_.drift_texts();
    for (size_t i = 0; i < 3; ++i) drift_labels[i]->setText(qs(texts[i]));
  }
}

void Tgyro_data_form::calc_drift_buttonClick() {
  drift_.toggle();
  if (drift_.running())
    timer_drift_->start();
  else
    timer_drift_->stop();
}

void Tgyro_data_form::timer_driftTimer() {
  // tick() returns false when the measurement is over, and the timer stops itself. The button then
  // shows the count as it stands after this tick.
  if (!drift_.tick()) timer_drift_->stop();
  calc_drift_button->setText(QString::number(drift_.seconds()));
}

void Tgyro_data_form::interface_mode_changed(bool admin) {
  gyro_ang_z_label->setVisible(admin);
  gyro_z_test_button->setVisible(admin);
  drift_panel->setVisible(admin);
}

// ---- Magnetometer ----

Tcompass_data_form::Tcompass_data_form(QWidget* parent)
    : Tsensor_chart_form(sensor_kind::compass, "Tcompass_data_form", "Compass data", parent) {
  resize(545, 267);
  connect(clear_button, &QPushButton::clicked, this, [this] { clear_buttonClick(); });
}

// Creates the curves at the first opening only; later openings find them in place and keep their
// points.
void Tcompass_data_form::open() {
  if (series.empty()) {
    add_series("X", Qt::red, sensor_ring::kPoints, 0);
    add_series("Y", QColor(0x20, 0x9F, 0xDF), sensor_ring::kPoints, 0);
    add_series("Z", Qt::magenta, sensor_ring::kPoints, 0);
  }
  Tsensor_chart_form::open();
}

void Tcompass_data_form::add_sample(int32_t x, int32_t y, int32_t z) {
  // ignore_ starts true and only Timer1Timer() changes it, so samples are dropped until a device
  // check has passed.
  if (ignore_) return;
  const int32_t at = ring_.add(x, y, z);
  // Before the first opening there are no curves to write to, though the ring has already taken
  // the sample.
  if (series.size() < 3) return;
  const double v[3] = {double(x), double(y), double(z)};
  for (size_t s = 0; s < 3; ++s) series[s]->replace(at, at, v[s]);
  follow_auto_scale(v);
}

// Replaces the base version so that the result of the check also decides whether samples are
// accepted. Without facts the previous decision stands.
void Tcompass_data_form::Timer1Timer() {
  if (facts)
    if (const std::optional<sensor_device_facts> f = facts()) ignore_ = !run_device_check(*f);
  expire_message(now_local_days());
}

void Tcompass_data_form::clear_buttonClick() {
  ring_.clear();
  for (size_t s = 0; s < series.size(); ++s) set_points(s, ring_.series()[s]);
  if (auto_scale()) apply_scale();
}

// ---- Accelerometer ----

Taccel_data_form::Taccel_data_form(QWidget* parent)
    : Tsensor_chart_form(sensor_kind::accelerometer, "Taccel_data_form", "Accelerometer data", parent) {
  resize(594, 342);
  // The order of these six curves must match model_.series(), because add_sample() pairs them by
  // index.
  add_series("X", Qt::red, accel_chart_model::kMinPoints, 1);
  add_series("Y", Qt::green, accel_chart_model::kMinPoints, 1);
  add_series("Z", Qt::blue, accel_chart_model::kMinPoints, 1);
  add_series("Xav", Qt::magenta, accel_chart_model::kMinPoints, 1);
  add_series("Yav", QColor(0x00, 0x40, 0x00), accel_chart_model::kMinPoints, 1);
  add_series("Zav", QColor(0x00, 0x00, 0x80), accel_chart_model::kMinPoints, 1);
  add_series_checks({"X", "Y", "Z", "Xav", "Yav", "Zav"});
  save_button = new QPushButton("Save", this);
  save_button->setObjectName("save_button");
  average_accel_edit = new QLineEdit(this);
  average_accel_edit->setObjectName("average_accel_edit");
  average_accel_edit->setMaximumWidth(60);
  num_points_edit = new QLineEdit(this);
  num_points_edit->setObjectName("num_points_edit");
  num_points_edit->setMaximumWidth(60);
  buttons_row()->insertWidget(1, save_button);
  buttons_row()->insertWidget(2, new QLabel("Averaging, samples", this));
  buttons_row()->insertWidget(3, average_accel_edit);
  buttons_row()->insertWidget(4, new QLabel("Number of samples", this));
  buttons_row()->insertWidget(5, num_points_edit);
  average_wrap_ = std::make_unique<tintedit_wrap>(average_accel_edit, false, nullptr, s_rp_num, 1, 100, 1,
                                                  [this] { model_.set_averaging(average_wrap_->value()); });
  points_wrap_ = std::make_unique<tintedit_wrap>(num_points_edit, false, nullptr, s_rp_num, accel_chart_model::kMinPoints,
                                                 accel_chart_model::kMaxPoints, accel_chart_model::kMinPoints,
                                                 [this] { reset_chart(); });
  connect(clear_button, &QPushButton::clicked, this, [this] { reset_chart(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_buttonClick(); });
  // Has to follow the creation of both edit wrappers, as reset_chart() reads their values.
  reset_chart();
}

// Defined here because the header only declares tintedit_wrap, and unique_ptr needs the complete
// type to delete it.
Taccel_data_form::~Taccel_data_form() = default;

void Taccel_data_form::reset_chart() {
  model_.set_averaging(average_wrap_->value());
  model_.reset_chart(points_wrap_->value());
  // The length is read back from the model so that curves and model agree. The horizontal axis
  // spans at least 100: 400 points give 0 to 400, while 60 would still give 0 to 100.
  const int32_t n = model_.points();
  axis_x_->setRange(0, std::max(100, n));
  for (QLineSeries* s : series) {
    QList<QPointF> p;
    p.reserve(n);
    for (int32_t i = 0; i < n; ++i) p.append(QPointF(i + 1, 0));
    s->replace(p);
  }
  if (auto_scale()) apply_scale();
}

void Taccel_data_form::add_sample(float x, float y, float z) {
  model_.set_averaging(average_wrap_->value());
  const int32_t at = model_.add_sample(x, y, z);
  // A negative index means that this sample yields no point to draw, so the curves stay unchanged.
  if (at < 0) return;
  double v[6];
  for (size_t s = 0; s < 6; ++s) {
    v[s] = model_.series()[s][size_t(at)];
    // x is one more than the index because these curves start at 1: index 0 is the point at x 1.
    series[s]->replace(at, at + 1, v[s]);
  }
  follow_auto_scale(v);
}

void Taccel_data_form::save_buttonClick() {
  const std::string folder = picture_folder ? picture_folder() : std::string();
  const std::string date = picture_date ? picture_date() : std::string("0000_00_00");
  last_picture_ = accel_picture_name(folder, date, picture_counter_);
  // The grabbed area leaves out the last column and row, so a window of 594 by 342 gives 593 by
  // 341 at a pixel ratio of 1.
  const QImage image = grab(QRect(0, 0, width() - 1, height() - 1)).toImage().convertToFormat(QImage::Format_RGB888);
  image.save(qs(last_picture_), "PNG");
  ++picture_counter_;
}

}  // namespace vz
