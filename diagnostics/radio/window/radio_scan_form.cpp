/*
 * Builds the scan window and keeps its chart in step with scan_, which holds the points and the
 * running state. Edits to the frequencies rebuild the points, and edits to the RSSI limits rescale
 * the axis. While the scan runs, answers to its commands are passed to scan_, and each RSSI sample
 * goes there first; the point scan_ names as taken is then redrawn unless the chart is frozen.
 * Visibility, counting and clearing of captures all depend on the order of the chart's series.
 */
#include "diagnostics/radio/window/radio_scan_form.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QValueAxis>
#include <QVBoxLayout>

#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_ids.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"

namespace vz {

namespace {

// Captures are found by position alone, so the constructor must add exactly these two series
// before a capture can be made.
constexpr int kFixedSeries = 2;  // the spectrum and the current point; captures follow
const QColor kCaptureColour(0x00, 0x80, 0x00);
constexpr const char* kPictureFolder = "radio_freq_scanner";

QLineEdit* line_edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

}  // namespace

Tradio_scan_form::Tradio_scan_form(radio_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), devices_(devices), scan_(devices) {
  setObjectName("Tradio_scan_form");
  setWindowTitle("Scan radio frequencys");
  auto* layout = new QHBoxLayout(this);

  auto* chart = new QChart;
  chart->legend()->hide();
  chart_rssi_serie = new QLineSeries;
  chart_rssi_serie->setColor(Qt::blue);
  cur_point_serie = new QLineSeries;
  QPen red(Qt::red);
  red.setWidth(3);
  cur_point_serie->setPen(red);
  cur_point_serie->setPointsVisible(true);
  cur_point_serie->setMarkerSize(3);
  chart->addSeries(chart_rssi_serie);
  chart->addSeries(cur_point_serie);
  rssi_axis = new QValueAxis;
  rssi_axis->setTitleText("RSSI, dBm");
  frequency_axis = new QValueAxis;
  frequency_axis->setTitleText("Frequency, MHz");
  chart->addAxis(rssi_axis, Qt::AlignLeft);
  chart->addAxis(frequency_axis, Qt::AlignBottom);
  // A series can attach only to axes of the chart it already belongs to, so the series and the
  // axes are both added first.
  for (QLineSeries* s : {chart_rssi_serie, cur_point_serie}) {
    s->attachAxis(frequency_axis);
    s->attachAxis(rssi_axis);
  }
  chart_scan = new QChartView(chart, this);
  chart_scan->setObjectName("chart_scan");
  chart_scan->setMinimumSize(520, 320);
  layout->addWidget(chart_scan, 1);

  auto* side = new QVBoxLayout;
  auto* grid = new QGridLayout;
  fstart_edit = line_edit(this, "fstart_edit");
  ffinish_edit = line_edit(this, "ffinish_edit");
  fstep_edit = line_edit(this, "fstep_edit");
  rssi_max_edit = line_edit(this, "rssi_max_edit");
  rssi_min_edit = line_edit(this, "rssi_min_edit");
  const std::pair<const char*, QLineEdit*> rows[] = {{"Start frequency, MHz", fstart_edit},
                                                     {"Finish frequency, MHz", ffinish_edit},
                                                     {"Frequency step, MHz", fstep_edit},
                                                     {"RSSI max", rssi_max_edit},
                                                     {"RSSI min", rssi_min_edit}};
  int row = 0;
  for (const auto& [caption, edit] : rows) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(edit, row++, 1);
  }
  side->addLayout(grid);
  show_signal_check = new QCheckBox("Show signal", this);
  show_captures_check = new QCheckBox("Show captures", this);
  show_signal_check->setChecked(true);
  show_captures_check->setChecked(true);
  side->addWidget(show_signal_check);
  side->addWidget(show_captures_check);
  start_stop_button = new QPushButton("START", this);
  freeze_button = new QPushButton("Freeze", this);
  capture_button = new QPushButton("Capture", this);
  clear_captures_button = new QPushButton("Clear", this);
  save_button = new QPushButton("Save", this);
  close_button = new QPushButton("Close", this);
  for (QPushButton* b :
       {start_stop_button, freeze_button, capture_button, clear_captures_button, save_button, close_button})
    side->addWidget(b);
  side->addStretch();
  layout->addLayout(side);
  freeze_button->setVisible(false);

