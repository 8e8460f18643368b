/*
 * Builds the battery test window and drives the model behind it. set_running_group is the one path
 * for start, stop, close and the end of the ten minutes: it switches the model, the buttons, the
 * timer and the modem's settings in a fixed order. Voltages enter through add_sample, which lets
 * the model judge them and then extends the curve and the row's text. A 100 ms timer moves the
 * progress bar while a test runs. Once the test is finished the rows take verdict colours, which
 * follow later edits of the limits.
 */
#include "bench/battery/window/battery_test_form.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "base/strings/string_ids.h"
#include "base/util/mono_clock.h"
#include "diagnostics/radiostat/window/centred_once.h"

namespace vz {

namespace {

constexpr int kTimerMs = 100;
constexpr int kRowLeft = 38, kRowTop = 8, kRowStep = 20, kRowWidth = 175, kRowHeight = 19;
constexpr int kSwatchLeft = 8, kSwatchWidth = 17, kSwatchHeight = 14, kLabelLeft = 20, kLabelTop = 2;
constexpr double kPulseSeconds = 4, kPulseLow = 128, kPulseHigh = 228;
// Both ranges are in mV against a row's first average, so a charge mostly needs room above zero
// and a discharge below it.
constexpr double kChargeAxisMin = -50, kChargeAxisMax = 200, kDischargeAxisMin = -200, kDischargeAxisMax = 50;

// Series 1..4 blue, green, red and fuchsia, then colours far enough apart to tell 25 curves.
constexpr QRgb kSeriesColours[kBatteryRows] = {
    0x0000FF, 0x008000, 0xFF0000, 0xFF00FF, 0x008080, 0x800000, 0x808000, 0x000080, 0x800080,
    0xFF8000, 0x00C0C0, 0x8080FF, 0x404040, 0xC08000, 0x00C000, 0xC000C0, 0x0080FF, 0x804000,
    0xFF80C0, 0x408080, 0x80C000, 0x4000C0, 0xC04040, 0x808080, 0x00FF80};
// Row backgrounds for the two verdicts, and the background of a limit box that may be edited.
const QColor kPass(0x00, 0xA0, 0x00), kFail(0xE0, 0x00, 0x00), kEditable(0xFF, 0xFF, 0x00);

// Group 11 reads "Test 251..254", since the last address is cut to 254.
QString group_caption(int32_t group) {
  return QStringLiteral("Test %1..%2").arg(battery_group_first(group)).arg(battery_group_last(group));
}

int32_t g_save_counter = 0;  // the pictures saved since the program started

// Leaves the drawing to the form, which knows the test's state. The opaque-paint attribute tells
// Qt not to clear the background first, so paint_progress has to cover the whole rectangle on each
// call.
class progress_panel : public QWidget {
 public:
  progress_panel(Tbattery_test_form& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("panel_progress");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(20);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The monotonic clock serves only the pulse; the percentage comes from the model, which is fed
    // by the devices' clock.
    form_.paint_progress(p, mono_now());
  }

