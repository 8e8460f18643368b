/*
 * Runs the ultrasound self-test of the selected unit, shows its results and saves them as
 * pictures. The test button sets the running state; while it holds, a timer sends requests that
 * carry the current channel and frequency code. Each accepted answer is drawn, stored in
 * channel_results and moves the test to the next ticked channel. After the last one, finish_round
 * judges the round and either stops, repeats, goes on to the next code or runs a last round with
 * the best code. Closing the window reports the outcome to the bench.
 */
#include "diagnostics/selftest/window/selftest_window.h"

#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/shown_timer.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/state/global_state.h"
#include "base/strings/enum_values.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "diagnostics/refusals/modem_refusal.h"
#include "base/util/file_stamps.h"
#include "base/util/text_format.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/supported_versions.h"
#include "devices/params/radio_register_rows.h"
#include "devices/records/device_identity_texts.h"
#include "base/util/date_time.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/signal_dump_requests.h"
#include "diagnostics/selftest/selftest_window_links.h"
#include "diagnostics/selftest/window/signal_views.h"
#include "diagnostics/selftest/window/window_picture.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr int32_t kChannels = kSelftestChannels;
constexpr double kChartBottom = -2050, kChartTop = 18000;
constexpr double kSpectrumTop = 50000;
// Lies above the bits that codes 0 ... 9 need, so flag and code fit into one request byte.
constexpr uint8_t kSinglePulseFlag = 0x40;

// The channels' series colours, TX1 ... TX5.
const QColor kSeriesColour[kChannels] = {QColor(255, 148, 40), QColor(5, 196, 211), QColor(Qt::black),
                                         QColor(121, 121, 0), QColor(115, 85, 138)};
const QColor kRed(255, 0, 0), kGreen(0, 128, 0), kBlue(0, 0, 255);

// Score labels by code, with their design captions.
const char* const kScoreLabelName[10] = {nullptr,     "label_19k", "label_25k", "label_31k", "label_37k",
                                         "label_45k", nullptr,     "label_22k", "label_28k", "label_34k"};
const char* const kScoreCaption[10] = {nullptr, "19:", "25:", "31:", "37:", "45:", nullptr, "22:", "28:", "34:"};

std::string pad3(int32_t n) { return int_to_str_pad3(n); }

// Replaces the widget's whole style sheet, so set_label_colours can undo it by setting an empty
// one.
void set_colours(QWidget* w, const QColor& background, const QColor& text, bool bold = false) {
  w->setAutoFillBackground(true);
  w->setStyleSheet(QString("background-color: %1; color: %2;%3")
                       .arg(background.name(), text.name(), bold ? " font-weight: bold;" : ""));
}

// A control of the window, named as the form names it and captioned from the string table.
template <class Control>
Control* captioned(QWidget* owner, const char* name, tmystrings_index caption) {
  auto* control = new Control(owner);
  control->setObjectName(name);
  bind_caption(control, caption);
  return control;
}

// The test button's caption follows the language and whether a test runs.
class test_button_caption final : public tlang_updator {
 public:
  test_button_caption(QPushButton* button, const bool& running) : button_(button), running_(running) {}
  void update() override {
    // The button is tested first because running_ is a reference into the window: once the button
    // is gone, it must not be read.
    if (button_) button_->setText(QString::fromStdString(ml_string(running_ ? s_ussig_scan_n_break : s_ussig_scan_n_start)));
  }

 private:
  QPointer<QPushButton> button_;
  const bool& running_;  // the window's, which outlives the button's pointer
};

// A key for telling units apart, not the hexadecimal value: a letter counts by its character code
// less 48, so "1A" gives 1 * 16 + 17 = 33.
int64_t cpu_identity_key(const std::string& text) {
  int64_t key = 0;
  for (char c : text) key = key * 16 + (int64_t(uint8_t(c)) - 48);
  return key;
}

}  // namespace

