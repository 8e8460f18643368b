/*
 * Runs the listener window as a cycle that a timer paces. Each tick of the 500 ms timer sets
 * request_flag, the next polling beat of the selected device uses it up, and that beat either
 * leaves a refusal in status_text or asks for a dump. The dump comes back through
 * add_listener_data, where plot_ turns it into two point series that replace the contents of the
 * live chart lines. Index 0 means the signal and index 1 the spectrum in all the chart arrays.
 * Pictures are taken from the window itself, so the chart to be saved has to be the visible one.
 */
#include "diagnostics/listener/window/usound_rx_listener_form.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include "app/widgets/edit_wrappers.h"
#include "app/widgets/shown_timer.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/strings/string_table.h"
#include "base/util/date_time.h"
#include "base/util/file_stamps.h"
#include "base/util/text_format.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/supported_versions.h"
#include "devices/records/device_record.h"
#include "devices/requests/signal_dump_requests.h"
#include "diagnostics/listener/listener_links.h"
#include "diagnostics/refusals/modem_refusal.h"
#include "diagnostics/rxosc/rxosc_rules.h"
#include "diagnostics/selftest/picture_band.h"
#include "diagnostics/selftest/selftest_pictures.h"
#include "diagnostics/selftest/window/signal_views.h"
#include "diagnostics/selftest/window/window_picture.h"
#include "devices/records/acoustics.h"