  // Whichever frequency edit changes, the callback reads all three wraps again. The two RSSI edits
  // also share one method, and the flag tells it which end was edited.
  auto rebuild = [this] { rebuild_scan_points(); };
  fstart_wrap = std::make_unique<tfloatedit_wrap>(fstart_edit, false, ffinish_edit, s_rp_num, 10.0f, 1000.0f,
                                                  412.0f, 1, rebuild);
  ffinish_wrap = std::make_unique<tfloatedit_wrap>(ffinish_edit, false, fstep_edit, s_rp_num, 10.0f, 1000.0f,
                                                   464.0f, 1, rebuild);
  fstep_wrap =
      std::make_unique<tfloatedit_wrap>(fstep_edit, false, rssi_max_edit, s_rp_num, 0.01f, 10.0f, 1.0f, 1, rebuild);
  rssi_max_wrap = std::make_unique<tintedit_wrap>(rssi_max_edit, false, rssi_min_edit, s_rp_num, -100, 0, 0,
                                                  [this] { apply_rssi_range(false); });
  rssi_min_wrap = std::make_unique<tintedit_wrap>(rssi_min_edit, false, start_stop_button, s_rp_num, -100, 0, -100,
                                                  [this] { apply_rssi_range(true); });

  connect(show_signal_check, &QCheckBox::toggled, this, [this] { apply_series_visibility(); });
  connect(show_captures_check, &QCheckBox::toggled, this, [this] { apply_series_visibility(); });
  // Both starting and stopping need a target; without one the click changes nothing.
  connect(start_stop_button, &QPushButton::clicked, this, [this] {
    if (devices_.has_target()) set_running(!scan_.running(), true);
  });
  connect(freeze_button, &QPushButton::clicked, this, [this] { set_frozen(!frozen_); });
  connect(capture_button, &QPushButton::clicked, this, [this] { capture(); });
  connect(clear_captures_button, &QPushButton::clicked, this, [this] { clear_captures(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_picture(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });

  rebuild_scan_points();
  apply_rssi_range(false);
}

Tradio_scan_form::~Tradio_scan_form() = default;

void Tradio_scan_form::open_window() {
  if (isMinimized()) showNormal();
  // Only a window still hidden at this point is centred; one already showing, or just restored,
  // keeps its place. Example: an 800 by 600 window on a 1920 by 1080 area at the origin has
  // centres (399, 299) and (959, 539), so it moves to (560, 240).
  if (!isVisible()) {
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  }
  show();
  raise();
  // Stopping sets the frozen state, so set_frozen(false) has to come after this call.
  set_running(false, false);
  rebuild_scan_points();
  set_frozen(false);
  apply_series_visibility();
  apply_rssi_range(false);
}

// Keeps scan_, the button caption and the frozen state together, so the running state should be
// changed through here. Starting unfreezes the chart and offers the Freeze button; stopping hides
// that button and leaves the chart frozen.
void Tradio_scan_form::set_running(bool on, bool send_stop) {
  scan_.set_running(on, send_stop);
  start_stop_button->setText(on ? "STOP" : "START");
  freeze_button->setVisible(on);
  set_frozen(!on);
}

// Redraws nothing: a point measured while frozen keeps its old place in the line until its next
// sample or a rebuild.
void Tradio_scan_form::set_frozen(bool on) {
  frozen_ = on;
  freeze_button->setText(on ? "Unfreeze" : "Freeze");
}

// Fills the spectrum line one to one from the points of scan_, so that index i means the same
// point in both; show_point depends on this. The red marker goes back to the first point, or
// disappears when there are no points.
void Tradio_scan_form::rebuild_scan_points() {
  const float start = float(fstart_wrap->value());
  const float finish = float(ffinish_wrap->value());
  frequency_axis->setRange(start, finish);
  scan_.rebuild(start, finish, float(fstep_wrap->value()));
  QList<QPointF> line;
  for (const scan_point& p : scan_.points()) line.append(QPointF(p.frequency_mhz, p.rssi_dbm));
  chart_rssi_serie->replace(line);
  cur_point_serie->clear();
  if (!line.isEmpty()) cur_point_serie->append(line.front());
}

void Tradio_scan_form::apply_rssi_range(bool min_edited) {
  // The pair that comes back is written to both edits and to the axis, so all three agree even
  // when it differs from what was typed.
  const rssi_range r = rssi_range_after_edit({rssi_min_wrap->value(), rssi_max_wrap->value()}, min_edited);
  rssi_min_wrap->set_value(r.min_dbm);
  rssi_max_wrap->set_value(r.max_dbm);
  rssi_axis->setRange(r.min_dbm, r.max_dbm);
}

void Tradio_scan_form::apply_series_visibility() {
  const bool signal = show_signal_check->isChecked();
  chart_rssi_serie->setVisible(signal);
  // The red point belongs to the signal and is hidden with it, while the captures follow their own
  // check box.
  cur_point_serie->setVisible(signal);
  const auto series = chart_scan->chart()->series();
  for (int i = kFixedSeries; i < series.size(); ++i) series[i]->setVisible(show_captures_check->isChecked());
}

// The index must be valid both in the points of scan_ and in the spectrum line. The caller checks
// it against the line, which has the same length after a rebuild.
void Tradio_scan_form::show_point(int32_t index) {
  const scan_point& p = scan_.points()[size_t(index)];
  chart_rssi_serie->replace(index, QPointF(p.frequency_mhz, p.rssi_dbm));
  cur_point_serie->clear();
  cur_point_serie->append(p.frequency_mhz, p.rssi_dbm);
}

void Tradio_scan_form::scan_sample(int32_t rssi_dbm) {
  if (!isVisible() || !scan_.running()) return;
  // The sample is handed over before the frozen state is looked at, so the sweep keeps its data
  // current. A negative result names no point to draw.
  const int32_t taken = scan_.sample(rssi_dbm);
  // A frozen chart keeps what it shows; the points go on taking samples.
  if (taken >= 0 && !frozen_ && taken < chart_rssi_serie->count()) show_point(taken);
}

void Tradio_scan_form::scan_acknowledged() { scan_.acknowledged(); }

void Tradio_scan_form::advance_scan_point() { scan_.failed(); }

// With five series in the chart, for example, there are three captures.
int Tradio_scan_form::capture_count() const {
  return int(chart_scan->chart()->series().size()) - kFixedSeries;
}

// Copies the line as the chart shows it, so a capture of a frozen chart holds the frozen curve and
// not the newer samples in scan_. The copy has its own points, which later samples leave alone.
// The chart owns it once it is added.
void Tradio_scan_form::capture() {
  auto* copy = new QLineSeries;
  copy->setColor(kCaptureColour);
  copy->replace(chart_rssi_serie->points());
  chart_scan->chart()->addSeries(copy);
  copy->attachAxis(frequency_axis);
  copy->attachAxis(rssi_axis);
  copy->setVisible(show_captures_check->isChecked());
}

void Tradio_scan_form::clear_captures() {
  QChart* chart = chart_scan->chart();
  // The loop walks a copy of the list, so its indexes stay valid while the chart's own list
  // shrinks. With captures a and b at 2 and 3, removing a would move b to 2 in a live list, and
  // the next step would miss it.
  const auto series = chart->series();
  for (int i = kFixedSeries; i < series.size(); ++i) {
    chart->removeSeries(series[i]);
    // removeSeries hands ownership back to the caller, so the series has to be deleted here.
    delete series[i];
  }
}

std::string Tradio_scan_form::save_picture() {
  // The file name contains the target's address, so there is no picture without a target.
  if (!devices_.has_target()) return {};
  const QImage picture =
      grab(QRect(0, 0, width() - 1, height() - 1)).toImage().convertToFormat(QImage::Format_RGB888);
  const std::string path =
      program_subfolder(kPictureFolder) +
      radio_spectrum_picture_name(file_stamp_date(), devices_.target_address(), radio_spectrum_picture_counter());
  // Advanced before the write is tried, so a failed save also uses up its number.
  ++radio_spectrum_picture_counter();
  return picture.save(QString::fromStdString(path), "PNG") ? path : std::string();
}

void Tradio_scan_form::closeEvent(QCloseEvent* event) {
  // No stop command now: the next answer to a scan command sends it.
  set_running(false, false);
  QWidget::closeEvent(event);
}

}  // namespace vz