// The order matters in places: the charts and axes must exist before add_round_series, and the
// tolerance field and the score panel before refresh_for_mode at the end.
Tusound_rxself_form::Tusound_rxself_form(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Tusound_rxself_form");
  base_caption = ml_string(s_mf_menu_usound_rxself_nchan);
  setWindowTitle(QString::fromStdString(base_caption));

  auto* top = new QHBoxLayout;
  test_chans_button = new QPushButton(this);
  test_chans_button->setObjectName("test_chans_button");
  {
    auto caption = std::make_unique<test_button_caption>(test_chans_button, button_running_);
    caption->update();
    language_updaters().add(std::move(caption));
  }
  infinite_check = captioned<QCheckBox>(this, "infinite_check", s_mf_infinite);
  ext_delay_check = captioned<QCheckBox>(this, "ext_delay_check", s_mf_ext_delay);
  measure_mode_combo = new QComboBox(this);
  measure_mode_combo->setObjectName("measure_mode_combo");
  measure_modes_ = std::make_unique<tenumsvals>(std::vector<std::string>{"single pulse", "single frequency",
                                                                          "all frequencies"});
  measure_mode_wrap_ = std::make_unique<tenumcombo_wrap>(measure_mode_combo, combo_style::drop_down_list, nullptr,
                                                         measure_modes_.get(), kMeasureSingleFrequency, true,
                                                         std::function<void()>{});
  tolerance_edit = new QLineEdit(this);
  tolerance_edit->setObjectName("tolerance_edit");
  tolerance_edit->setMaximumWidth(60);
  tolerance_wrap_ = std::make_unique<tfloatedit_wrap>(tolerance_edit, true, nullptr, s_rp_num, 0.1f, 50.0f, 10.0f, 1);
  auto* sig_sp_box = new QGroupBox(this);
  sig_sp_box->setObjectName("sig_sp_radio");
  auto* sig_sp_layout = new QHBoxLayout(sig_sp_box);
  signal_radio = new QRadioButton("Signal", sig_sp_box);
  spectrum_radio = new QRadioButton("Spectrum", sig_sp_box);
  sig_sp_layout->addWidget(signal_radio);
  sig_sp_layout->addWidget(spectrum_radio);
  sig_sp_radio_ = new QButtonGroup(this);
  // The ids double as chart numbers: 0 is the signal chart and 1 the spectrum chart, in
  // sig_sp_index() as well as in charts_, x_axes_, y_axes_ and series_.
  sig_sp_radio_->addButton(signal_radio, 0);
  sig_sp_radio_->addButton(spectrum_radio, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{test_chans_button, infinite_check, ext_delay_check,
                                                    measure_mode_combo, new QLabel("Tolerance, %", this),
                                                    tolerance_edit, sig_sp_box})
    top->addWidget(w);
  top->addStretch();

  // Both charts share one place; the radio group shows one of them.
  auto make_chart = [this](int32_t which, const char* name, const char* bottom_title) {
    const signal_chart c = make_signal_chart(this, name, bottom_title);
    c.y->setRange(kChartBottom, kChartTop);
    c.y->setLabelsVisible(false);
    charts_[size_t(which)] = c.chart;
    x_axes_[size_t(which)] = c.x;
    y_axes_[size_t(which)] = c.y;
    return c.view;
  };
  chart_rx5 = make_chart(0, "chart_rx5", "meters");
  chart_sp5 = make_chart(1, "chart_sp5", "Hz");
  x_axes_[1]->setRange(0, kSpectrumTop);
  x_axes_[1]->setLabelFormat("%.0f");
  x_axes_[0]->setLabelFormat("%.3f");
  // Makes the five series of round 0 in each chart. The channel boxes do not exist yet, which is
  // why add_round_series tests for a null box.
  add_round_series();

  auto* channels = new QGridLayout;
  for (int32_t c = 0; c < kChannels; ++c) {
    const std::string n = std::to_string(c + 1);
    rx_checkbox[size_t(c)] = new QCheckBox(QString::fromStdString("TX" + n), this);
    rx_checkbox[size_t(c)]->setObjectName(QString::fromStdString("rx" + n + "_checkbox"));
    // Ticked before the signal is connected: chan_check_change goes through all five boxes and
    // labels, and some of them are not made yet.
    rx_checkbox[size_t(c)]->setChecked(true);
    connect(rx_checkbox[size_t(c)], &QCheckBox::toggled, this, [this] { chan_check_change(); });
    rx_shape[size_t(c)] = new QFrame(this);
    rx_shape[size_t(c)]->setObjectName(QString::fromStdString("rx" + n + "_shape"));
    rx_shape[size_t(c)]->setFixedSize(16, 16);
    set_colours(rx_shape[size_t(c)], kSeriesColour[c], kSeriesColour[c]);
    rx_freq_label[size_t(c)] = new QLabel(this);
    rx_freq_label[size_t(c)]->setObjectName(QString::fromStdString("rx" + n + "_freq_label"));
    channels->addWidget(rx_shape[size_t(c)], c, 0);
    channels->addWidget(rx_checkbox[size_t(c)], c, 1);
    channels->addWidget(rx_freq_label[size_t(c)], c, 2);
  }
  rx_med_label = new QLabel(this);
  rx_med_label->setObjectName("rx_med_label");
  rx_med_label->hide();
  rx_inf_label = new QLabel(this);
  rx_inf_label->setObjectName("rx_inf_label");
  check_all_chans = new QPushButton("All", this);
  check_all_chans->setObjectName("check_all_chans");
  uncheck_all_chans = new QPushButton("None", this);
  uncheck_all_chans->setObjectName("uncheck_all_chans");
  channels->addWidget(rx_med_label, kChannels, 0, 1, 3);
  channels->addWidget(rx_inf_label, kChannels + 1, 0, 1, 3);
  channels->addWidget(check_all_chans, kChannels + 2, 0, 1, 2);
  channels->addWidget(uncheck_all_chans, kChannels + 2, 2);

  rxres_panel = new QWidget(this);
  rxres_panel->setObjectName("rxres_panel");
  auto* scores = new QVBoxLayout(rxres_panel);
  // Codes 0 and 6 get no label, so their entries in score_label have to be tested before use.
  for (uint8_t code : kScanCodes) {
    score_label[code] = new QLabel(kScoreCaption[code], rxres_panel);
    score_label[code]->setObjectName(kScoreLabelName[code]);
    scores->addWidget(score_label[code]);
  }
  rxres_panel->hide();
  freq_id_label = new QLabel(this);
  freq_id_label->setObjectName("freq_id_label");
  freq_id_label->hide();
  scan5_stage_label = new QLabel(this);
  scan5_stage_label->setObjectName("scan5_stage_label");
  update_label = new QLabel(this);
  update_label->setObjectName("update_label");
  channels->addWidget(scan5_stage_label, kChannels + 3, 0, 1, 2);
  channels->addWidget(update_label, kChannels + 3, 2);

  auto* side = new QVBoxLayout;
  side->addLayout(channels);
  side->addWidget(rxres_panel);
  side->addStretch();
  auto* middle = new QHBoxLayout;
  middle->addWidget(chart_rx5, 1);
  middle->addWidget(chart_sp5, 1);
  middle->addLayout(side);

  auto* bottom = new QHBoxLayout;
  save_button = captioned<QPushButton>(this, "save_button", s_gen_save_h);
  save_and_close_button = captioned<QPushButton>(this, "save_and_close_button", s_clcalf_save_and_close);
  close_button = captioned<QPushButton>(this, "close_button", s_gen_close_h);
  bottom->addStretch();
  bottom->addWidget(save_button);
  bottom->addWidget(save_and_close_button);
  bottom->addWidget(close_button);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addLayout(bottom);

  connect(test_chans_button, &QPushButton::clicked, this, [this] { test_chans_buttonClick(); });
  connect(check_all_chans, &QPushButton::clicked, this, [this] { check_all_chansClick(); });
  connect(uncheck_all_chans, &QPushButton::clicked, this, [this] { uncheck_all_chansClick(); });
  connect(sig_sp_radio_, &QButtonGroup::idClicked, this, [this](int) { sig_sp_radioClick(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_buttonClick(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { save_and_close_buttonClick(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close_buttonClick(); });

  timer_500 = new QTimer(this);
  timer_500->setInterval(500);
  connect(timer_500, &QTimer::timeout, this, [this] { timer_500Timer(); });
  run_while_shown(timer_500, this);
  // Every second 100 ms beat of the device polling: one dump at a time per device.
  request_timer = new QTimer(this);
  request_timer->setInterval(200);
  connect(request_timer, &QTimer::timeout, this, [this] {
    if (isVisible()) request_selfrcv_data();
  });
  run_while_shown(request_timer, this);

  // Starts on the spectrum; this also hides the other chart, as both have been laid out side by
  // side.
  set_sig_sp_index(1);
  // The slot keeps this window's address until the destructor clears it.
  set_mode_refresh_hook(mode_refresh_slot::ultrasound_selftest, this);
  refresh_for_mode();
}

// Clears the slot so that a later change of the interface mode does not call a destroyed window.
Tusound_rxself_form::~Tusound_rxself_form() { set_mode_refresh_hook(mode_refresh_slot::ultrasound_selftest, nullptr); }

// ---- Controls ----

double Tusound_rxself_form::tolerance() const { return tolerance_wrap_->value(); }
int32_t Tusound_rxself_form::measure_mode() const { return measure_mode_wrap_->get_index(); }

int32_t Tusound_rxself_form::sig_sp_index() const { return sig_sp_radio_->checkedId(); }

void Tusound_rxself_form::set_sig_sp_index(int32_t index) {
  (index == 0 ? signal_radio : spectrum_radio)->setChecked(true);
  // Checking a radio button in code does not emit idClicked, so the charts are switched by hand
  // here.
  sig_sp_radioClick();
}

void Tusound_rxself_form::sig_sp_radioClick() {
  chart_rx5->setVisible(sig_sp_index() == 0);
  chart_sp5->setVisible(sig_sp_index() == 1);
}

// Gives null for an index outside the list, which lets callers skip a round whose series are not
// there.
QLineSeries* Tusound_rxself_form::series(int32_t chart, int32_t index) const {
  const auto& list = series_[size_t(chart)];
  return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : nullptr;
}

int32_t Tusound_rxself_form::series_count(int32_t chart) const { return int32_t(series_[size_t(chart)].size()); }

// Appends five series to each chart, channel 0 first. The order has to stay, because channel and
// round are found again as index channel + 5 * round; channel 2 of round 3 is series 17.
void Tusound_rxself_form::add_round_series() {
  for (int32_t which = 0; which < 2; ++which) {
    for (int32_t c = 0; c < kChannels; ++c) {
      auto* line = new QLineSeries;
      line->setColor(kSeriesColour[c]);
      // The series must belong to the chart before an axis can be attached to it.
      charts_[size_t(which)]->addSeries(line);
      line->attachAxis(x_axes_[size_t(which)]);
      line->attachAxis(y_axes_[size_t(which)]);
      // A new round takes over the state of the boxes, so a channel hidden earlier stays hidden.
      line->setVisible(!rx_checkbox[size_t(c)] || rx_checkbox[size_t(c)]->isChecked());
      series_[size_t(which)].push_back(line);
    }
  }
}

// Leaves the series of round 0 in place and drops those of the later rounds, both in the charts
// and in the plot data, so that the two lists keep the same indices.
void Tusound_rxself_form::delete_extra_series() {
  for (int32_t which = 0; which < 2; ++which) {
    auto& list = series_[size_t(which)];
    while (list.size() > size_t(kChannels)) {
      charts_[size_t(which)]->removeSeries(list.back());
      // removeSeries hands the ownership back, so the series has to be deleted here.
      delete list.back();
      list.pop_back();
    }
  }
  if (plot_.chart_rx5.size() > size_t(kChannels)) plot_.chart_rx5.resize(size_t(kChannels));
  if (plot_.chart_sp5.size() > size_t(kChannels)) plot_.chart_sp5.resize(size_t(kChannels));
}

// Copies the points of one channel and round from the plot data into both charts. The plot makes
// its series on first use, so its list can be shorter than the chart's, for instance when a dump
// was too short for a spectrum.
void Tusound_rxself_form::show_drawn(int32_t c, int32_t round) {
  const int32_t index = c + kChannels * round;
  auto to_points = [](const selftest_series& s) {
    QList<QPointF> points;
    points.reserve(qsizetype(s.size()));
    for (const selftest_point& p : s) points.append(QPointF(p.x, p.y));
    return points;
  };
  const std::vector<selftest_series>* drawn[2] = {&plot_.chart_rx5, &plot_.chart_sp5};
  for (int32_t which = 0; which < 2; ++which) {
    QLineSeries* line = series(which, index);
    if (line && size_t(index) < drawn[which]->size()) line->replace(to_points((*drawn[which])[size_t(index)]));
  }
  // The upper edge of 100500 means that no frame has been placed yet; the axis then keeps its
  // range, as it does when the window is empty or reversed.
  if (plot_.window.x_max < 100500.0 && plot_.window.x_min < plot_.window.x_max)
    x_axes_[0]->setRange(plot_.window.x_min, plot_.window.x_max);
  // With 3 decimals the format becomes "%.3f".
  x_axes_[0]->setLabelFormat(QString("%.%1f").arg(plot_.signal_axis_decimals));
}

void Tusound_rxself_form::chan_check_change() {
  // Every round's series follows the box of the channel whose colour it carries.
  for (int32_t which = 0; which < 2; ++which)
    for (size_t i = 0; i < series_[size_t(which)].size(); ++i)
      series_[size_t(which)][i]->setVisible(rx_checkbox[i % kChannels]->isChecked());
  for (int32_t c = 0; c < kChannels; ++c) rx_freq_label[size_t(c)]->setVisible(rx_checkbox[size_t(c)]->isChecked());
}

// Each box that changes emits toggled, so chan_check_change updates the series and labels without
// a call here.
void Tusound_rxself_form::check_all_chansClick() {
  for (QCheckBox* box : rx_checkbox) box->setChecked(true);
}

void Tusound_rxself_form::uncheck_all_chansClick() {
  for (QCheckBox* box : rx_checkbox) box->setChecked(false);
}

bool Tusound_rxself_form::any_channel_checked() const {
  return std::any_of(rx_checkbox.begin(), rx_checkbox.end(), [](const QCheckBox* b) { return b->isChecked(); });
}

// A passing label goes back to the default look instead of getting a colour of its own.
void Tusound_rxself_form::set_label_colours(QLabel* label, bool failed) {
  if (failed)
    set_colours(label, kRed, Qt::white);
  else
    label->setStyleSheet(QString());
}

// The state is also kept in button_running_, which the caption updater reads when the language
// changes, so the button keeps the right text during a test.
void Tusound_rxself_form::set_button_running(bool running_now) {
  button_running_ = running_now;
  test_chans_button->setText(
      QString::fromStdString(ml_string(running_now ? s_ussig_scan_n_break : s_ussig_scan_n_start)));
}

// Only interface mode 2 may edit the tolerance and see the code scores. Called at construction and
// through the mode refresh hook.
void Tusound_rxself_form::refresh_for_mode() {
  const bool admin = get_interface_mode() == 2;
  tolerance_wrap_->set_read_only(!admin);
  rxres_panel->setVisible(admin);
}

// Touches the title only when the status differs from the one shown. Callers force a rebuild by
// setting shown_status to a text that the status does not have.
void Tusound_rxself_form::rebuild_caption() {
  if (status_text == shown_status) return;
  setWindowTitle(QString::fromStdString(status_text.empty() ? base_caption : base_caption + ": " + status_text));
  shown_status = status_text;
}

void Tusound_rxself_form::refresh_rx_inf_label() {
  trobot_vodudoduz_parameters* d = selftest_window_links().devices->selected_device();
  if (!d) {
    rx_inf_label->clear();
    return;
  }
  // Sender and receiver are the same unit, so address 123 reads "123==>123".
  const std::string a = pad3(d->radio_address);
  rx_inf_label->setText(QString::fromStdString(a + "==>" + a));
}

// robot is false when there is no device, so callers have to test both the pointer and the flag.
trobot_vodudoduz_parameters* Tusound_rxself_form::device_for_test(bool& robot) const {
  selftest_devices& devices = *selftest_window_links().devices;
  trobot_vodudoduz_parameters* d = devices.selected_device();
  robot = d && devices.selected_is_robot();
  return d;
}

// ---- Opening, closing, the timer ----

void Tusound_rxself_form::open_window(int32_t mode) {
  bench_mode = mode == 1;
  open_mode = mode;
  // timer_500Timer compares the selection with this pointer; taking it here keeps the next tick
  // from opening the window again.
  test_device = selftest_window_links().devices->selected_device();
  all_passed = false;
  for (QLabel* label : rx_freq_label) label->clear();
  rx_med_label->clear();
  clear_on_unit_change();
  selftest_window_links().receive_oscilloscope->close_receive_oscilloscope();
  // Only the first opening lines the window up with its parent; later ones leave it where the user
  // put it.
  if (!opened_once_ && parentWidget()) move(parentWidget()->geometry().left(), y());
  opened_once_ = true;
  base_caption = ml_string(s_mf_menu_usound_rxself_nchan);
  shown_status = "\x01";  // whatever the status, the caption is rebuilt
  rebuild_caption();
  scan5_stage_label->clear();
  set_button_running(false);
  infinite_check->setChecked(false);
  // Has to be false before the bench start at the end, since the same click handler stops a test
  // that is running.
  running = false;
  refresh_rx_inf_label();
  show();
  for (int32_t which = 0; which < 2; ++which) {
    // Undoes a zoom or shift the user may have left in the charts.
    y_axes_[size_t(which)]->setRange(kChartBottom, kChartTop);
    charts_[size_t(which)]->zoomReset();
  }
  if (isMinimized()) showNormal();
  // A result from before this opening must not count: closeEvent reports one only after a finished
  // round and a saved picture.
  round_done = false;
  picture_saved = false;
  if (bench_mode) test_chans_buttonClick();
}

// Clears the charts only when the CPU differs from the remembered one, so picking the same unit
// again keeps its drawing. With nothing selected, both the drawing and the remembered key stay.
void Tusound_rxself_form::clear_on_unit_change() {
  trobot_vodudoduz_parameters* d = selftest_window_links().devices->selected_device();
  if (!d) return;
  const int64_t key = cpu_identity_key(uid_short_hex(d->cpu_id.data()));
  if (key == remembered_cpu_key_) return;
  remembered_cpu_key_ = key;
  clear_graphs();
}

void Tusound_rxself_form::timer_500Timer() {
  if (!isVisible()) return;
  // Saving waits until the test has ended, and while the bench window is visible this button stays
  // off.
  save_button->setEnabled(!running && !selftest_window_links().bench->bench_visible());
  save_and_close_button->setEnabled(!running);
  rebuild_caption();
  for (int32_t c = 0; c < kChannels; ++c) rx_freq_label[size_t(c)]->setVisible(rx_checkbox[size_t(c)]->isChecked());
  // Another device starts afresh in the mode the window was opened in; in bench mode this also
  // starts a new test.
  if (selftest_window_links().devices->selected_device() != test_device) open_window(open_mode);
}

void Tusound_rxself_form::close_buttonClick() {
  // close() runs closeEvent, which calls the bench; a call that comes back here meanwhile returns
  // at once.
  if (closing_) return;
  closing_ = true;
  if (!isVisible()) show();
  close();
  closing_ = false;
}

void Tusound_rxself_form::closeEvent(QCloseEvent* event) {
  if (!isVisible()) show();
  event->accept();
  // Without a finished round and a saved picture the bench hears that there is no result, and the
  // pass flag is false whatever the channels gave.
  const bool present = round_done && picture_saved;
  selftest_window_links().bench->stage_result(1, present && all_passed, present);
}

// ---- The test ----

void Tusound_rxself_form::clear_graphs() {
  // Puts every channel back to not measured, so nothing of an earlier run enters the next verdict.
  channel_results = {};
  all_passed = false;
  // Empties the series of round 0 but keeps them; those of later rounds are removed by
  // delete_extra_series.
  for (int32_t which = 0; which < 2; ++which)
    for (int32_t c = 0; c < kChannels; ++c)
      if (QLineSeries* line = series(which, c)) line->clear();
  for (auto* drawn : {&plot_.chart_rx5, &plot_.chart_sp5})
    for (size_t c = 0; c < drawn->size() && c < size_t(kChannels); ++c) (*drawn)[c].clear();
}

// Stops further requests and returns to the first channel; the drawing and the verdict stay on
// view for saving.
void Tusound_rxself_form::stop_test() {
  channel = 0;
  running = false;
  set_button_running(false);
}

// The round number and the extra series go together: a round 0 with leftover series would break
// the index channel + 5 * round for the rounds that follow.
void Tusound_rxself_form::restart_rounds() {
  set_button_running(true);
  round_index = 0;
  delete_extra_series();
}

// Starts a test, or stops the one that runs. The frequency code and the kind of run are settled
// first, because next_channel can already finish a round and finish_round relies on them.
void Tusound_rxself_form::test_chans_buttonClick() {
  bool robot = false;
  trobot_vodudoduz_parameters* d = device_for_test(robot);
  if (!d || robot) return;
  sixteen_bit_samples = device_type_is_lumetor_family(d->type_code, d->variant) || device_type_is_rx_family(d->type_code);
  if (sixteen_bit_samples) {
    // Code 1 starts a scan and serves the single pulse; the single-frequency mode takes the unit's
    // own setting when there is one.
    uint8_t code = 1;
    if (measure_mode() == kMeasureSingleFrequency && d->rows.ultrasound_frequency)
      code = selftest_code_of_frequency(int32_t(d->rows.ultrasound_frequency->value()));
    frequency_code = best_code = code;
    // Scores add up over the channels, so the first code must start from zero; finish_round clears
    // the following codes as the scan reaches them.
    plot_.code_scores[code] = 0;
    single_round = measure_mode() != kMeasureAllFrequencies;
  } else {
    // Units with 8-bit samples are tested without a frequency code, and code 0 makes finish_round
    // stop after one round unless the endless run is ticked.
    frequency_code = 0;
    single_round = true;
  }
  if (running) {
    stop_test();
  } else {
    running = true;
    // The first four answers for the current channel are dropped before one is drawn.
    skip_count = 4;
    clear_graphs();
    restart_rounds();
    channel = 0;
    // Moves on to the first ticked channel; with no box ticked it finishes the round at once.
    next_channel();
  }
  answer_count = 0;
  refresh_rx_inf_label();
}

// Called on each beat of the request timer. The first reason that keeps the unit from being asked
// becomes the window title; if there is none, the title is cleared and, while a test runs, a
// request goes out.
void Tusound_rxself_form::request_selfrcv_data() {
  bool robot = false;
  trobot_vodudoduz_parameters* d = device_for_test(robot);
  if (!d || robot) return;
  const std::string address = std::to_string(d->radio_address);
  if (device_type_is_modem(d->type_code)) {
    status_text = modem_refusal_text(modem_role::selected, d->radio_address);
  } else if (!d->active) {
    status_text = "N" + address + " not exist";
  } else if (d->sleeping) {
    status_text = "N" + address + " is sleeping";
  } else if (d->identification_reads_pending()) {
    // Leaves the title as it is, since this wait is not a state to report.
    return;
  } else if (d->is_device0() || selftest_window_links().devices->answered_since_update(*d)) {
    status_text.clear();
    // Differs from the empty status, so rebuild_caption at the end writes the plain title again.
    shown_status = " ";
    // The request is repeated on every beat until its answer moves the test on, so a lost answer
    // needs no handling of its own.
    if (running && any_channel_checked()) d->request<trobot_async_ultrasound_selfrcv_data_read>().start();
  }
  rebuild_caption();
}

// What a request carries. The channel sent as mode is the value process_selfrcv_answer expects
// back in the header's sequence; code 1 with a single pulse gives 0x41 as the third byte.
selftest_window_options Tusound_rxself_form::selftest_options() const {
  selftest_window_options o;
  o.mode = channel;
  o.second = ext_delay_check->isChecked() ? 1 : 0;
  o.third = uint8_t(frequency_code | (measure_mode() == kMeasureSinglePulse ? kSinglePulseFlag : 0));
  return o;
}

// Takes one dump, draws it and moves the test on by one channel. When this ends the round,
// finish_round has already prepared the next round or stopped the test before the lines after it
// run.
void Tusound_rxself_form::process_selfrcv_answer(const uint8_t* data, size_t length,
                                                 const ultrasound_rcv_data& header) {
  const int32_t period = std::max(sixteen_bit_samples ? 8 : 6, 2);
  const int32_t n = sixteen_bit_samples ? 512 : 1024;
  // Counts dropped answers too, and the changing colour shows that the unit still replies.
  ++answer_count;
  update_label->setText(QString::number(answer_count));
  set_colours(update_label, answer_count % 2 ? kBlue : kGreen, Qt::white, true);
  // An answer to an earlier request may arrive after the channel has moved on; drawing it would
  // put its frequency under the wrong transmitter. This test comes before the skip count, so such
  // answers do not use it up.
  if (header.sequence != channel || channel >= kChannels) return;
  if (skip_count > 0) {
    --skip_count;
    return;
  }

  // Null data gives an empty dump, which draws no signal and counts as a channel without a
  // frequency.
  const std::span<const uint8_t> dump(data, data ? length : 0);
  selftest_plot_settings& s = plot_.settings;
  // All settings are filled before the two plot calls, which read them for the series index, the
  // sample width, the gain and the score.
  s.round_index = round_index;
  s.frequency_code = frequency_code;
  s.single_round = single_round;
  s.measure_mode = measure_mode();
  s.sixteen_bit_samples = sixteen_bit_samples;
  // Without a frequency setting this is 0, which is far from 45 kHz, so no gain is applied.
  s.device_frequency_hz =
      test_device && test_device->rows.ultrasound_frequency ? int32_t(test_device->rows.ultrasound_frequency->value()) : 0;
  plot_.plot_signal(dump, header, n, period, channel);
  // During a scan this also adds to the score of the code and renews its label, which is shown
  // below.
  const int32_t f = plot_.plot_spectrum(dump, header, n, period, channel);
  channel_results[channel].frequency = f;
  show_drawn(channel, round_index);
  if (frequency_code < score_label.size() && score_label[frequency_code] && !plot_.score_labels[frequency_code].empty())
    score_label[frequency_code]->setText(QString::fromStdString(plot_.score_labels[frequency_code]));

  const std::string tx = "TX" + std::to_string(channel + 1) + ": ";
  QLabel* label = rx_freq_label[channel];
  label->setText(QString::fromStdString(tx + (f == 0 ? std::string("n/d") : std::to_string(f)) + " Hz"));
  // A first colour by the lowest tone alone, with a missing signal (0) red as well; evaluate()
  // colours the label again once the round has its median.
  set_label_colours(label, f < kSelftestLowestTone);

  // Both are copied because next_channel may finish the round, which changes channel. After the
  // last code of a scan it also sets single_round for the closing round, and the bench would then
  // save and close before that round has run.
  const uint8_t processed = channel;
  const bool was_single_round = single_round;
  // finish_round sets it again, so below it tells whether this very answer ended the round.
  round_finished_ = false;
  ++channel;
  next_channel();
  scan5_stage_label->setText(QString("%1/%2").arg(round_index + 1).arg(processed + 1));
  // A round ends after its last checked channel, also when the channels after it are
  // unchecked (next_channel has finished that round already).
  if (channel >= kChannels) finish_round();
  if (!round_finished_) return;
  round_done = true;
  // The bench waits for the end of a scan's closing round; an endless run has no end to wait for.
  if (was_single_round && !infinite_check->isChecked() && bench_mode) {
    // Paints at once instead of on the next pass of the event loop, so the last results are
    // visible before the pictures are taken.
    repaint();
    save_and_close_buttonClick();
  }
}

// Leaves channel on a ticked box, or finishes the round when none is left. With only TX1 and TX3
// ticked, the answer of TX3 sets channel to 3; 3 and 4 are passed over, and reaching 5 ends the
// round.
void Tusound_rxself_form::next_channel() {
  if (channel >= kChannels) return;
  while (!rx_checkbox[channel]->isChecked()) {
    if (++channel == kChannels) {
      finish_round();
      answer_count = 0;
      // finish_round has already set channel for what comes next, so the loop must not go on with
      // it.
      return;
    }
  }
}

// Judges the finished round as a whole. At a tolerance of 10 percent and a median of 40000 Hz, a
// channel may be off by 4000 Hz.
void Tusound_rxself_form::evaluate() {
  const selftest_round_verdict v = evaluate_round(channel_results, tolerance());
  median_frequency = v.median_frequency;
  max_deviation = v.max_deviation;
  all_passed = v.all_passed;
  for (int32_t c = 0; c < kChannels; ++c) set_label_colours(rx_freq_label[size_t(c)], !channel_results[size_t(c)].passed);
  rx_med_label->setText(QString::fromStdString("TXM: " + std::to_string(median_frequency) + " Hz"));
  // The median is shown only when the whole round has passed.
  rx_med_label->setVisible(all_passed);
}

// Closes a round and chooses what follows: an endless run repeats, a single round stops, a scan
// takes its next code, and after code 9 the best code gets a round of its own.
void Tusound_rxself_form::finish_round() {
  round_finished_ = true;
  channel = 0;
  // Must come before the mean below, which counts the channels marked as passed here.
  evaluate();
  code_frequencies[frequency_code] = mean_passing_frequency(channel_results);
  if (infinite_check->isChecked()) {
    // Code 0 also ends the run properly: once the endless box is cleared, the next finished round
    // takes the stopping branch.
    frequency_code = 0;
    start_next_round();
  } else if (frequency_code == 0 || single_round) {
    stop_test();
  } else if (frequency_code >= 9) {
    // Marks the closing round as a single one, so that it leaves the scores as a result of the
    // scan and finish_round stops after it.
    single_round = true;
    clear_graphs();
    restart_rounds();
    std::array<bool, 10> ineligible{};
    // Needs the scores and mean frequencies of all eight codes, so it runs only after the last of
    // them.
    best_code = choose_best_code(plot_.code_scores, code_frequencies, ineligible);
    for (uint8_t k : kScanCodes)
      if (ineligible[k]) score_label[k]->setText("#" + score_label[k]->text());
    frequency_code = best_code;
    start_next_round();
  } else {
    frequency_code = uint8_t(frequency_code + 1);
    // Code 6 stands for no frequency, so the scan goes from 5 to 7 and covers eight codes.
    if (frequency_code == 6) frequency_code = 7;
    // Cleared before the first answer with this code adds to it.
    plot_.code_scores[frequency_code] = 0;
    start_next_round();
  }
}

void Tusound_rxself_form::start_next_round() {
  // The test for a ticked box also ends a recursion: with none ticked, next_channel would finish
  // the round, and that would come back here. The test then stays running, but no request is sent
  // until a box is ticked.
  if (any_channel_checked()) next_channel();
  // The new series and the higher round number belong together; after both steps there are 5 *
  // (round_index + 1) series in each chart.
  add_round_series();
  ++round_index;
  for (selftest_channel_result& r : channel_results) r.frequency = kChannelNotMeasured;
  // The verdict of the round just judged does not carry over, so a run closed midway is not
  // reported as passed.
  all_passed = false;
}

// ---- Pictures ----

void Tusound_rxself_form::save_buttonClick() { save_both_pictures(); }

void Tusound_rxself_form::save_and_close_buttonClick() {
  // The window stays open when a picture could not be saved, so the result is not lost.
  if (save_both_pictures()) close_buttonClick();
}

// The two charts share one place, so the helper gets the kind now shown, a way to switch the view
// and a way to save one picture.
bool Tusound_rxself_form::save_both_pictures() {
  return save_signal_and_spectrum(
      *this, sig_sp_index() == 1, [this](bool spectrum) { set_sig_sp_index(spectrum ? 1 : 0); },
      [this](bool spectrum) {
        return save_picture(spectrum ? selftest_picture_kind::spectrum : selftest_picture_kind::signal);
      });
}

// Draws the picture, then names and writes it. The bench's folder is used only while its test mode
// is active.
bool Tusound_rxself_form::save_picture(selftest_picture_kind kind) {
  bool robot = false;
  trobot_vodudoduz_parameters* d = device_for_test(robot);
  if (!d || robot) return false;
  prepare_save_picture();
  selftest_bench& bench = *selftest_window_links().bench;
  const std::string folder = vz::picture_folder(bench.test_mode_active() ? bench.session_folder() : std::string());
  const std::string name =
      selftest_picture_name(uid_short_hex(d->cpu_id.data()), file_stamp_date(), kind, d->radio_address, picture_counter());
  // On a failed write the name, folder and picture_saved keep their old values, so closeEvent does
  // not take the attempt for a saved picture.
  if (!save_picture_file(image_sav, folder + name)) return false;
  picture_folder = folder;
  picture_name = name;
  picture_saved = true;
  return true;
}

// Builds the picture in image_sav: the window as it looks now, with a band of text about the
// receiver, the transmitter and the units. The texts are gathered first and painted in one go at
// the end.
void Tusound_rxself_form::prepare_save_picture() {
  bool robot = false;
  trobot_vodudoduz_parameters* d = device_for_test(robot);
  if (!d || robot) return;
  image_sav = window_picture(*this);
  const QFont font = band_font(*this);
  const font_measure measure(font);
  picture_band band(measure);

  // Receiver: the unit hears itself on its first receiver.
  band.put(kReceiverColumn, 0, "Receiver:");
  for (int32_t r = 1; r <= 4; ++r) put_channel_item(band, kReceiverColumn, r, "RX" + std::to_string(r), r == 1);
  band.put(kReceiverColumn, 5, "Mic mode= regular");
  band.put(kReceiverColumn, 6, "Amplifier= n/a");
  band.put(kReceiverColumn, 7, "Filter= n/a");

  // Transmitter: the channels taking part.
  band.put(kTransmitterColumn, 0, "Transmitter:");
  for (int32_t c = 0; c < kChannels; ++c)
    put_channel_item(band, kTransmitterColumn, c + 1, "TX" + std::to_string(c + 1), rx_checkbox[size_t(c)]->isChecked());
  // Frequency and periods are stated only for a single-frequency test of a unit that has the
  // setting; a scan or a single pulse has no one value to print.
  const bool single_frequency = measure_mode() == kMeasureSingleFrequency && d->rows.ultrasound_frequency;
  band.put(kTransmitterColumn, kChannels + 1,
           single_frequency ? "TX frequency= " + std::to_string(int32_t(d->rows.ultrasound_frequency->value())) + " Hz"
                            : "TX frequency= n/a");
  band.put(kTransmitterColumn, kChannels + 2, single_frequency ? "TX periods= 50" : "TX periods= n/a");

  // The unit, as receiver and transmitter, and the modem it is reached through.
  trobot_vodudoduz_parameters* modem = d->owner ? d->owner->device0() : nullptr;
  const std::string unit = "N" + pad3(d->radio_address);
  units_column column;
  column.units = {{d, unit + " (receiver): ", ""}, {d, unit + " (transmitter): ", ""}};
  column.modem = modem;
  // The unit under test can be the modem itself; its strength row is then not added a second time
  // below.
  column.modem_is_unit = modem == d;
  column.strengths = {{d, "", "   DUT"}, {d, "", "   DUT"}};
  if (modem && modem != d) column.strengths.push_back({modem, "", ""});
  column.subject = d;
  // Without a table of versions the program version stays empty.
  const tdevice_supported_versions* versions = supported_versions();
  column.program_version = versions ? versions->vodudoduz_version_text() : std::string();
  column.date_time = date_time_text(now_local_days());
  put_units_column(band, column);
  paint_band(image_sav, height(), font, band);
}

}  // namespace vz