namespace vz {

namespace {

// Captured curves are green so that they stand apart from the blue live line they were copied
// from.
const QColor kCaptureColour(0x00, 0x80, 0x00);

// Builds the whole list first so that QLineSeries::replace can swap a curve in one step instead of
// redrawing for each point.
QList<QPointF> to_points(const listener_series& s) {
  QList<QPointF> points;
  points.reserve(qsizetype(s.size()));
  for (const listener_point& p : s) points.append(QPointF(p.x, p.y));
  return points;
}

}  // namespace

Tusound_rx_listener_form::Tusound_rx_listener_form(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("usound_rx_listener_form");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* root = new QVBoxLayout(this);

  auto* panel_ctrl = new QHBoxLayout;
  signal_radio = new QRadioButton("Signal", this);
  spectrum_radio = new QRadioButton("Spectrum", this);
  // The four radio buttons share one parent, and Qt would make them a single exclusive set. The
  // two button groups keep signal/spectrum and linear/log independent of each other.
  auto* sig_sp = new QButtonGroup(this);
  sig_sp->addButton(signal_radio, 0);
  sig_sp->addButton(spectrum_radio, 1);
  spectrum_radio->setChecked(true);
  panel_ctrl->addWidget(signal_radio);
  panel_ctrl->addWidget(spectrum_radio);
  panel_ctrl->addStretch();
  root->addLayout(panel_ctrl);

  auto* middle = new QHBoxLayout;
  // Creates one chart with its live line and files the chart, axes and line under the same index.
  // The series must belong to the chart before attachAxis can bind it, so addSeries comes first.
  auto make_chart = [this](int32_t which, const char* name, const char* bottom_title) {
    const signal_chart c = make_signal_chart(this, name, bottom_title);
    auto* series = new QLineSeries;
    series->setName("RX1");
    series->setColor(Qt::blue);
    c.chart->addSeries(series);
    series->attachAxis(c.x);
    series->attachAxis(c.y);
    charts_[size_t(which)] = c.chart;
    x_axes_[size_t(which)] = c.x;
    y_axes_[size_t(which)] = c.y;
    live_[size_t(which)] = series;
    return c.view;
  };
  chart_rx5 = make_chart(0, "chart_rx5", "meters");
  chart_sp5 = make_chart(1, "chart_sp5", "Hz");
  x_axes_[0]->setLabelFormat("%.3f");
  x_axes_[1]->setLabelFormat("%.0f");
  middle->addWidget(chart_rx5, 1);
  middle->addWidget(chart_sp5, 1);

  auto* group_legend5 = new QVBoxLayout;
  rx_amp_label = new QLabel("RX amplifier", this);
  rx_amp_edit = new QLineEdit(this);
  rx_amp_edit->setObjectName("rx_amp_edit");
  rx_amp_edit->hide();
  linear_radio = new QRadioButton("linear", this);
  log_radio = new QRadioButton("log", this);
  auto* scale = new QButtonGroup(this);
  scale->addButton(linear_radio, 0);
  scale->addButton(log_radio, 1);
  linear_radio->setChecked(true);
  auto* scale_row = new QHBoxLayout;
  scale_row->addWidget(linear_radio);
  scale_row->addWidget(log_radio);
  group_legend5->addWidget(rx_amp_label);
  group_legend5->addWidget(rx_amp_edit);
  group_legend5->addLayout(scale_row);
  group_legend5->addStretch();
  middle->addLayout(group_legend5);
  root->addLayout(middle, 1);

  auto* panel_buttons = new QHBoxLayout;
  close_button = new QPushButton("Close", this);
  update_label = new QLabel("0", this);
  save_button = new QPushButton("Save", this);
  save_and_close_button = new QPushButton("Save and close", this);
  freeze_button = new QPushButton("Freeze", this);
  capture_button = new QPushButton("Capture", this);
  clear_captures_button = new QPushButton("Clear", this);
  for (QWidget* w : std::initializer_list<QWidget*>{close_button, update_label, save_button, save_and_close_button,
                                                    freeze_button, capture_button, clear_captures_button})
    panel_buttons->addWidget(w);
  panel_buttons->addStretch();
  root->addLayout(panel_buttons);

  timer_500 = new QTimer(this);
  timer_500->setInterval(500);
  connect(timer_500, &QTimer::timeout, this, [this] { timer_500Timer(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close_buttonClick(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_buttonClick(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { save_and_close_buttonClick(); });
  connect(freeze_button, &QPushButton::clicked, this, [this] { freeze_buttonClick(); });
  connect(capture_button, &QPushButton::clicked, this, [this] { capture_buttonClick(); });
  connect(clear_captures_button, &QPushButton::clicked, this, [this] { clear_captures_buttonClick(); });
  // idClicked fires for clicks by the user, not for setChecked, so code that checks a button has
  // to call the handler itself, as the end of this constructor and show_spectrum do.
  connect(sig_sp, &QButtonGroup::idClicked, this, [this](int) { sig_sp_radioClick(); });
  connect(scale, &QButtonGroup::idClicked, this, [this](int) { linear_log_radioClick(); });

  rx_amp_wrap_ = std::make_unique<tintedit_wrap>(rx_amp_edit, false, nullptr, s_rp_num, 0, 4095, 1000,
                                                 [this] { on_rx_amp_change(); });
  // shown_caption_ starts as a single space, which differs from the empty status, so this first
  // call does set the title.
  update_caption();
  sig_sp_radioClick();
  run_while_shown(timer_500, this);
}

// Defined here because the header only forward-declares tintedit_wrap, and unique_ptr needs the
// complete type to delete it.
Tusound_rx_listener_form::~Tusound_rx_listener_form() = default;

// The vertical ranges are first set here rather than in the constructor, and every opening sets
// them again from the linear/log choice.
void Tusound_rx_listener_form::open_window() {
  show();
  set_vertical_ranges();
  if (isMinimized()) showNormal();
  raise();
  update_rx_amp_controls();
}

bool Tusound_rx_listener_form::log_mode() const { return log_radio->isChecked(); }
bool Tusound_rx_listener_form::spectrum_shown() const { return spectrum_radio->isChecked(); }

// Checking a button does not run its click handler, so the charts are switched explicitly.
void Tusound_rx_listener_form::show_spectrum(bool spectrum) {
  (spectrum ? spectrum_radio : signal_radio)->setChecked(true);
  sig_sp_radioClick();
}

QList<QLineSeries*> Tusound_rx_listener_form::chart_series(int32_t chart) const {
  QList<QLineSeries*> out;
  for (QAbstractSeries* s : charts_[size_t(chart)]->series())
    if (auto* line = qobject_cast<QLineSeries*>(s)) out.append(line);
  return out;
}

// ---- Pacing and the dumps ----

void Tusound_rx_listener_form::timer_500Timer() {
  // A tick while hidden changes nothing, so a hidden window gains no new permission to ask for a
  // dump.
  if (!isVisible()) return;
  const bool was = phase_;
  phase_ = !phase_;
  request_flag = true;
  // phase_ flips on each tick, so the amplifier controls are refreshed on every second one, about
  // once a second, while the caption is looked at on each.
  if (!was) update_rx_amp_controls();
  update_caption();
}

// Handles at most one beat per timer tick. With beats every 100 ms, for example, the first after a
// tick passes and the rest return at once until the next tick sets the flag.
void Tusound_rx_listener_form::request_listener_data(trobot_vodudoduz_parameters* device) {
  if (!device || !listener_links().devices->list_exists() || !request_flag) return;
  // The flag is spent before the checks, so a refused device also waits for the next tick.
  request_flag = false;
  // The current device changes even if it is refused below, so the amplifier controls and the
  // match on current_device() for incoming dumps follow the selection.
  if (device != current_) {
    current_ = device;
    update_rx_amp_controls();
  }
  // The first check that fails decides the status text: modem, then inactive, then sleeping. The
  // text reaches the title at the next update_caption.
  if (device_type_is_modem(device->type_code)) {
    status_text = modem_refusal_text(modem_role::selected, device->radio_address);
    return;
  }
  if (!device->active) {
    status_text = not_exist_text(device->radio_address);
    return;
  }
  if (device->sleeping) {
    status_text = sleeping_text(device->radio_address);
    return;
  }
  status_text.clear();
  // A space never equals the status just cleared, so the next tick writes the plain title again,
  // whatever was shown before.
  shown_caption_ = " ";
  // Freezing stops only the asking. Status checks go on, and a dump already requested is still
  // drawn when it arrives.
  if (!frozen) device->request<trobot_async_ultrasound_listener_data_read>().start_channel(0);
}

void Tusound_rx_listener_form::add_listener_data(const uint8_t* samples, size_t length,
                                                 const ultrasound_rcv_data& info) {
  // is_new_frame also stores the dump and moves the counter, so it must run once per dump and
  // before new_frames is read. A repeated dump leaves the charts and the label as they are.
  if (!samples || !plot_.is_new_frame(samples, length)) return;
  const int32_t n = plot_.new_frames();
  update_label->setText(QString::number(n));
  // The colour alternates with each new dump, green for even counts and blue for odd ones, so that
  // arrivals are easy to see.
  update_label->setStyleSheet(n % 2 == 0 ? "color: #008000;" : "color: #0000ff;");
  // The speed of sound and the linear/log choice are read at this moment and fixed into the
  // computed points.
  plot_.draw_signal(samples, length, info.info18, speed_of_sound());
  plot_.draw_spectrum(samples, length, log_mode());
  draw_series();
}

void Tusound_rx_listener_form::draw_series() {
  live_[0]->replace(to_points(plot_.signal));
  live_[1]->replace(to_points(plot_.spectrum));
  // front() and back() are undefined on an empty vector, so an empty series clears its line but
  // keeps the axis range it had.
  if (!plot_.signal.empty()) {
    x_axes_[0]->setRange(plot_.signal.front().x, plot_.signal.back().x);
    // Only %1 is replaced, so 3 decimals give the printf format "%.3f".
    x_axes_[0]->setLabelFormat(QString("%.%1f").arg(plot_.signal_axis_decimals));
  }
  if (!plot_.spectrum.empty()) x_axes_[1]->setRange(0, plot_.spectrum.back().x);
}

// ---- Controls ----

void Tusound_rx_listener_form::set_vertical_ranges() {
  y_axes_[0]->setRange(kListenerLinearLow, kListenerLinearHigh);
  if (log_mode()) y_axes_[1]->setRange(kListenerLogFloor, kListenerLogHigh);
  else y_axes_[1]->setRange(kListenerLinearLow, kListenerLinearHigh);
}

void Tusound_rx_listener_form::linear_log_radioClick() { set_vertical_ranges(); }

void Tusound_rx_listener_form::sig_sp_radioClick() {
  const bool spectrum = spectrum_radio->isChecked();
  chart_rx5->setVisible(!spectrum);
  chart_sp5->setVisible(spectrum);
}

// Brings the label and the edit in line with the current device: both hidden without a device, the
// edit hidden under AGC.
void Tusound_rx_listener_form::update_rx_amp_controls() {
  if (!current_) {
    rx_amp_label->hide();
    rx_amp_edit->hide();
    return;
  }
  rx_amp_label->show();
  const bool agc = amplifier_is_agc(*current_);
  rx_amp_edit->setVisible(!agc);
  // The edit is written only when the device holds a different value, so a periodic refresh with
  // an equal value does not touch it.
  if (!agc && has_amplifier_row(*current_) && amplifier_of(*current_) != rx_amp_wrap_->value())
    rx_amp_wrap_->set_value(amplifier_of(*current_));
  // Keyed to what the label last said, not to the edit's visibility: the edit starts
  // hidden, and a first device in AGC would otherwise keep the plain label.
  const int32_t mode = agc ? 1 : 0;
  if (mode != label_mode_) {
    label_mode_ = mode;
    rx_amp_label->setText(agc ? "RX amplifier: AGC" : "RX amplifier");
  }
}

// Passes an edited value on to the current device; with no device yet there is nowhere to send it.
void Tusound_rx_listener_form::on_rx_amp_change() {
  if (current_) set_receiver_amplifier(*current_, rx_amp_wrap_->value());
}

void Tusound_rx_listener_form::capture_buttonClick() {
  for (size_t c = 0; c < charts_.size(); ++c) {
    auto* copy = new QLineSeries;
    copy->setColor(kCaptureColour);
    // The points are copied, so the capture keeps its shape when the next dump replaces the live
    // line.
    copy->replace(live_[c]->points());
    charts_[c]->addSeries(copy);
    copy->attachAxis(x_axes_[c]);
    copy->attachAxis(y_axes_[c]);
  }
}

// Removes every series except the live one, which live_ still points to and draw_series keeps
// filling. series() returns its own list, so removing from the chart inside the loop does not
// disturb the iteration.
void Tusound_rx_listener_form::clear_captures_buttonClick() {
  for (size_t c = 0; c < charts_.size(); ++c)
    for (QAbstractSeries* s : charts_[c]->series())
      if (s != live_[c]) {
        // removeSeries hands ownership back to the caller, so the series has to be deleted here.
        charts_[c]->removeSeries(s);
        delete s;
      }
}

void Tusound_rx_listener_form::freeze_buttonClick() {
  frozen = !frozen;
  freeze_button->setText(frozen ? "Unfreeze" : "Freeze");
}

void Tusound_rx_listener_form::update_caption() {
  // Skips the title call when the status is the one already shown.
  if (status_text == shown_caption_) return;
  setWindowTitle(QString::fromStdString(listener_caption(status_text)));
  shown_caption_ = status_text;
}

void Tusound_rx_listener_form::close_buttonClick() {
  // A call that arrives while close() is still running returns here instead of closing a second
  // time.
  if (closing_) return;
  closing_ = true;
  close();
  closing_ = false;
}

// ---- Pictures ----

void Tusound_rx_listener_form::save_buttonClick() { save_pictures(); }

void Tusound_rx_listener_form::save_and_close_buttonClick() {
  // The window stays open when a picture could not be written.
  if (save_pictures()) close_buttonClick();
}

bool Tusound_rx_listener_form::save_pictures() {
  // The first callback switches the visible chart and the second saves the window as it then
  // looks.
  return save_signal_and_spectrum(
      *this, spectrum_shown(), [this](bool spectrum) { show_spectrum(spectrum); },
      [this](bool spectrum) { return save_picture(spectrum); });
}

// Works on the selected device, not on current_, and fails without writing when none is selected
// or the selection is a robot.
bool Tusound_rx_listener_form::save_picture(bool spectrum) {
  listener_devices& devices = *listener_links().devices;
  trobot_vodudoduz_parameters* d = devices.selected_device();
  if (!d || devices.selected_is_robot()) return false;
  // Must come before the file is written, because it fills image_sav.
  prepare_picture(*d);
  const std::string folder = picture_folder(std::string());
  const std::string name =
      listener_picture_name(uid_short_hex(d->cpu_id.data()), file_stamp_date(), spectrum, d->radio_address,
                            picture_counter());
  if (!save_picture_file(image_sav, folder + name)) return false;
  // Updated only after a successful write, so after a failure it still names the last picture
  // saved.
  last_picture_name = folder + name;
  return true;
}

void Tusound_rx_listener_form::prepare_picture(const trobot_vodudoduz_parameters& d) {
  image_sav = window_picture(*this);
  const QFont font = band_font(*this);
  // The band is measured and painted with the same font; with different ones the laid-out texts
  // would not fit their places.
  const font_measure measure(font);
  picture_band band(measure);
  const tdevice_supported_versions* versions = supported_versions();
  // Without version data the program version is passed as an empty text.
  put_listener_band(band, d, listener_links().devices->device0(),
                    versions ? versions->vodudoduz_version_text() : std::string(), date_time_text(now_local_days()));
  // The band is painted from the window's own height, directly under the grabbed image.
  paint_band(image_sav, height(), font, band);
}

}  // namespace vz
