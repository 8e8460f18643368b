/*
 * Shows a power-monitor run as a chart of voltage over hours and drives its CSV log. Starting a
 * run empties the chart, begins the run in the model and makes one series per entry, so an entry's
 * index also finds its series. Samples go through the model and come back as points to append. One
 * timer writes the log for as long as the form exists, while another refreshes the elapsed time
 * and stops when the window closes, so a run outlasts its window.
 */
#include "diagnostics/powermon/window/power_monitor_form.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <cmath>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "base/strings/string_ids.h"
#include "diagnostics/radiostat/window/centred_once.h"

namespace vz {

namespace {

constexpr int kCsvMs = 30000;
constexpr int kElapsedMs = 1000;
// The captions of the two range buttons repeat these numbers as text, so both places change
// together.
constexpr double kRunVmin = 3.0, kRunVmax = 4.5, kHighVmin = 8, kHighVmax = 13;

// Colours of the lines by entry number modulo 10 (0xBBGGRR values).
constexpr uint32_t kLineColours[10] = {0xFF0000, 0x008000, 0x0000FF, 0xFF00FF, 0x2894FF,
                                       0xD3C405, 0x000000, 0x007979, 0x170374, 0x8A5573};

// Red sits in the lowest byte, the reverse of QColor's own order: 0x2894FF gives red 255, green
// 148 and blue 40.
QColor bgr_colour(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Only the width suggests a single character; the length of the text is not limited. The model
// uses the whole column separator but just the first character of the decimal one.
QLineEdit* one_char_box(QWidget* parent, const char* name, const QString& text) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  e->setFixedWidth(e->fontMetrics().horizontalAdvance("MM") + 12);
  return e;
}

}  // namespace

Tpower_monitor_form::Tpower_monitor_form(power_monitor_links& links, QWidget* parent)
    : QWidget(parent, Qt::Window), links_(links) {
  setObjectName("Tpower_monitor_form");
  bind_caption(this, s_pmonf_caption);
  resize(653, 305);

  vmin_edit = new QLineEdit(this);
  vmin_edit->setObjectName("vmin_edit");
  vmax_edit = new QLineEdit(this);
  vmax_edit->setObjectName("vmax_edit");
  for (QLineEdit* e : {vmin_edit, vmax_edit}) e->setFixedWidth(e->fontMetrics().horizontalAdvance("000.0") + 12);
  // The callbacks reach apply_range, which reads both wrappers and sets the left axis, so they
  // must not run before the chart below is built.
  vmin_wrap_ = std::make_unique<tfloatedit_wrap>(vmin_edit, false, vmax_edit, s_rp_num, 0, 100, float(kRunVmin), 1,
                                                 [this] { apply_range(); });
  vmax_wrap_ = std::make_unique<tfloatedit_wrap>(vmax_edit, false, nullptr, s_rp_num, 0, 100, float(kRunVmax), 1,
                                                 [this] { apply_range(); });
  v4_buton = form_button(this, "v4_buton", "3.0...4.5");
  v12_buton = form_button(this, "v12_buton", "8...13");
  time_label = new QLabel(this);
  time_label->setObjectName("time_label");
  QFont bold = time_label->font();
  bold.setBold(true);
  time_label->setFont(bold);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Voltage", this));
  top->addWidget(vmin_edit);
  top->addWidget(new QLabel("...", this));
  top->addWidget(vmax_edit);
  top->addWidget(v4_buton);
  top->addWidget(v12_buton);
  top->addStretch(1);
  top->addWidget(time_label);

  auto* chart = new QChart;
  chart->legend()->setVisible(true);
  chart->legend()->setAlignment(Qt::AlignRight);
  left_axis = new QValueAxis(chart);
  left_axis->setLabelFormat("%.2f");
  left_axis->setRange(kRunVmin, kRunVmax);
  bottom_axis = new QValueAxis(chart);
  bottom_axis->setLabelFormat("%.2f");
  bottom_axis->setRange(0, 1);
  // The axes belong to the chart from here on and outlive the runs; begin_run attaches its new
  // series to these same two.
  chart->addAxis(left_axis, Qt::AlignLeft);
  chart->addAxis(bottom_axis, Qt::AlignBottom);
  // The view takes ownership of the chart, which was made without a parent.
  chart_power = new QChartView(chart, this);
  chart_power->setObjectName("chart_power");

  column_separator_edit = one_char_box(this, "column_separator_edit", ",");
  decimal_separator_edit = one_char_box(this, "decimal_separator_edit", ".");
  start_button = form_button(this, "start_button");
  bind_caption(start_button, s_pmonf_start);
  stop_button = form_button(this, "stop_button");
  bind_caption(stop_button, s_pmonf_stop);
  save_button = form_button(this, "save_button");
  bind_caption(save_button, s_gen_save_h);
  close_button = form_button(this, "close_button");
  bind_caption(close_button, s_gen_close_h);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel("Column separator", this));
  bottom->addWidget(column_separator_edit);
  bottom->addWidget(new QLabel("Decimal separator", this));
  bottom->addWidget(decimal_separator_edit);
  bottom->addStretch(1);
  for (QPushButton* b : {start_button, stop_button, save_button, close_button}) bottom->addWidget(b);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(chart_power, 1);
  layout->addLayout(bottom);

