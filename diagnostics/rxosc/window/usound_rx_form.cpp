/*
 * Runs the oscilloscope window: it asks units for ultrasound dumps, draws the returned frames and
 * lets the operator change amplifier, filter, zoom and channels. A device's turn enters
 * request_signal_data, which checks the pair, picks the reading unit and starts the dump; samples
 * come back through add_signal_frame into the shared frames_, and on_frame_drawn refreshes the
 * readouts. Edits travel the other way, through change handlers that write to the receiver or to
 * device0. A 500 ms timer drives blinking, click handling and the bench countdown. open_window
 * clears the bench labels, so set_bench_labels must follow it.
 */
#include "diagnostics/rxosc/window/usound_rx_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QMouseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/widgets/edit_wrappers.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/strings/enum_values.h"
#include "base/strings/string_table.h"
#include "base/util/date_time.h"
#include "base/util/file_stamps.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/supported_versions.h"
#include "devices/links/device_links.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/requests/signal_dump_requests.h"
#include "diagnostics/frames/window/frame_chart.h"
#include "diagnostics/hold/oscill_hold.h"
#include "diagnostics/rxosc/rxosc_links.h"
#include "diagnostics/rxosc/rxosc_picture.h"
#include "diagnostics/selftest/selftest_pictures.h"
#include "diagnostics/selftest/window/window_picture.h"