 private:
  Tbattery_test_form& form_;
};

}  // namespace

// The order matters: the limit wrappers, the axes and the rows must exist before the signals are
// connected and before edit_enable_checkChange and mode_change run at the end, as those two use
// nearly all of them.
Tbattery_test_form::Tbattery_test_form(battery_test_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::Window), devices_(devices) {
  setObjectName("Tbattery_test_form");
  bind_caption(this, s_battf_caption);
  resize(900, 660);

  test_panel = new QWidget(this);
  test_panel->setObjectName("test_panel");
  // eventFilter moves the focus here when a read-only limit box receives it.
  test_panel->setFocusPolicy(Qt::StrongFocus);
  test_mode_combo = new QComboBox(test_panel);
  test_mode_combo->setObjectName("test_mode_combo");
  test_mode_combo->addItems({QStringLiteral("Discharge"), QStringLiteral("Charge")});
  raise_fall_label = new QLabel(test_panel);
  raise_fall_label->setObjectName("raise_fall_label");
  speed_discharge_edit = new QLineEdit(test_panel);
  speed_discharge_edit->setObjectName("speed_discharge_edit");
  limit_discharge_edit = new QLineEdit(test_panel);
  limit_discharge_edit->setObjectName("limit_discharge_edit");
  speed_charge_edit = new QLineEdit(test_panel);
  speed_charge_edit->setObjectName("speed_charge_edit");
  limit_charge_edit = new QLineEdit(test_panel);
  limit_charge_edit->setObjectName("limit_charge_edit");
  // The same defaults the model uses, 20 and 4.0 for discharge and 30 and 5.0 for charge;
  // edit_enable_checkChange puts them back whenever editing is switched off.
  const battery_limits defaults;
  const auto changed = [this] { limits_changed(); };
  speed_discharge_wrap_ = std::make_unique<tintedit_wrap>(speed_discharge_edit, true, nullptr, s_rp_num, 0, 1000,
                                                          defaults.speed_discharge, changed);
  limit_discharge_wrap_ = std::make_unique<tfloatedit_wrap>(limit_discharge_edit, true, nullptr, s_rp_num, 1.0f, 100.0f,
                                                            float(defaults.limit_discharge), 1, changed);
  speed_charge_wrap_ = std::make_unique<tintedit_wrap>(speed_charge_edit, true, nullptr, s_rp_num, 0, 1000,
                                                       defaults.speed_charge, changed);
  limit_charge_wrap_ = std::make_unique<tfloatedit_wrap>(limit_charge_edit, true, nullptr, s_rp_num, 1.0f, 100.0f,
                                                         float(defaults.limit_charge), 1, changed);
  for (QLineEdit* e : {speed_discharge_edit, limit_discharge_edit, speed_charge_edit, limit_charge_edit}) {
    // Room for five digits in the box's own font, plus 12 pixels for frame and margins.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance("00000") + 12);
    e->installEventFilter(this);
  }
  edit_enable_check = new QCheckBox(QStringLiteral("Allow change"), test_panel);
  edit_enable_check->setObjectName("edit_enable_check");
  auto* settings = new QHBoxLayout(test_panel);
  settings->addWidget(test_mode_combo);
  settings->addWidget(raise_fall_label);
  // The boxes of both modes sit side by side in the layout; mode_change shows one pair and hides
  // the other, so they appear to share one place.
  settings->addWidget(speed_discharge_edit);
  settings->addWidget(speed_charge_edit);
  settings->addWidget(new QLabel(QStringLiteral("K"), test_panel));
  settings->addWidget(limit_discharge_edit);
  settings->addWidget(limit_charge_edit);
  settings->addWidget(edit_enable_check);
  settings->addStretch(1);

  auto* groups = new QGridLayout;
  for (int32_t g = 1; g <= kBatteryGroups; ++g) {
    const std::string name = "start" + std::to_string(g) + "_button";
    QPushButton* b = form_button(this, name.c_str(), group_caption(g));
    start_buttons_[size_t(g - 1)] = b;
    // Six buttons to a line: group 7 starts the second line at column 0 and group 11 ends at
    // column 4, which leaves column 5 for Stop.
    groups->addWidget(b, (g - 1) / 6, (g - 1) % 6);
    connect(b, &QPushButton::clicked, this, [this, g] { set_running_group(g); });
  }
  stop_button = form_button(this, "stop_button", QStringLiteral("Stop"));
  groups->addWidget(stop_button, 1, 5);

  auto* chart = new QChart;
  chart->legend()->setVisible(false);
  left_axis = new QValueAxis(chart);
  left_axis->setLabelFormat("%.0f");
  left_axis->setTickType(QValueAxis::TicksDynamic);
  // Ticks are counted from 0 in steps of 50, so the zero line keeps its tick in both modes'
  // ranges.
  left_axis->setTickAnchor(0);
  left_axis->setTickInterval(50);
  bottom_axis = new QValueAxis(chart);
  bottom_axis->setLabelFormat("%.0f");
  bottom_axis->setTickType(QValueAxis::TicksDynamic);
  bottom_axis->setTickAnchor(0);
  bottom_axis->setTickInterval(1);
  bottom_axis->setRange(0, kBatteryTestMinutes);
  // The axes join the chart before the loop, because a series can be attached only to an axis its
  // chart already holds; for the same reason each series is added before it is attached.
  chart->addAxis(left_axis, Qt::AlignLeft);
  chart->addAxis(bottom_axis, Qt::AlignBottom);
  for (int32_t i = 0; i < kBatteryRows; ++i) {
    auto* s = new QLineSeries;
    s->setObjectName(QStringLiteral("chart_powerLineSeries%1").arg(i + 1));
    s->setPen(QPen(QColor::fromRgb(kSeriesColours[i]), 2));
    chart->addSeries(s);
    s->attachAxis(bottom_axis);
    s->attachAxis(left_axis);
    series_[size_t(i)] = s;
  }
  // The view takes ownership of the chart, which in turn owns the series added to it.
  chart_power = new QChartView(chart, this);
  chart_power->setObjectName("chart_power");

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedWidth(kRowLeft + kRowWidth + 8);
  build_rows();
  // The 25 rows are taller than a small screen leaves the window: they scroll there, so the
  // window fits a 1366 x 768 screen; the saved picture still shows them all.
  rows_scroll = new QScrollArea(this);
  rows_scroll->setObjectName("rows_scroll");
  rows_scroll->setFrameShape(QFrame::NoFrame);
  rows_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area may stretch the panel but not shrink it below its minimum height, so the
  // minimum set in build_rows is what makes the rows scroll.
  rows_scroll->setWidgetResizable(true);
  rows_scroll->setWidget(Panel1);
  // The scroll bar's width is added to the panel's, so the bar does not cover the right end of the
  // rows.
  rows_scroll->setFixedWidth(Panel1->width() + rows_scroll->verticalScrollBar()->sizeHint().width());
  rows_scroll->setMinimumHeight(kRowTop + kRowStep * 10);

  panel_progress = new progress_panel(*this, this);
  save_button = form_button(this, "save_button", s_gen_save_h);
  save_and_close_button = form_button(this, "save_and_close_button", s_gen_save_and_close);
  close_button = form_button(this, "close_button", s_gen_close_h);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  for (QPushButton* b : {save_button, save_and_close_button, close_button}) bottom->addWidget(b);

  auto* middle = new QHBoxLayout;
  middle->addWidget(chart_power, 1);
  middle->addWidget(rows_scroll);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(test_panel);
  layout->addLayout(groups);
  layout->addLayout(middle, 1);
  layout->addWidget(panel_progress);
  layout->addLayout(bottom);

  connect(stop_button, &QPushButton::clicked, this, [this] { set_running_group(0); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_picture(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { save_and_close_buttonClick(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  // These two buttons are made in build_rows, so it has to run before this point.
  connect(check_all_graphs_button, &QPushButton::clicked, this, [this] { check_all_graphs(true); });
  connect(uncheck_all_graphs_button, &QPushButton::clicked, this, [this] { check_all_graphs(false); });
  connect(edit_enable_check, &QCheckBox::toggled, this, [this] { edit_enable_checkChange(); });
  // Connected this late on purpose of order: filling the combo already moved its index to 0, and
  // mode_change would then have used axes and a chart that did not exist.
  connect(test_mode_combo, &QComboBox::currentIndexChanged, this, [this] { mode_change(); });

  // Left stopped here; set_running_group starts it with a test and stops it afterwards.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTimerMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // Brings the window to its idle state: default limits locked, every group ready to start,
  // nothing to stop or save.
  edit_enable_checkChange();
  for (QPushButton* b : start_buttons_) b->setEnabled(true);
  stop_button->setEnabled(false);
  save_button->setEnabled(false);
  save_and_close_button->setEnabled(false);
  mode_change();
}

// The wrapper members are destroyed before QWidget's destructor deletes the child widgets, so the
// line edits are still there while their wrappers go.
Tbattery_test_form::~Tbattery_test_form() = default;

// Places everything by fixed coordinates: row i starts at 8 + 20 * i, so the last one starts at
// 488, the buttons stand at 533 and the panel needs 590 pixels. The window's constructor relies on
// that minimum height for scrolling.
void Tbattery_test_form::build_rows() {
  for (int32_t i = 0; i < kBatteryRows; ++i) {
    auto* swatch = new QLabel(Panel1);
    swatch->setGeometry(kSwatchLeft, kRowTop + kRowStep * i + (kRowHeight - kSwatchHeight) / 2, kSwatchWidth,
                        kSwatchHeight);
    swatch->setAutoFillBackground(true);
    QPalette sp = swatch->palette();
    sp.setColor(QPalette::Window, QColor::fromRgb(kSeriesColours[i]));
    swatch->setPalette(sp);
    auto* panel = new QWidget(Panel1);
    panel->setObjectName(QStringLiteral("row_panel%1").arg(i + 1));
    panel->setGeometry(kRowLeft, kRowTop + kRowStep * i, kRowWidth, kRowHeight);
    panel->setAutoFillBackground(true);
    auto* check = new QCheckBox(panel);
    check->setGeometry(0, 0, kLabelLeft - 2, kRowHeight);
    // Ticked before the signal is connected: update_curves reads all 25 check boxes, and the later
    // ones are not made yet.
    check->setChecked(true);
    auto* label = new QLabel(panel);
    label->setGeometry(kLabelLeft, kLabelTop, kRowWidth - kLabelLeft, kRowHeight - kLabelTop);
    connect(check, &QCheckBox::toggled, this, [this] { update_curves(); });
    row_panels_[size_t(i)] = panel;
    row_checks_[size_t(i)] = check;
    row_labels_[size_t(i)] = label;
  }
  const int below = kRowTop + kRowStep * kBatteryRows + 25;
  check_all_graphs_button = form_button(Panel1, "check_all_graphs", QStringLiteral("Check all"));
  check_all_graphs_button->setGeometry(kRowLeft, below, 85, 23);
  uncheck_all_graphs_button = form_button(Panel1, "uncheck_all_graphs", QStringLiteral("Uncheck all"));
  uncheck_all_graphs_button->setGeometry(kRowLeft + 90, below, 85, 23);
  test_finished_label = new QLabel(QStringLiteral("Test is finished"), Panel1);
  test_finished_label->setObjectName("test_finished_label");
  test_finished_label->setGeometry(kRowLeft, below + 23 + 10, kRowWidth, 20);
  test_finished_label->hide();
  Panel1->setMinimumHeight(below + 23 + 10 + 24);
}

// Depends on the order in which the combo was filled: index 0 is Discharge.
bool Tbattery_test_form::discharge_mode() const { return test_mode_combo->currentIndex() == 0; }

// Each showing starts with nothing to save: the last group is forgotten, which leaves picture_name
// empty, and both save buttons stay off until a group is started.
void Tbattery_test_form::show_window() {
  model_.forget_last_group();
  save_button->setEnabled(false);
  save_and_close_button->setEnabled(false);
  mode_change();
  centre_once(*this, placed_);
  if (isMinimized()) showNormal();
  else show();
  raise();
}

void Tbattery_test_form::hold_sampling() { model_.hold_sampling(devices_.now()); }

// Starts group 1..11 or, with 0, stops. Another group may be started while one runs; the rows and
// curves then begin again for the new one.
void Tbattery_test_form::set_running_group(int32_t group) {
  // The model goes first, since the steps below ask it whether a test runs and the device code
  // asks the window for group and mode when the router block is written.
  model_.set_running_group(group, discharge_mode());
  if (group != 0) {
    save_button->setEnabled(true);
    save_and_close_button->setEnabled(true);
    test_finished_label->hide();
  }
  // Only the running group's own button is disabled; group 0 matches none, so a stop enables them
  // all.
  for (int32_t g = 1; g <= kBatteryGroups; ++g) start_buttons_[size_t(g - 1)]->setEnabled(g != group);
  if (group > 0) devices_.prepare_group(battery_group_first(group), battery_group_last(group));
  stop_button->setEnabled(model_.running());
  // The mode is locked during a test, so the curves, the verdict limits and the mode told to the
  // modem stay in step.
  test_mode_combo->setEnabled(!model_.running());
  // The progress bar moves only while a test runs.
  if (model_.running()) Timer1->start();
  else Timer1->stop();
  chart_power->chart()->setTitle(discharge_mode() ? QStringLiteral("Discharge test") : QStringLiteral("Charge test"));
  // The curves shown from here on belong to the mode now selected, so update_curves may show them
  // again.
  mode_changed_ = false;
  if (!devices_.list_exists()) return;
  // The rows wait for the modem's confirmation before they take samples.
  if (model_.running()) model_.start(devices_.now());
  // Comes after start(), which sets the waiting flag: a confirmation arriving before that would be
  // wiped out and the samples would never count. A stop is written as well, so the modem learns
  // that no group is under test.
  devices_.write_modem_settings();
  if (model_.running()) {
    for (int32_t i = 0; i < kBatteryRows; ++i) {
      // Old curves go and the labels fall back to the bare addresses of the new group.
      series_[size_t(i)]->clear();
      refresh_row(i);
    }
  } else {
    model_.stop();
  }
  update_curves();
  panel_progress->repaint();
}

// Feeds one voltage to the model and shows what it did. The model drops samples that come too
// early or are too low, and then nothing on the window changes.
void Tbattery_test_form::add_sample(uint8_t address, int32_t millivolts) {
  const battery_sample_effect e = model_.add_sample(address, millivolts, devices_.now());
  if (e.point) {
    series_[size_t(e.row)]->append(e.minutes, e.change);
    // The axis grows in whole minutes: a point at 10.2 moves its end to 11.
    if (e.minutes > bottom_axis->max()) bottom_axis->setMax(std::ceil(e.minutes));
  }
  if (e.row >= 0) refresh_row(e.row);
  if (!e.ended) return;
  // The order counts: the stop resets the progress to 0, so mark_finished has to follow it to
  // leave 100, and the rows are redrawn last because verdicts exist only once the test is marked
  // finished.
  set_running_group(0);
  test_finished_label->show();
  model_.mark_finished();
  panel_progress->repaint();
  refresh_rows();
}

// Read from the boxes at each use, so a verdict reflects what they hold at that moment.
battery_limits Tbattery_test_form::limits() const {
  battery_limits l;
  l.speed_discharge = speed_discharge_wrap_->value();
  l.limit_discharge = limit_discharge_wrap_->value();
  l.speed_charge = speed_charge_wrap_->value();
  l.limit_charge = limit_charge_wrap_->value();
  return l;
}

// Redraws one row's text and colours from the model. When the model gives no text the old label
// stays, but the colours are set in any case.
void Tbattery_test_form::refresh_row(int32_t i) {
  const battery_row& r = model_.row(i);
  const auto text = model_.row_text(i, r.address ? devices_.cpu_text(*r.address) : std::nullopt);
  if (text) row_labels_[size_t(i)]->setText(QString::fromStdString(*text));
  // Starting from the panel's own colour removes the verdict of an earlier test when there is none
  // now.
  QColor back = Panel1->palette().color(QPalette::Window);
  QColor fore = Qt::black;
  // Rows take their verdict colours once the test is finished (no verdict before).
  switch (model_.row_verdict(i, limits())) {
    case battery_verdict::pass: back = kPass, fore = Qt::white; break;
    case battery_verdict::fail: back = kFail, fore = Qt::white; break;
    case battery_verdict::none: break;
  }
  QPalette pp = row_panels_[size_t(i)]->palette();
  pp.setColor(QPalette::Window, back);
  row_panels_[size_t(i)]->setPalette(pp);
  QPalette lp = row_labels_[size_t(i)]->palette();
  lp.setColor(QPalette::WindowText, fore);
  row_labels_[size_t(i)]->setPalette(lp);
}

void Tbattery_test_form::refresh_rows() {
  for (int32_t i = 0; i < kBatteryRows; ++i) refresh_row(i);
}

// A curve shows only while its row is ticked and the selected mode is the one it was recorded in.
void Tbattery_test_form::update_curves() {
  for (int32_t i = 0; i < kBatteryRows; ++i)
    series_[size_t(i)]->setVisible(row_checks_[size_t(i)]->isChecked() && !mode_changed_);
}

void Tbattery_test_form::check_all_graphs(bool ticked) {
  for (QCheckBox* c : row_checks_) {
    // Without the blocker each box would run update_curves through its toggled signal; one call
    // after the loop does for all 25.
    const QSignalBlocker quiet(c);
    c->setChecked(ticked);
  }
  update_curves();
}

// Unlocks the four limit boxes or locks them again. Locking also discards what was entered and
// restores the defaults, so changed limits apply only while the box is ticked.
void Tbattery_test_form::edit_enable_checkChange() {
  const bool editable = edit_enable_check->isChecked();
  const battery_limits defaults;
  for (tedit_wrap* w : std::initializer_list<tedit_wrap*>{speed_discharge_wrap_.get(), limit_discharge_wrap_.get(),
                                                          speed_charge_wrap_.get(), limit_charge_wrap_.get()}) {
    w->set_read_only(!editable);
    if (!editable) continue;
    QPalette p = w->edit()->palette();
    p.setColor(QPalette::Base, kEditable);
    w->edit()->setPalette(p);
  }
  if (!editable) {
    speed_discharge_wrap_->set_value(defaults.speed_discharge);
    limit_discharge_wrap_->set_value(defaults.limit_discharge);
    speed_charge_wrap_->set_value(defaults.speed_charge);
    limit_charge_wrap_->set_value(defaults.limit_charge);
  }
  // Recolours a finished test's rows with the limits now in force.
  limits_changed();
}

// Before the end no row has a verdict, so there is nothing to redraw. Afterwards an edit can turn
// a row: a discharge rate of -3 fails with S 20 and K 4 (upper bound -5) but passes with K 10
// (upper bound -2).
void Tbattery_test_form::limits_changed() {
  if (model_.finished()) refresh_rows();
}

// Shows the limits and the axis range of the selected mode. Curves recorded in the other mode are
// hidden, not cleared, so switching back brings them and the title back.
void Tbattery_test_form::mode_change() {
  const bool discharge = discharge_mode();
  speed_charge_edit->setVisible(!discharge);
  limit_charge_edit->setVisible(!discharge);
  speed_discharge_edit->setVisible(discharge);
  limit_discharge_edit->setVisible(discharge);
  raise_fall_label->setText(discharge ? QStringLiteral("Fall, mV/10m") : QStringLiteral("Raise, mV/10m"));
  if (discharge) left_axis->setRange(kDischargeAxisMin, kDischargeAxisMax);
  else left_axis->setRange(kChargeAxisMin, kChargeAxisMax);
  QChart* chart = chart_power->chart();
  chart->setTitle(QString());
  const int32_t tested = model_.tested_mode();
  // -1 means that no test has been started or stopped yet, so there are no curves to match against
  // the mode.
  if (tested == -1) return;
  mode_changed_ = test_mode_combo->currentIndex() != tested;
  if (!mode_changed_) chart->setTitle(discharge ? QStringLiteral("Discharge test") : QStringLiteral("Charge test"));
  update_curves();
}

void Tbattery_test_form::Timer1Timer() {
  if (!isVisible() || !model_.running()) return;
  model_.update_progress(devices_.now());
  // update() only queues a repaint, so several requests can merge; starts and stops use repaint()
  // to show at once.
  panel_progress->update();
}

// Draws a plain grey bar when idle; otherwise the elapsed part in blue and the rest in a pulsing
// green, with the time on top.
void Tbattery_test_form::paint_progress(QPainter& painter, double now_seconds) const {
  const int w = panel_progress->width(), h = panel_progress->height();
  if (!model_.running()) {
    painter.fillRect(0, 0, w, h, QColor(0xB4, 0xB4, 0xB4));
  } else {
    // The part still to go pulses on a 4 s triangle so a running test looks alive.
    const double phase = std::fmod(now_seconds, kPulseSeconds) / kPulseSeconds;
    // Rises from 0 to 1 in the first half of the period and falls back in the second: at 1 s the
    // phase is 0.25, the value 0.5 and the green level 178.
    const double tri = phase < 0.5 ? phase * 2 : 2 - phase * 2;
    const int g = int(kPulseLow + (kPulseHigh - kPulseLow) * tri);
    const int done = int(double(w) * double(model_.progress()) / 100.0);
    // Clamped to the width because the progress passes 100 when a test runs longer than 10.5
    // minutes.
    painter.fillRect(0, 0, std::min(done, w), h, QColor(0, 0, 255));
    if (done < w) painter.fillRect(done, 0, w - done, h, QColor(g / 2, g, g / 2));
  }
  if (!model_.progress_text().empty()) {
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QString::fromStdString(model_.progress_text()));
  }
}

// Returns the path written, or an empty string when no group was started in this showing or the
// file could not be saved.
std::string Tbattery_test_form::save_picture() {
  const std::string name = model_.picture_name(devices_.today_stamp(), g_save_counter);
  if (name.empty()) return {};
  const std::string path = devices_.picture_folder() + name;
  const QImage image = picture();
  if (!image.save(QString::fromStdString(path), "PNG")) return {};
  // Counted only after a successful save, so a failed attempt does not use up a number.
  ++g_save_counter;
  return path;
}

// Takes the window as shown, then makes room for the rows scrolled out of sight. With a panel of
// 590 pixels in a viewport of 400 the picture becomes 190 pixels taller.
QImage Tbattery_test_form::picture() {
  QImage shot = grab().toImage().convertToFormat(QImage::Format_RGB888);
  // Where the rows scroll, the picture grows by what the viewport hides: the rows panel is
  // drawn whole in the viewport's place and the window's part below it moves down.
  const QWidget* view = rows_scroll->viewport();
  const QRect at(view->mapTo(this, QPoint(0, 0)), view->size());
  const int hidden = Panel1->height() - at.height();
  if (hidden <= 0 || !rect().contains(at)) return shot;
  QImage out(shot.width(), shot.height() + hidden, QImage::Format_RGB888);
  out.fill(palette().color(QPalette::Window));
  QPainter p(&out);
  // QRect's bottom() is the last line inside the rectangle, so the part below begins one further
  // down.
  const int below = at.bottom() + 1;
  p.drawImage(QPoint(0, 0), shot, QRect(0, 0, shot.width(), below));
  p.drawImage(QPoint(0, below + hidden), shot, QRect(0, below, shot.width(), shot.height() - below));
  // Drawn last, over the partly scrolled rows already copied with the window, and long enough to
  // fill the gap opened beneath them.
  p.drawPixmap(at.topLeft(), Panel1->grab());
  // The painter has to let go of the image before it is returned.
  p.end();
  return out;
}

void Tbattery_test_form::save_and_close_buttonClick() {
  // After a failed save the window stays open, so the curves are not lost with it.
  if (!save_picture().empty()) close();
}

// Goes through the same stop as the button, so the timer ends and the modem's settings are written
// again.
void Tbattery_test_form::closeEvent(QCloseEvent* event) {
  set_running_group(0);
  event->accept();
}

bool Tbattery_test_form::eventFilter(QObject* watched, QEvent* event) {
  // A read-only limit box does not keep the focus: the settings panel takes it.
  if (event->type() == QEvent::FocusIn)
    for (tedit_wrap* w : std::initializer_list<tedit_wrap*>{speed_discharge_wrap_.get(), limit_discharge_wrap_.get(),
                                                            speed_charge_wrap_.get(), limit_charge_wrap_.get()})
      if (w && watched == w->edit() && w->read_only()) test_panel->setFocus();
  // The event is still passed on, so the box handles its focus change as usual.
  return QWidget::eventFilter(watched, event);
}

}  // namespace vz