  connect(start_button, &QPushButton::clicked, this, [this] { set_running(true); });
  connect(stop_button, &QPushButton::clicked, this, [this] { set_running(false); });
  connect(v4_buton, &QPushButton::clicked, this, [this] { set_range(kRunVmin, kRunVmax); });
  connect(v12_buton, &QPushButton::clicked, this, [this] { set_range(kHighVmin, kHighVmax); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_picture(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });

  // The CSV line is written every 30 s from creation on, whether the window shows or not.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kCsvMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
  // Left stopped here; open_window starts it, as the elapsed time matters only while it can be
  // seen.
  Timer2 = new QTimer(this);
  Timer2->setObjectName("Timer2");
  Timer2->setInterval(kElapsedMs);
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  // Puts the model and the two buttons into the stopped state, so it has to follow the creation of
  // both buttons.
  set_running(false);
}

Tpower_monitor_form::~Tpower_monitor_form() = default;

void Tpower_monitor_form::open_window() {
  centre_once(*this, placed_);
  if (isMinimized()) showNormal();
  else show();
  raise();
  // Starting a timer that already runs only restarts its interval, so opening an open window does
  // no harm.
  Timer2->start();
}

// Stops only the elapsed-time refresh. Timer1 and the model's running state are left alone, so the
// log goes on behind the closed window.
void Tpower_monitor_form::closeEvent(QCloseEvent* event) {
  Timer2->stop();
  event->accept();
}

// Stopping keeps the chart, the entries and the file name to look at. Starting again is a new run
// with an emptied chart and a new file, not a continuation.
void Tpower_monitor_form::set_running(bool on) {
  model_.set_running(on);
  start_button->setEnabled(!on);
  stop_button->setEnabled(on);
  if (on) begin_run();
}

void Tpower_monitor_form::begin_run() {
  QChart* chart = chart_power->chart();
  chart->removeAllSeries();
  // Removing the series also deletes them, so the stored pointers are dropped at once, before a
  // sample could reach one.
  series_.clear();
  // Without a device list the run monitors no device, but it is a run of its own all the
  // same: its own file, its hours from its own start.
  const std::vector<uint8_t> addresses = links_.list_exists() ? links_.present_addresses() : std::vector<uint8_t>{};
  model_.begin_run(addresses, links_.now(), links_.data_folder(), links_.today_stamp());
  // Goes over the model's entries and not the addresses, because the model takes at most twenty.
  // The series are pushed in the same order, which keeps the indexes equal.
  for (size_t i = 0; i < model_.entries().size(); ++i) {
    auto* s = new QLineSeries;
    s->setName(QString::number(model_.entries()[i].address));
    // The colours repeat after ten, so entries 0 and 10 share one and are told apart by the
    // address in the legend.
    s->setPen(QPen(bgr_colour(kLineColours[i % 10]), 1));
    // The chart takes ownership of the series, and it must hold the series before the axes can be
    // attached.
    chart->addSeries(s);
    s->attachAxis(bottom_axis);
    s->attachAxis(left_axis);
    series_.push_back(s);
  }
  bottom_axis->setRange(0, 1);
}

// The model returns no point outside a run or for an address it does not monitor, and the sample
// is then ignored.
void Tpower_monitor_form::add_voltage(uint8_t address, float volts) {
  const auto point = model_.add_voltage(address, volts, links_.now());
  if (!point || point->entry >= series_.size()) return;
  series_[point->entry]->append(point->hours, double(point->volts));
  // The time axis grows with the run, a whole hour at a time.
  if (point->hours > bottom_axis->max()) bottom_axis->setMax(std::ceil(point->hours));
}

// Applies the range once both values are in. Going from 3.0...4.5 to 8...13, the new minimum
// briefly stands above the old maximum, a state that apply_range ignores.
void Tpower_monitor_form::set_range(double vmin, double vmax) {
  vmin_wrap_->set_value(vmin);
  vmax_wrap_->set_value(vmax);
  apply_range();
}

// An empty or reversed range leaves the axis as it was, so a half-typed pair of limits does not
// disturb the chart.
void Tpower_monitor_form::apply_range() {
  const double vmin = vmin_wrap_->value(), vmax = vmax_wrap_->value();
  if (vmax > vmin) left_axis->setRange(vmin, vmax);
}

// The separators are read at each write, so a change to them shows from the next line on, even
// within a run.
void Tpower_monitor_form::Timer1Timer() {
  if (!model_.running()) return;
  model_.write_csv_line(links_.now(), column_separator_edit->text().toStdString(),
                        decimal_separator_edit->text().toStdString());
}

// Once the run is stopped, the label keeps the last time it showed.
void Tpower_monitor_form::Timer2Timer() {
  if (model_.running()) time_label->setText(QString::fromStdString(model_.elapsed_text(links_.now())));
}

// Taking the name steps the picture counter, even when saving then fails; an empty string reports
// that failure. The grab leaves out the last column and row, so a window of 653 by 305 yields 652
// by 304 at a pixel ratio of 1.
std::string Tpower_monitor_form::save_picture() {
  const std::string name = model_.next_picture_name(links_.data_folder(), links_.today_stamp());
  const QImage image = grab(QRect(0, 0, width() - 1, height() - 1)).toImage().convertToFormat(QImage::Format_RGB888);
  return image.save(QString::fromStdString(name), "PNG") ? name : std::string();
}

}  // namespace vz