namespace vz {

namespace {

// Seconds the map window's stream capture stays off after a settings change.
constexpr double kCaptureRelease = 2;

// The Qt parent owns the edit, so callers keep a plain pointer and do not delete it.
QLineEdit* line_edit(QWidget* parent, int width = 60) {
  auto* e = new QLineEdit(parent);
  e->setFixedWidth(width);
  return e;
}

// Null gives false, so the result of device0() can be passed in unchecked.
bool is_modem(const trobot_vodudoduz_parameters* d) { return d && device_type_is_modem(d->type_code); }

// How long a press on the chart holds the frames: long enough to tell a click from a drag.
constexpr auto kClickPause = std::chrono::milliseconds(200);
// After a bench closed the window, frames of the run before are still on their way.
constexpr auto kSettleAfterBench = std::chrono::seconds(3);

// Shifts bind tighter than &, so each byte is moved down and then masked: 0xFF8000 gives red 255,
// green 128, blue 0. Bits above the low 24 are dropped.
QColor colour_of(uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

// A channel's colour box: a click on it toggles the channel's box.
class colour_box : public QFrame {
 public:
  colour_box(QCheckBox* box, uint32_t rgb, QWidget* parent) : QFrame(parent), box_(box) {
    setFixedSize(12, 12);
    // The palette colour is painted only while this flag is on, which is how the form's timer
    // blinks the box.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, colour_of(rgb));
    setPalette(p);
  }

 protected:
  // toggle() emits the check box's own toggled signal, so a click here reaches the same handler as
  // a click on the box.
  void mouseReleaseEvent(QMouseEvent*) override { box_->toggle(); }

 private:
  // Borrowed: the form is the Qt parent of both widgets and deletes them.
  QCheckBox* box_;
};

}  // namespace

// Widgets come first, then the wrappers that tie edits to handlers, then the signal connections,
// because each wrapper needs its widget and its value list to exist already. creating_ is cleared
// last; while it is set, auto_amplifier_changed neither touches the amplifier nor saves settings.
Tusound_rx_form::Tusound_rx_form(tsignal_frames& frames, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), frames_(frames), channel_test_(frames) {
  setObjectName("usound_rx_form");
  auto* top = new QVBoxLayout(this);
  auto* controls = new QGridLayout;
  top->addLayout(controls);

  to_from_beacon_button = new QPushButton("Signal from beacon", this);
  beacon_adr_edit = line_edit(this, 50);
  rx_amp_label = new QLabel("RX amplifier", this);
  rx_amp_edit = line_edit(this);
  filter_sel_label = new QLabel("Filter", this);
  filter_sel_combo = new QComboBox(this);
  rx_zero_style_combo = new QComboBox(this);
  auto* shift_label = new QLabel("Shift, cm", this);
  shift_edit = line_edit(this);
  auto* scale_label = new QLabel("Scale", this);
  scale_edit = line_edit(this, 50);
  oscill_skip_num_edit = line_edit(this, 40);
  oscill_mode_combo = new QComboBox(this);
  oscill_mode_combo->setEnabled(false);  // the decoding follows what the modem confirmed
  average_m_edit = line_edit(this, 50);
  single_tx_check = new QCheckBox("only selected transmitter", this);
  ext_delay_check = new QCheckBox("with delay", this);
  work_over_usb_check = new QCheckBox("Work via USB", this);
  auto_amplifier_check = new QCheckBox("Auto amplifier", this);
  show_signal_check = new QCheckBox("Show signal", this);
  show_signal_check->setChecked(true);
  freeze_button = new QPushButton("Freeze", this);
  close_button = new QPushButton("Close", this);
  save_button = new QPushButton("Save", this);
  save_and_close_button = new QPushButton("Save and close", this);
  close_zoom_button = new QPushButton("Close zoom", this);
  scale_to_view_button = new QPushButton("Scale to view", this);
  test_chans_button = new QPushButton("Test all channels", this);
  check_all_chans = new QPushButton("Check all", this);
  uncheck_all_chans = new QPushButton("Uncheck all", this);
  infinite_check = new QCheckBox("infinite", this);
  scan10_stage_label = new QLabel(this);
  rx_inf_label = new QLabel(this);
  tx_inf_label = new QLabel(this);
  sig_amp_label = new QLabel(this);
  update_label = new QLabel(this);

  int row = 0;
  controls->addWidget(to_from_beacon_button, row, 0);
  controls->addWidget(beacon_adr_edit, row, 1);
  controls->addWidget(rx_inf_label, row, 2);
  controls->addWidget(tx_inf_label, row++, 3);
  controls->addWidget(rx_amp_label, row, 0);
  controls->addWidget(rx_amp_edit, row, 1);
  controls->addWidget(filter_sel_label, row, 2);
  controls->addWidget(filter_sel_combo, row++, 3);
  controls->addWidget(shift_label, row, 0);
  controls->addWidget(shift_edit, row, 1);
  controls->addWidget(scale_label, row, 2);
  controls->addWidget(scale_edit, row++, 3);
  controls->addWidget(oscill_skip_num_edit, row, 0);
  controls->addWidget(oscill_mode_combo, row, 1);
  controls->addWidget(rx_zero_style_combo, row, 2);
  controls->addWidget(average_m_edit, row++, 3);
  controls->addWidget(single_tx_check, row, 0);
  controls->addWidget(ext_delay_check, row, 1);
  controls->addWidget(work_over_usb_check, row, 2);
  controls->addWidget(auto_amplifier_check, row++, 3);
  controls->addWidget(sig_amp_label, row, 0);
  controls->addWidget(update_label, row, 1);
  controls->addWidget(show_signal_check, row, 2);
  controls->addWidget(freeze_button, row++, 3);
  controls->addWidget(close_zoom_button, row, 0);
  controls->addWidget(scale_to_view_button, row, 1);
  controls->addWidget(test_chans_button, row, 2);
  controls->addWidget(scan10_stage_label, row++, 3);
  auto* channels = new QHBoxLayout;
  // Check boxes, colour boxes and channel_test_.checked share the index c, so all three must keep
  // the same channel order.
  for (int32_t c = 0; c < kTestChannels; ++c) {
    auto* box = new QCheckBox(channel_name(c), this);
    box->setChecked(true);
    channel_checkbox[size_t(c)] = box;
    channel_shape[size_t(c)] = new colour_box(box, channel_colour(c), this);
    channels->addWidget(channel_shape[size_t(c)]);
    channels->addWidget(box);
    // setting_boxes_ is raised while code changes many boxes together; that code then calls the
    // handler once itself instead of letting it run for each changed box.
    connect(box, &QCheckBox::toggled, this, [this] {
      if (!setting_boxes_) check_mode8ItemClick();
    });
  }
  channels->addWidget(check_all_chans);
  channels->addWidget(uncheck_all_chans);
  channels->addWidget(infinite_check);
  channels->addStretch();
  top->addLayout(channels);

  // Both charts together with the controls must fit a 1366 x 768 screen.
  chart_rx = new frame_chart(frames_, this);
  chart_rx->setMinimumSize(600, 200);
  top->addWidget(chart_rx, 1);
  // The channels' curves: a chart of its own over the same distance axis.
  chart_rx10 = new frame_chart(frames_, this, false);
  chart_rx10->shows_frame_sets = false;
  chart_rx10->setMinimumSize(600, 200);
  top->addWidget(chart_rx10, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save_button);
  buttons->addWidget(save_and_close_button);
  buttons->addWidget(close_button);
  top->addLayout(buttons);

  // The index into this list is what usound_freq_index_to_code and its inverse translate, and
  // timer_500Timer compares the combo text with "Flat", so reordering or renaming entries changes
  // behaviour elsewhere.
  filter_values_ = std::make_unique<tenumsvals>(std::vector<std::string>{
      "Auto", "19 kHz", "22 kHz", "25 kHz", "28 kHz", "31 kHz", "34 kHz", "37 kHz", "45 kHz", "Flat"});
  zero_values_ = std::make_unique<tenumsvals>(std::vector<std::string>{"Relative zero (2048)", "Absolute zero"});
  // The index is used directly as display_mode and as an argument of vertical_range_of, so the
  // order of these captions is part of the logic.
  mode_values_ = std::make_unique<tenumsvals>(
      std::vector<std::string>{"Regular mode", "Colored frequencies", "High resolution vertical",
                               "High resolution -255..0", "High resolution -30..0"});
  rx_amp_wrap_ = std::make_unique<tintedit_wrap>(rx_amp_edit, false, nullptr, s_rp_num, 0, 4095, 1000,
                                                 [this] { rx_amp_changed(); });
  filter_wrap_ = std::make_unique<tenumcombo_wrap>(filter_sel_combo, combo_style::drop_down_list, nullptr,
                                                   filter_values_.get(), 0, false, [this] { filter_changed(); });
  // The address starts from the saved settings, and beacon_address_changed stores later changes
  // back there.
  beacon_wrap_ = std::make_unique<tintedit_wrap>(beacon_adr_edit, false, nullptr, s_rp_num, 0, 255,
                                                 int32_t(gparams().oscill_address),
                                                 [this] { beacon_address_changed(); });
  zero_wrap_ = std::make_unique<tenumcombo_wrap>(rx_zero_style_combo, combo_style::drop_down_list, nullptr,
                                                 zero_values_.get(), 0, false, [this] { zero_style_changed(); });
  scale_wrap_ = std::make_unique<tintedit_wrap>(scale_edit, false, nullptr, s_rp_num, 1, 255, 1,
                                                [this] { shift_scale_changed(); });
  shift_wrap_ = std::make_unique<tintedit_wrap>(shift_edit, false, nullptr, s_rp_num, 0, 6000, 0,
                                                [this] { shift_scale_changed(); });
  skip_wrap_ = std::make_unique<tintedit_wrap>(oscill_skip_num_edit, false, nullptr, s_rp_num, 0, 15, 1,
                                               [this] { skip_count_changed(); });
  mode_wrap_ = std::make_unique<tenumcombo_wrap>(oscill_mode_combo, combo_style::drop_down_list, nullptr,
                                                 mode_values_.get(), 0, false, [this] { display_mode_changed(); });
  average_wrap_ = std::make_unique<tfloatedit_wrap>(average_m_edit, false, nullptr, s_rp_num, 0.01f, 10.0f, 1.0f, 1,
                                                    [this] { frames_.settings.average_m = average_wrap_->value(); });
  frames_.settings.average_m = 1.0;

  // Set before the connection is made, so restoring the saved choice does not count as an
  // operator's change.
  auto_amplifier_check->setChecked(gparams().auto_oscill_amplifier);
  connect(auto_amplifier_check, &QCheckBox::toggled, this, [this] { auto_amplifier_changed(); });
  connect(to_from_beacon_button, &QPushButton::clicked, this, [this] { to_from_beacon_buttonClick(); });
  connect(freeze_button, &QPushButton::clicked, this, [this] { freeze_buttonClick(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close_buttonClick(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_buttonClick(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { save_and_close_buttonClick(); });
  connect(close_zoom_button, &QPushButton::clicked, this, [this] { close_zoom_buttonClick(); });
  connect(scale_to_view_button, &QPushButton::clicked, this, [this] { scale_to_view_buttonClick(); });
  connect(test_chans_button, &QPushButton::clicked, this, [this] { test_chans_buttonClick(); });
  connect(check_all_chans, &QPushButton::clicked, this, [this] { check_all_chansClick(); });
  connect(uncheck_all_chans, &QPushButton::clicked, this, [this] { uncheck_all_chansClick(); });
  connect(infinite_check, &QCheckBox::toggled, this, [this](bool on) { channel_test_.infinite = on; });
  connect(chart_rx, &frame_chart::pressed, this, [this] { chart_pressed(); });
  connect(chart_rx, &frame_chart::zoom_dragged, this, [this](QRectF e) { zoom_tool_rxAfterMouseUp(e); });
  connect(show_signal_check, &QCheckBox::toggled, this,
          [this](bool on) { frames_.settings.show_signal = on; });

  timer_500 = new QTimer(this);
  timer_500->setInterval(500);
  connect(timer_500, &QTimer::timeout, this, [this] { timer_500Timer(); });
  frames_.settings.window_mode = mode;
  frames_.settings.display_mode = display_mode;
  refresh_channel_lines();
  creating_ = false;
}

// Members go before the QWidget base deletes the child widgets, so the wrappers are destroyed
// while the edits they refer to still exist.
Tusound_rx_form::~Tusound_rx_form() = default;

// Resets the state of the previous run, chooses mode from new_kind, then lays out and shows the
// window. Kinds 1 and 2 open the channel test; other kinds keep the last single direction, or fall
// back to kFromBeacon if the window was last in the channel test.
void Tusound_rx_form::open_window(int32_t new_kind, bool bench) {
  rxosc_neighbours& neighbours = *rxosc_links().neighbours;
  if (neighbours.selftest_visible()) neighbours.close_selftest();
  neighbours.release_stream_capture(kCaptureRelease);
  bench_opened = bench;
  bench_saved = bench_done = false;
  // Unfreezing has to come before apply_zoom below, which does nothing while the picture is
  // frozen.
  if (frozen) freeze_buttonClick();
  save_and_close_button->setText("Save and close");
  save_and_close_button->setStyleSheet(QString());
  // run_bench_flow counts this down on every second tick of the 500 ms timer, so about once a
  // second: an undisturbed countdown lasts some 15 seconds.
  auto_close_ticks = 15;
  bench_file_prefix.clear();
  bench_title.clear();
  operator_changed_settings = false;
  bench_stage = 0;
  flat_filter_selected = false;
  // Cleared before the first opening; later openings remember which receivers the operator set by
  // hand.
  if (!opened_once_) amplifier_set_by_operator.fill(false);
  caption_base = caption_prefix_;
  frame_shown = picture_saved = false;
  frames_.frame_shown = false;
  kind = new_kind;
  if (kind == 1 || kind == 2) {
    mode = kMultichannel;
    // A newer beacon has no fifth receiver; the other direction's channels are off.
    trobot_vodudoduz_parameters* s = rxosc_links().devices->selected_device();
    // With nothing selected, device0 decides which channels are offered. With neither, the unit
    // counts as not newer and every box is checked and enabled.
    if (!s) s = rxosc_links().devices->device0();
    const bool newer = s && device_type_is_new_gen(s->type_code, s->variant);
    // Kind 2 names the receiver at once, so the amplifier controls have a unit to show before the
    // first dump picks one.
    if (kind == 2) frames_device_.current = rxosc_links().devices->selected_device();
    // The arguments are receivers checked, receivers enabled, transmitters checked, transmitters
    // enabled and fifth receiver shown. For a newer unit, kind 1 leaves the transmitters in use
    // and kind 2 the receivers. This must run before lay_out, which reads rx5_shown.
    if (!newer) set_channel_boxes(true, true, true, true, true);
    else if (kind == 1) set_channel_boxes(false, false, true, true, false);
    else set_channel_boxes(true, true, false, false, false);
  } else if (mode == kMultichannel) {
    mode = kFromBeacon;
  }
  lay_out();
  show();
  raise();
  if (isMinimized()) showNormal();
  apply_vertical_ranges();
  // The zoom is reset on the first opening and kept on later ones, so opened_once_ may be set only
  // after this call.
  apply_zoom(chart_rx, !opened_once_);
  timer_500->start();
  opened_once_ = true;
  // Ends an adjustment left from the last opening; it starts again below unless a bench opened the
  // window, the channel test is on, or the operator switched it off.
  frames_.amplifier.stop();
  scale_to_view_button->setEnabled(true);
  // Lets set_status look for a usable pair on the first problem it reports. The first request that
  // finds a good pair clears it again.
  needs_default_pair = true;
  if (!bench_opened && mode != kMultichannel && auto_amplifier_check->isChecked()) frames_.amplifier.start();
  refresh_caption();
}

// Switches between the single-direction controls and the channel-test controls according to mode,
// so callers set mode first. It also passes the mode on to frames_, which needs it to treat the
// next frames correctly.
void Tusound_rx_form::lay_out() {
  frames_.settings.window_mode = mode;
  const bool single = mode != kMultichannel;
  to_from_beacon_button->setVisible(single);
  to_from_beacon_button->setText(mode == kToBeacon ? "Signal to beacon" : "Signal from beacon");
  sig_amp_label->setVisible(single);
  oscill_skip_num_edit->setVisible(single);
  chart_rx->setVisible(single);
  close_zoom_button->setVisible(single);
  scale_to_view_button->setVisible(single);
  ext_delay_check->setVisible(!single);
  chart_rx10->setVisible(!single);
  test_chans_button->setVisible(!single);
  scan10_stage_label->setVisible(!single);
  scan10_stage_label->clear();
  tx_inf_label->setVisible(!single);
  check_all_chans->setVisible(!single);
  uncheck_all_chans->setVisible(!single);
  infinite_check->setVisible(!single);
  // Unchecking emits toggled, which clears channel_test_.infinite; otherwise an endless run would
  // stay chosen in a box that is now hidden.
  if (single) infinite_check->setChecked(false);
  for (int32_t c = 0; c < kTestChannels; ++c) {
    // Index 4 is the fifth receiver, the one channel that a unit may lack here, so it has its own
    // condition.
    const bool shown = !single && (c != 4 || channel_test_.rx5_shown);
    channel_checkbox[size_t(c)]->setVisible(shown);
    channel_shape[size_t(c)]->setVisible(shown);
  }
  // Picking one transmitter needs a network whose modem can address a single one.
  trobot_vodudoduz_parameters* d0 = rxosc_links().devices->device0();
  // An architecture row of 2 or bit 0 of hardware_code is enough. A missing architecture row is no
  // error: the bit alone then decides.
  const bool single_capable =
      d0 && ((d0->rows.architecture && d0->rows.architecture->value() == 2) || (d0->hardware_code & 1));
  single_tx_check->setVisible(single && single_capable);
  refresh_unit_labels();
  refresh_receiver_controls();
}

void Tusound_rx_form::refresh_unit_labels() {
  trobot_vodudoduz_parameters* s = rxosc_links().devices->selected_device();
  // With no selected device the label function gets -1 in place of an address.
  const rxosc_unit_labels l = unit_labels_of(mode, beacon_wrap_->value(), s ? int32_t(s->request_address()) : -1);
  rx_inf_label->setText(QString::fromStdString(l.rx));
  tx_inf_label->setText(QString::fromStdString(l.tx));
}

// Brings the amplifier and filter controls in line with the receiver whose frames are read. The
// timer calls it on every other tick, so values changed in the device show up within about a
// second.
void Tusound_rx_form::refresh_receiver_controls() {
  trobot_vodudoduz_parameters* d = frames_device_.current;
  const bool single = mode == kFromBeacon || mode == kToBeacon;
  if (kind == 2 || (single && d)) {
    rx_amp_label->setVisible(true);
    // Under automatic gain the number would mean nothing to the operator, so the edit is hidden
    // and the label says AGC. Kind 2 always keeps the manual edit.
    const bool agc = d && amplifier_is_agc(*d) && kind != 2;
    rx_amp_label->setText(agc ? "RX amplifier: AGC" : "RX amplifier");
    rx_amp_edit->setVisible(!agc);
    if (d && has_amplifier_row(*d)) {
      // A value the operator pinned follows the window to each receiver it reads.
      if (pinned_amplifier >= 0 && !bench_opened && amplifier_of(*d) != pinned_amplifier && !agc)
        set_receiver_amplifier(*d, pinned_amplifier);
      // The edit now equals the device's value, so rx_amp_changed returns early and this refresh
      // is not mistaken for an operator's pin.
      rx_amp_wrap_->set_value(amplifier_of(*d));
      frames_.amplifier.value = amplifier_of(*d);
    }
  } else {
    rx_amp_label->setVisible(false);
    rx_amp_edit->setVisible(false);
  }
  const bool filters = single && d && device_type_is_new_gen(d->type_code, d->variant);
  filter_sel_label->setVisible(filters);
  filter_sel_combo->setVisible(filters);
  // A negative code means there is no filter value to show, and the combo keeps its last index.
  if (filters && filter_code_of(*d) >= 0) filter_wrap_->set_index(usound_freq_code_to_index(filter_code_of(*d)));
}

// isVisibleTo(this) asks whether the box itself is hidden, not whether the whole window is, so the
// answer is the same before the window is shown. A check left in a hidden box therefore has no
// effect.
bool Tusound_rx_form::single_tx() const {
  return single_tx_check->isChecked() && single_tx_check->isVisibleTo(this) &&
         (mode == kFromBeacon || mode == kToBeacon);
}

// Returns -1 when no receiver is known; callers must test the range before using it as an index.
int32_t Tusound_rx_form::receiver_address() const {
  trobot_vodudoduz_parameters* d = frames_device_.current;
  return d ? int32_t(d->request_address()) : -1;
}

// A non-empty text means the current pair cannot be read, so a default pair is tried first. The
// text is still stored, and the next request that passes its checks clears it.
void Tusound_rx_form::set_status(const std::string& text) {
  if (needs_default_pair && !text.empty()) choose_default_pair();
  status_text = text;
}

// Finds two different awake units to look at when the current pair does not work. It needs a modem
// as device0 and leaves the choice alone while the robot bench is open.
void Tusound_rx_form::choose_default_pair() {
  rxosc_devices& devices = *rxosc_links().devices;
  trobot_vodudoduz_parameters* d0 = devices.device0();
  if (!is_modem(d0) || rxosc_links().benches->robot_bench_visible()) return;
  std::vector<trobot_vodudoduz_parameters*> beacons, roviks;
  for (trobot_vodudoduz_parameters* d : devices.awake_beacons_and_roviks())
    (device_type_is_rovik(d->type_code) ? roviks : beacons).push_back(d);
  trobot_vodudoduz_parameters* selected = devices.selected_device();
  // Walks the lists in order of preference and returns the first unit that is not not_this, or
  // null when there is none.
  const auto first_other = [&](std::initializer_list<const std::vector<trobot_vodudoduz_parameters*>*> kinds,
                               const trobot_vodudoduz_parameters* not_this) -> trobot_vodudoduz_parameters* {
    for (const auto* kind : kinds)
      for (trobot_vodudoduz_parameters* d : *kind)
        if (d != not_this) return d;
    return nullptr;
  };
  // A selected awake unit keeps its place: the other end of the pair is found for it (a
  // unit is never paired with itself).
  if (selected && selected->is_awake()) {
    trobot_vodudoduz_parameters* peer = nullptr;
    // The opposite kind is preferred and the same kind is the fallback: a selected beacon gets the
    // first rovik, or else another beacon. For a selected unit of neither kind, peer stays null
    // and the general choice below runs.
    if (device_type_is_beacon(selected->type_code)) peer = first_other({&roviks, &beacons}, selected);
    else if (device_type_is_rovik(selected->type_code)) peer = first_other({&beacons, &roviks}, selected);
    if (peer) {
      beacon_wrap_->set_value(peer->radio_address);
      return;
    }
  }
  // Else the first two of each kind: one end prefers a mobile beacon, the other a stationary
  // one; which end is the selected device depends on the mode and the modem's hardware.
  const bool address_takes_rovik_end = (mode == kFromBeacon) != ((d0->hardware_code & 1) != 0);
  trobot_vodudoduz_parameters* rovik_end = first_other({&roviks, &beacons}, nullptr);
  // Excluding rovik_end keeps the ends different. With no roviks and beacons A and B, rovik_end
  // falls back to A and beacon_end becomes B.
  trobot_vodudoduz_parameters* beacon_end = first_other({&beacons, &roviks}, rovik_end);
  // A single awake unit makes no pair, so selection and address stay as they were.
  if (!rovik_end || !beacon_end) return;
  trobot_vodudoduz_parameters* at_address = address_takes_rovik_end ? rovik_end : beacon_end;
  trobot_vodudoduz_parameters* chosen = address_takes_rovik_end ? beacon_end : rovik_end;
  devices.select_device(*chosen);
  beacon_wrap_->set_value(at_address->radio_address);
}

// Checks both ends of the pair and starts one dump. The order of the checks decides which message
// the operator sees. False means nothing was requested, either because of a refusal with a status
// text or because the moment is wrong, such as a queued write; null is accepted and refused.
bool Tusound_rx_form::request_signal_data(trobot_vodudoduz_parameters* device) {
  if (!device) return false;
  rxosc_devices& devices = *rxosc_links().devices;
  // Frames until a settings write is done would show the old settings.
  if (ultrasound_write_queued(*device)) return false;
  // The unit read last may differ from the selected one, as when the beacon is the receiver, so
  // its queue is checked too.
  if (frames_device_.current && ultrasound_write_queued(*frames_device_.current)) return false;
  trobot_vodudoduz_parameters* d0 = devices.device0();
  // USB reading applies to device0 itself, the unit on the cable; for other devices the check box
  // has no effect.
  const bool usb = device == d0 && work_over_usb_check->isChecked();
  beacon_adr_edit->setVisible(!usb);
  if (usb != over_usb) {
    over_usb = usb;
    lay_out();
  }
  if (device == d0 && is_modem(d0)) {
    set_status(modem_refusal_text(modem_role::selected, d0->radio_address));
    return false;
  }
  const int32_t a = beacon_wrap_->value();
  trobot_vodudoduz_parameters* beacon = devices.find_device_by_address(a);
  if (!beacon) {
    set_status(not_exist_text(a));
    return false;
  }
  // The hold starts once the address names a known unit and is released in closeEvent, even if a
  // later check here refuses the request.
  oscill_hold_begin(a);
  if (beacon == d0 && is_modem(d0)) {
    set_status(modem_refusal_text(modem_role::peer, a));
    return false;
  }
  // In the to-beacon direction the beacon does the listening, so its state matters; in the other
  // modes it is the selected device's.
  trobot_vodudoduz_parameters* target = mode == kToBeacon ? beacon : device;
  if (!target->active) {
    set_status(not_exist_text(target->request_address()));
    return false;
  }
  if (target->sleeping) {
    set_status(sleeping_text(target->request_address()));
    return false;
  }
  // No status text here: identification is still under way, so the request is simply left for a
  // later turn.
  if (target->identification_incomplete()) return false;
  // All refusals with a text are behind us, so an old message must not keep blinking in the title.
  status_text.clear();
  rxosc_benches& benches = *rxosc_links().benches;
  // An open device bench has its units configured on each good turn, until the operator changes
  // the amplifier; from then on the operator's settings stand.
  if (!operator_changed_settings && benches.device_bench_visible()) benches.configure_test_devices(*device, beacon);
  // Cleared before the channel-test return below, so a good pair is kept even while no test is
  // running.
  needs_default_pair = false;
  if (mode == kMultichannel && !channel_test_.running) return false;
  // Remembered to notice a change of receiver, which can happen on each channel of the test or
  // after a change of direction.
  trobot_vodudoduz_parameters* before = frames_device_.current;
  if (over_usb) {
    device->request<trobot_async_ultrasound_listener_data_read>().start_channel(1);
    return true;
  }
  const uint8_t channel = mode == kMultichannel ? uint8_t(channel_test_.channel) : 0;
  // Reader and peer are the two ends of the same pair: when the beacon reads, the selected
  // device's address goes into the request, otherwise the beacon's.
  const bool beacon_reads = dump_reader(mode, channel) == rxosc_unit::beacon;
  trobot_vodudoduz_parameters& reader = beacon_reads ? *beacon : *device;
  const uint8_t peer = beacon_reads ? device->request_address() : uint8_t(a);
  // A modem hears no ultrasound: it is never asked for a dump.
  if (!is_modem(&reader)) {
    // Set together with current below, so that incoming frames and failures can be matched to the
    // pair that produced them.
    frames_device_.transmitting = peer;
    start_dump(reader, peer, channel);
    frames_device_.current = &reader;
  }
  if (frames_device_.current != before) {
    // Another receiver may have a different amplifier, filter and level range, so the controls and
    // the vertical scale are brought up to date at once.
    refresh_receiver_controls();
    apply_vertical_ranges();
    apply_zoom(chart_rx, false);
  }
  return true;
}

// request_option_flags_ is OR-ed in, so it can add options but not remove one that the window's
// own controls chose.
void Tusound_rx_form::start_dump(trobot_vodudoduz_parameters& reader, uint8_t peer, uint8_t channel) {
  ultrasound_rcv_request options =
      rxosc_request_options(mode, peer, channel, ext_delay_check->isChecked(), single_tx());
  options.options |= request_option_flags_;
  reader.request<trobot_async_ultrasound_rcv_data_read>().start_dump(options);
}

// The pacer may skip turns in the ordinary single mode; the channel test and USB work ask for
// every turn.
void Tusound_rx_form::selected_device_turn(trobot_vodudoduz_parameters& device) {
  if (!isVisible()) return;
  const bool every_turn = mode == kMultichannel || work_over_usb_check->isChecked();
  if (pacer_.take(every_turn)) request_signal_data(&device);
}

// frames_ may refuse a frame, and then nothing that follows a drawn frame runs: neither the
// counters nor the bench's frame_shown move.
void Tusound_rx_form::add_signal_frame(const uint8_t* samples, size_t length, const ultrasound_rcv_data& data) {
  if (!isVisible()) return;
  if (!frames_.add_signal_frame(samples, length, data, false, false)) return;
  frame_taken(data);
  on_frame_drawn();
}

// A late failure from a unit that is no longer being read is ignored; otherwise it would put a
// wrong message over a working pair.
void Tusound_rx_form::signal_failed(const trobot_vodudoduz_parameters& receiver) {
  if (!isVisible() || &receiver != frames_device_.current) return;
  set_status(no_signal_text(receiver.request_address()));
}

// Updates everything that depends on a newly accepted frame. In the single modes one frame is
// enough for frame_shown, while the channel test needs a completed pass.
void Tusound_rx_form::on_frame_drawn() {
  ++drawn_frames_;
  if (mode == kMultichannel) {
    // The end of a single pass is what the bench waits for.
    if (channel_test_.completed) frame_shown = true;
    scan10_stage_label->setText(QString::fromStdString(channel_test_.stage_text));
    test_chans_button->setText(channel_test_.running ? "BREAK" : "Test all channels");
    refresh_channel_lines();
  } else {
    frame_shown = true;
  }
  if (frames_.vertical_ranges_due) apply_vertical_ranges();
  // Gives the button back once the automatic adjustment started by scale_to_view_buttonClick has
  // ended.
  if (!frames_.amplifier.running()) scale_to_view_button->setEnabled(true);
  update_label->setText(QString::number(frames_.frame_counter()));
  sig_amp_label->setText(QString::fromStdString(frames_.readouts().amplitude));
  // The automatic amplifier may have stepped the receiver: the edit follows it.
  if (frames_device_.current && has_amplifier_row(*frames_device_.current))
    rx_amp_wrap_->set_value(amplifier_of(*frames_device_.current));
}

// Accepts the two single directions and ignores other values, so the channel test cannot be
// entered this way.
void Tusound_rx_form::set_signal_direction(int32_t new_mode) {
  if (new_mode != kFromBeacon && new_mode != kToBeacon) return;
  mode = new_mode;
  lay_out();
}

void Tusound_rx_form::set_bench_labels(const std::string& file_prefix, const std::string& title) {
  bench_file_prefix = file_prefix;
  bench_title = title;
}

// Tells the benches which test this window is: a stage set by a bench wins, then 1 for the robot
// bench, then 2 for the channel test and 3 for a single direction.
int32_t Tusound_rx_form::test_kind() const {
  if (bench_stage != 0) return bench_stage;
  if (rxosc_links().benches->robot_bench_visible()) return 1;
  return mode == kMultichannel ? 2 : 3;
}

bool Tusound_rx_form::zoom_keys_active() const { return isVisible() && mode != kMultichannel && !isMinimized(); }

oscilloscope_router_values Tusound_rx_form::router_values() const {
  return {shift_wrap_->value(), scale_wrap_->value(), mode_wrap_->get_index(), skip_wrap_->value()};
}

// display_mode changes here and not in the combo's handler, so frames still sent in the old format
// are not decoded in the new one.
void Tusound_rx_form::router_params_written() {
  display_mode = mode_wrap_->get_index();
  frames_.settings.display_mode = display_mode;
}

void Tusound_rx_form::to_from_beacon_buttonClick() {
  // Read before lay_out, because the refresh it triggers can overwrite the edit with a device's
  // own value.
  const int32_t v = rx_amp_wrap_->value();
  mode = mode == kFromBeacon ? kToBeacon : kFromBeacon;
  lay_out();
  frames_.settings.window_mode = mode;
  refresh_unit_labels();
  // The new receiver takes the amplifier the old one had, unless the operator set its own.
  rxosc_devices& devices = *rxosc_links().devices;
  // Who listens depends on the new direction: the selected device hears the beacon, or the unit at
  // the address hears the selected device.
  trobot_vodudoduz_parameters* receiver =
      mode == kFromBeacon ? devices.selected_device() : devices.find_device_by_address(beacon_wrap_->value());
  if (!receiver) return;
  const int32_t r = receiver->request_address();
  // The range check guards the index, since the array is addressed by unit address and 255 is
  // excluded here as in rx_amp_changed.
  if (r >= 0 && r < 255 && !amplifier_set_by_operator[size_t(r)]) set_receiver_amplifier(*receiver, v);
}

// Freezing also blocks apply_zoom, so the zoom edits are not recalculated while the picture is
// held.
void Tusound_rx_form::freeze_buttonClick() {
  frozen = !frozen;
  frames_.settings.frozen = frozen;
  freeze_button->setText(frozen ? "Unfreeze" : "Freeze");
}

void Tusound_rx_form::close_buttonClick() { close(); }

// ---- Pictures ----

void Tusound_rx_form::save_buttonClick() { save_picture(); }

void Tusound_rx_form::save_and_close_buttonClick() {
  // A picture that was not written keeps the window open.
  if (save_picture()) close();
}

// Null means no picture can be made: nothing is selected, or a robot is selected while its bench
// is not open. save_picture then returns false and the window stays open.
trobot_vodudoduz_parameters* Tusound_rx_form::picture_device() const {
  trobot_vodudoduz_parameters* s = rxosc_links().devices->selected_device();
  if (!s) return nullptr;
  if (device_type_is_robot(s->type_code) && !rxosc_links().benches->robot_bench_visible()) return nullptr;
  return s;
}

// The window is captured first and the title and the band of facts are painted onto that image.
// Without a usable device the image stays a plain capture.
void Tusound_rx_form::prepare_save_picture() {
  image_sav = window_picture(*this);
  trobot_vodudoduz_parameters* s = picture_device();
  if (!s) return;
  const QFont font = band_font(*this);
  if (!bench_title.empty()) paint_title(image_sav, font, bench_title);
  rxosc_devices& devices = *rxosc_links().devices;
  oscilloscope_picture_units u;
  u.mode = mode;
  u.kind = kind;
  u.selected = s;
  u.beacon = devices.find_device_by_address(beacon_wrap_->value());
  u.modem = devices.device0();
  // The filter combo is hidden in the channel test, so its text would be stale there; the first
  // caption, Auto, is used instead.
  u.filter_text = mode == kMultichannel ? filter_values_->caption(0) : filter_sel_combo->currentText().toStdString();
  const tdevice_supported_versions* versions = supported_versions();
  u.program_version = versions ? versions->vodudoduz_version_text() : std::string();
  u.date_time = date_time_text(now_local_days());
  const font_measure measure(font);
  picture_band band(measure);
  put_oscilloscope_band(band, u);
  paint_band(image_sav, height(), font, band);
}

// Returns true when the file was written. picture_saved and last_picture_name change on success
// alone, so a failed write leaves the bench result and the last good name untouched.
bool Tusound_rx_form::save_picture() {
  trobot_vodudoduz_parameters* s = picture_device();
  if (!s) return false;
  prepare_save_picture();
  const std::string folder = picture_folder(rxosc_links().benches->result_folder());
  std::string name =
      oscilloscope_picture_name(bench_file_prefix, uid_short_hex(s->cpu_id.data()), file_stamp_date(),
                                mode != kMultichannel, s->request_address(), beacon_wrap_->value(), picture_counter());
  // The word sits right after the bench prefix and "oscilloscope_" has 13 characters: with the
  // prefix "ab_" characters 3 to 15 are replaced. A change to that word in the name builder needs
  // a change here.
  if (picture_word_ != "oscilloscope_") name.replace(bench_file_prefix.size(), 13, picture_word_);
  if (!save_picture_file(image_sav, folder + name)) return false;
  picture_saved = true;
  last_picture_name = folder + name;
  return true;
}

// Called on each timer tick while a bench owns the window. It blinks the button, counts down to
// the automatic save and close, and reports the result once; ok is false while pictures have to
// wait, which also halts the countdown.
void Tusound_rx_form::run_bench_flow(bool ok) {
  save_and_close_button->setStyleSheet(QString());
  if (ok && ticks_ % 2 == 0) {
    save_and_close_button->setStyleSheet("background: yellow;");
    // If the picture cannot be written the window stays open, and as the counter is already at or
    // below zero, the save is tried again on the next even tick.
    if (--auto_close_ticks <= 0) {
      save_and_close_buttonClick();
      return;
    }
  }
  // The number appears from 9 downwards, after six counts, so for the first seconds the button
  // keeps its plain text.
  save_and_close_button->setText(auto_close_ticks < 10 ? "Save and close " + QString::number(auto_close_ticks)
                                                       : QString("Save and close"));
  // From beacon, the report waits until a frame was drawn and a picture was written. The other
  // modes go on at the first tick with ok.
  if (!ok || bench_saved || (mode == kFromBeacon && !(frame_shown && picture_saved))) return;
  // Set before the work below, so the report is made once per opening even if saving the picture
  // fails.
  bench_saved = true;
  rxosc_benches& benches = *rxosc_links().benches;
  const int32_t kind_of_test = test_kind();
  benches.mark_test_done(kind_of_test);
  save_picture();
  bench_done = true;
  const bool passed = frame_shown && picture_saved;
  benches.stage_result(kind_of_test, passed, benches.device_bench_visible());
}

// Takes over a value typed by the operator and pins it, so that refresh_receiver_controls carries
// it to later receivers.
void Tusound_rx_form::rx_amp_changed() {
  trobot_vodudoduz_parameters* d = frames_device_.current;
  // An edit that matches the device is either an echo of refresh_receiver_controls or no change,
  // so nothing is pinned or written.
  if (!d || !has_amplifier_row(*d) || amplifier_of(*d) == rx_amp_wrap_->value()) return;
  rxosc_links().neighbours->release_stream_capture(kCaptureRelease);
  const int32_t r = receiver_address();
  if (r >= 0 && r <= 254) amplifier_set_by_operator[size_t(r)] = true;
  // From now on request_signal_data stops configuring the bench's units, which would undo this
  // value.
  operator_changed_settings = true;
  pinned_amplifier = rx_amp_wrap_->value();
  frames_.amplifier.value = pinned_amplifier;
  set_receiver_amplifier(*d, pinned_amplifier);
}

void Tusound_rx_form::filter_changed() {
  trobot_vodudoduz_parameters* d = frames_device_.current;
  const int32_t code = usound_freq_index_to_code(filter_wrap_->get_index());
  // Equal codes mean the combo was just set from the device; writing them back would queue a
  // needless write and hold up the next dump.
  if (!d || filter_code_of(*d) < 0 || filter_code_of(*d) == code) return;
  rxosc_links().neighbours->release_stream_capture(kCaptureRelease);
  set_filter_code(*d, code);
  // While this is set, the timer keeps pictures back until the combo reads Flat, and the combo
  // follows the device's own value.
  flat_filter_selected = code == 6;
}

void Tusound_rx_form::shift_scale_changed() {
  // Code that sets both edits raises zoom_applying, so a half-changed pair of shift and scale is
  // not sent to device0.
  if (zoom_applying) return;
  zoom_applying = true;
  rxosc_links().neighbours->release_stream_capture(kCaptureRelease);
  frames_.settings.scale_edit = scale_wrap_->value();
  frames_.settings.shift_edit_cm = shift_wrap_->value();
  if (trobot_vodudoduz_parameters* d0 = rxosc_links().devices->device0()) write_router_params(*d0, false, false);
  zoom_applying = false;
}

void Tusound_rx_form::skip_count_changed() {
  if (zoom_applying) return;
  zoom_applying = true;
  rxosc_links().neighbours->release_stream_capture(kCaptureRelease);
  if (trobot_vodudoduz_parameters* d0 = rxosc_links().devices->device0()) write_router_params2(*d0, false, false);
  zoom_applying = false;
}

void Tusound_rx_form::display_mode_changed() {
  apply_vertical_ranges();
  // One write carries the new mode together with the window the zoom's reset gives: a
  // second write would find the first still queued and be dropped, leaving the modem on
  // the old window while the edits show the new one.
  if (frozen) {
    // apply_zoom returns before its write while frozen, so the new mode is sent from here with the
    // present shift and scale.
    shift_scale_changed();
    return;
  }
  rxosc_links().neighbours->release_stream_capture(kCaptureRelease);
  apply_zoom(chart_rx, true);
}

void Tusound_rx_form::zero_style_changed() {
  frames_.settings.zero_style = zero_wrap_->get_index();
  apply_vertical_ranges();
  apply_zoom(chart_rx, false);
}

// ---- Zoom ----

void Tusound_rx_form::apply_vertical_ranges() {
  // Cleared first: the ranges set below answer the request that frames_ made through this flag.
  frames_.vertical_ranges_due = false;
  // A second channel with data can need another range, so the same mode and zero style may give
  // different limits.
  const bool two_channel = !frames_.series(true).main.empty();
  const level_range r = vertical_range_of(mode_wrap_->get_index(), zero_wrap_->get_index(), two_channel);
  chart_rx->set_vertical_range(r.low, r.high);
  chart_rx10->set_vertical_range(r.low, r.high);
}

// Turns a visible or dragged rectangle into shift and scale, updates the edits, sends them to
// device0 and records the step for undo. Null for dragged means the range now on the chart. The
// result tells whether the zoom changed, which the mouse handler uses to tell a click from a drag.
bool Tusound_rx_form::apply_zoom(frame_chart* chart, bool reset, const QRectF* dragged) {
  if (frozen) return false;
  const QRectF full = chart->full_extent();
  // The low level goes in as the top and the high level as the bottom, so top is the smaller
  // number, and y1 and y2 below come back as low and high.
  const QRectF now(QPointF(full.left(), chart->vertical_low()), QPointF(full.right(), chart->vertical_high()));
  const QRectF f = dragged ? *dragged : now;
  // Silences shift_scale_changed while the two edits are set one after the other; the single write
  // follows below.
  zoom_applying = true;
  const zoom_outcome z = zoom_of({full.left(), full.top(), full.right(), full.bottom()},
                                 {f.left(), f.top(), f.right(), f.bottom()}, shift_wrap_->value(),
                                 scale_wrap_->value(), reset);
  if (z.vertical_range) apply_vertical_ranges();
  else chart->set_vertical_range(z.y1, z.y2);
  shift_wrap_->set_value(z.shift_cm);
  scale_wrap_->set_value(z.scale);
  frames_.settings.shift_edit_cm = z.shift_cm;
  frames_.settings.scale_edit = z.scale;
  zoom_applying = false;
  if (trobot_vodudoduz_parameters* d0 = rxosc_links().devices->device0()) write_router_params(*d0, false, false);
  if (!zoom_history_.applying)
    zoom_history_.add({float(frames_.axis_x_min()), float(chart->vertical_low()), float(frames_.axis_x_max()),
                       float(chart->vertical_high()), float(z.scale), float(z.shift_cm)});
  return z.changed;
}

// Starts a possible click by holding the frames. In the channel test or under a bench no press is
// recorded, so a click there cannot freeze the picture.
void Tusound_rx_form::chart_pressed() {
  if ((mode != kFromBeacon && mode != kToBeacon) || bench_opened) return;
  click_pause_until = std::chrono::steady_clock::now() + kClickPause;
  frames_.settings.paused = true;
}

// Ends a press. On a frozen picture apply_zoom reports no change, so press and release there
// unfreeze it, even if the mouse moved.
void Tusound_rx_form::zoom_tool_rxAfterMouseUp(const QRectF& dragged) {
  const bool changed = apply_zoom(chart_rx, true, &dragged);
  // A plain click freezes or unfreezes the picture.
  if (!changed && click_pause_until != std::chrono::steady_clock::time_point{}) freeze_buttonClick();
  // The empty time point means that no press is pending, which also keeps the timer from freezing
  // the picture afterwards.
  click_pause_until = {};
  frames_.settings.paused = false;
}

void Tusound_rx_form::close_zoom_buttonClick() {
  int32_t shift = 0, scale = 0;
  // A false result means there is no zoom to close, and the edits stay as they are.
  if (!close_zoom_of(last_front_zoom(), scale_wrap_->value(), shift, scale)) return;
  zoom_applying = true;
  scale_wrap_->set_value(scale);
  shift_wrap_->set_value(shift);
  // Must be cleared before the call below, which would otherwise return at once and leave device0
  // on the old window.
  zoom_applying = false;
  shift_scale_changed();
}

void Tusound_rx_form::scale_to_view_buttonClick() {
  frames_.amplifier.start();
  scale_to_view_button->setEnabled(false);
  // A pinned value would be written back by refresh_receiver_controls and work against the
  // automatic adjustment, so the pin is dropped.
  pinned_amplifier = -1;
}

void Tusound_rx_form::zoom_undo() {
  if (const toscill_zoom::entry* e = zoom_history_.undo()) apply_zoom_entry(*e);
}

void Tusound_rx_form::zoom_redo() {
  if (const toscill_zoom::entry* e = zoom_history_.redo()) apply_zoom_entry(*e);
}

void Tusound_rx_form::apply_zoom_entry(const toscill_zoom::entry& e) {
  // The x extent follows the frames; the levels, scale and shift are the entry's.
  zoom_history_.applying = true;
  zoom_applying = true;
  chart_rx->set_vertical_range(e.y_min, e.y_max);
  // History entries store floats, while the edits hold whole numbers, so the values are rounded to
  // the nearest one.
  scale_wrap_->set_value(int32_t(std::lround(e.scale)));
  shift_wrap_->set_value(int32_t(std::lround(e.shift)));
  zoom_history_.applying = false;
  zoom_applying = false;
  // Sends the restored shift and scale in one write. It does not go through apply_zoom, so undo
  // and redo add no entries of their own.
  shift_scale_changed();
}

// ---- The multichannel test ----

void Tusound_rx_form::set_channel_boxes(bool rx_on, bool rx_enabled, bool tx_on, bool tx_enabled, bool rx5_shown) {
  // Holds back the handler until all boxes and rx5_shown are in their final state; the call at the
  // end then evaluates them together.
  setting_boxes_ = true;
  for (int32_t c = 0; c < kTestChannels; ++c) {
    const bool rx = c < kRxChannels;
    channel_checkbox[size_t(c)]->setChecked(rx ? rx_on : tx_on);
    channel_checkbox[size_t(c)]->setEnabled(rx ? rx_enabled : tx_enabled);
  }
  channel_test_.rx5_shown = rx5_shown;
  // A hidden fifth receiver must not stay checked, or the test would include a channel the
  // operator cannot see.
  if (!rx5_shown) channel_checkbox[4]->setChecked(false);
  setting_boxes_ = false;
  check_mode8ItemClick();
}

// One button both starts and breaks off the test. on_frame_drawn puts the caption right when a
// pass ends by itself.
void Tusound_rx_form::test_chans_buttonClick() {
  if (!channel_test_.running) {
    channel_test_.start();
    test_chans_button->setText("BREAK");
  } else {
    channel_test_.stop();
    test_chans_button->setText("Test all channels");
  }
  refresh_channel_lines();
}

void Tusound_rx_form::clear_chart_series() {
  channel_test_.clear_chart_series();
  chart_rx10->update();
}

void Tusound_rx_form::check_mode8ItemClick() {
  // The test works from its own copy of the checks, so this copy must be made before
  // checks_changed and checked_count look at it.
  for (int32_t c = 0; c < kTestChannels; ++c) channel_test_.checked[size_t(c)] = channel_checkbox[size_t(c)]->isChecked();
  channel_test_.checks_changed();
  if (channel_test_.checked_count() == 0) {
    test_chans_button->setEnabled(false);
    test_chans_button->setText("need to enable any channel");
  } else {
    // The caption is restored only when leaving the state with no channels, so changing a box
    // during a run does not overwrite BREAK.
    if (!test_chans_button->isEnabled()) {
      // The timer may have stopped in the dark half of the blink, so all colour boxes are filled
      // again.
      for (QWidget* shape : channel_shape) shape->setAutoFillBackground(true);
      test_chans_button->setText("Test all channels");
    }
    test_chans_button->setEnabled(true);
  }
  refresh_channel_lines();
}

void Tusound_rx_form::check_all_chansClick() {
  setting_boxes_ = true;
  for (QCheckBox* box : channel_checkbox) box->setChecked(true);
  // Index 4 is the fifth receiver and index 9 the fifth transmitter; each is unchecked again when
  // the unit does not have it.
  if (!rx5_present) channel_checkbox[4]->setChecked(false);
  if (!tx5_present) channel_checkbox[9]->setChecked(false);
  setting_boxes_ = false;
  check_mode8ItemClick();
}

void Tusound_rx_form::uncheck_all_chansClick() {
  setting_boxes_ = true;
  for (QCheckBox* box : channel_checkbox) box->setChecked(false);
  setting_boxes_ = false;
  check_mode8ItemClick();
}

void Tusound_rx_form::refresh_channel_lines() {
  // Each pass keeps its ten series; a channel's curves show while its box is checked.
  std::vector<chart_line> lines;
  const auto& series = channel_test_.series();
  // Series lie in blocks of kTestChannels, one block per pass, so i % kTestChannels is the slot
  // within a pass. With ten channels, series 23 is slot 3 of the third pass. The inner loop turns
  // the slot back into a channel, since the two orders may differ.
  for (size_t i = 0; i < series.size(); ++i) {
    int32_t channel = 0;
    for (int32_t c = 0; c < kTestChannels; ++c)
      if (channel_series_slot(c) == int32_t(i % kTestChannels)) channel = c;
    // The line takes the address of the test's own series, not a copy, and unchecked channels are
    // kept but marked as not shown.
    lines.push_back({&series[i], colour_of(channel_colour(channel)), channel_test_.checked[size_t(channel)]});
  }
  chart_rx10->lines = std::move(lines);
  chart_rx10->update();
}

void Tusound_rx_form::beacon_address_changed() {
  refresh_unit_labels();
  // The new address is compared with the stored one before that is overwritten, so setting the
  // same address again does not interrupt the stream capture.
  const int32_t a = beacon_wrap_->value();
  if (a != int32_t(gparams().oscill_address) && isVisible())
    rxosc_links().neighbours->release_stream_capture(kCaptureRelease);
  // Kept for the next save of the settings file.
  gparams().oscill_address = uint8_t(a);
}

void Tusound_rx_form::auto_amplifier_changed() {
  if (creating_) return;
  const bool on = auto_amplifier_check->isChecked();
  if (on) frames_.amplifier.start();
  else frames_.amplifier.stop();
  gparams().auto_oscill_amplifier = on;
  // Saved at once, unlike the beacon address, which waits for the next save.
  rxosc_links().settings->save();
}

// With a status text the title alternates between that text and caption_base, following blink,
// because an empty shown_caption_ falls back to the base.
void Tusound_rx_form::refresh_caption() {
  if (status_text.empty()) shown_caption_ = caption_base;
  else shown_caption_ = blink ? "Oscilloscope: " + status_text : std::string();
  setWindowTitle(QString::fromStdString(shown_caption_.empty() ? caption_base : shown_caption_));
}

// Every 500 ms this settles an expired click, enables the save buttons, runs the bench flow and
// refreshes labels. blink flips each tick, so a full blink takes a second.
void Tusound_rx_form::timer_500Timer() {
  if (!isVisible()) return;
  blink = !blink;
  // A pause that ran out without its mouse-up freezes the picture; a drag still in hand
  // is no such pause: its mouse-up zooms.
  if (click_pause_until != std::chrono::steady_clock::time_point{} && !chart_rx->dragging() &&
      std::chrono::steady_clock::now() >= click_pause_until) {
    click_pause_until = {};
    frames_.settings.paused = false;
    freeze_buttonClick();
  }
  ++ticks_;
  // The pictures wait for the filter the operator chose and for the end of a channel test.
  const bool ok = (filter_sel_combo->currentText() == "Flat" || !flat_filter_selected) &&
                  !(mode == kMultichannel && channel_test_.running);
  rxosc_benches& benches = *rxosc_links().benches;
  // With a bench open, plain Save is off and pictures are taken through Save and close or the
  // bench flow.
  save_button->setEnabled(ok && !benches.device_bench_visible() && !benches.robot_bench_visible());
  save_and_close_button->setEnabled(ok);
  if (bench_opened) run_bench_flow(ok);
  // run_bench_flow can close the window, and a closed window needs no further updates.
  if (!isVisible()) return;
  // With no channel to test, the colour boxes blink to show where to click.
  if (!test_chans_button->isEnabled())
    for (int32_t c = 0; c < kTestChannels; ++c)
      if ((c != 4 || rx5_present) && (c != 9 || tx5_present))
        channel_shape[size_t(c)]->setAutoFillBackground(blink);
  // In the channel test a drawn channel is not the end of the test: the pass says when.
  if (frames_.frame_shown && mode != kMultichannel) frame_shown = true;
  refresh_unit_labels();
  refresh_caption();
  // Comes after the title was refreshed, so the text appears from the next tick. While
  // needs_default_pair is set, this call also makes the window look for a pair.
  if (!rxosc_links().devices->selected_device()) set_status(kNoDeviceSelected);
  // A wrong beacon address blinks: red for a unit that is not there or asleep, yellow for
  // the selected device itself.
  trobot_vodudoduz_parameters* s = rxosc_links().devices->selected_device();
  trobot_vodudoduz_parameters* b = rxosc_links().devices->find_device_by_address(beacon_wrap_->value());
  QString style;
  QString hint;
  if (blink && beacon_wrap_->value() != 0 && b && s) {
    if (!b->active || b->sleeping) {
      style = "background: red; color: white;";
      hint = "device not active";
    } else if (b->request_address() == s->request_address()) {
      style = "background: yellow; color: black;";
      hint = "receiver is the same as transmitter";
    }
  }
  // In the other half of the blink, or when the address is fine, both strings are empty and so
  // clear the old mark.
  beacon_adr_edit->setStyleSheet(style);
  beacon_adr_edit->setToolTip(hint);
  if (blink) refresh_receiver_controls();
}

// Releases the hold, gives an open bench its result and stops the timer. The results are read
// before anything is reset.
void Tusound_rx_form::closeEvent(QCloseEvent* event) {
  oscill_hold_end();
  rxosc_benches& benches = *rxosc_links().benches;
  const bool passed = frame_shown && picture_saved;
  const int32_t kind_of_test = test_kind();
  // bench_done shows that run_bench_flow has already reported this run, so the device bench does
  // not get the result twice.
  if (benches.device_bench_visible() && !bench_done) benches.stage_result(kind_of_test, passed, passed || bench_saved);
  else if (benches.robot_bench_visible()) benches.stage_result(kind_of_test, passed, passed || bench_saved);
  if ((benches.device_bench_visible() && kind_of_test == 2) ||
      (benches.robot_bench_visible() && (kind_of_test == 1 || kind_of_test == 2)))
    channel_test_.settle_until = std::chrono::steady_clock::now() + kSettleAfterBench;
  timer_500->stop();
  over_usb = false;
  QWidget::closeEvent(event);
}

}  // namespace vz
