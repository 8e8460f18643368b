/*
 * Turns the window's controls into a test emission for the selected unit: a click on either
 * emission button reads them through controls(), converts them and sends the result through
 * devices_. guard_ watches over the frequency, both when it is edited and when
 * refresh_frequency_range picks up the unit's band, which happens on opening, on a rate choice and
 * at each tick of Timer1. The hopping choice decides whether carrier sense is available and which
 * boxes can be edited. The radio test build adds actions on device 0 and refuses to close the
 * window.
 */
#include "diagnostics/radio/window/radio_test_form.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_ids.h"
#include "base/util/message_dlg.h"
#include "diagnostics/radio/window/choice_group.h"

namespace vz {

namespace {

constexpr int kTimerMs = 1000;
constexpr float kDefaultFrequencyMhz = 921.3f;
constexpr const char* kFrequencyCaption = "Frequency, MHz";
constexpr int kArib = 1;

QLineEdit* line_edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

}  // namespace

// Returned by reference so that timer_tick can clear it. The static is shared by all windows of
// this class, so making a new window does not bring the action back.
bool& Tradio_test_form::default_settings_pending() {
  static bool pending = true;
  return pending;
}

Tradio_test_form::Tradio_test_form(radio_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), devices_(devices) {
  setObjectName("Tradio_test_form");
  setWindowTitle("Radio test");
  auto* layout = new QVBoxLayout(this);

  auto* top = new QGridLayout;
  freq_label = new QLabel(kFrequencyCaption, this);
  freq_edit = line_edit(this, "freq_edit");
  tx_power_edit = line_edit(this, "tx_power_edit");
  top->addWidget(freq_label, 0, 0);
  top->addWidget(freq_edit, 0, 1);
  top->addWidget(new QLabel("Power of TX, dBm,  -16...14", this), 1, 0);
  top->addWidget(tx_power_edit, 1, 1);
  layout->addLayout(top);

  // The order of the captions matters, since the index is passed on as the rate choice. The window
  // starts with index 1, "200 Kbps".
  profile_group = new choice_group("", {"38 Kbps", "200 Kbps", "400 Kbps"}, 1, this);
  profile_group->setObjectName("profile_group");
  layout->addWidget(profile_group);

  GroupBox1 = new QGroupBox(this);
  // A group box takes no focus by default; this policy lets it hold the focus that eventFilter
  // hands over.
  GroupBox1->setFocusPolicy(Qt::StrongFocus);
  auto* g1 = new QHBoxLayout(GroupBox1);
  carrier_sense_group = new choice_group("Carrier sense", {"None", "ARIB STD T-108"}, 0, GroupBox1);
  carrier_sense_group->setObjectName("carrier_sense_group");
  carrier_sense_edit = line_edit(GroupBox1, "carrier_sense_edit");
  g1->addWidget(carrier_sense_group);
  g1->addWidget(carrier_sense_edit);
  g1->addWidget(new QLabel("dBm", GroupBox1));
  layout->addWidget(GroupBox1);

  GroupBox2 = new QGroupBox(this);
  GroupBox2->setFocusPolicy(Qt::StrongFocus);
  auto* g2 = new QGridLayout(GroupBox2);
  hopping_group = new choice_group("Hopping test", {"None", "Hopping channels", "Dwell time"}, 0, GroupBox2);
  hopping_group->setObjectName("hopping_group");
  channel_separation_edit = line_edit(GroupBox2, "channel_separation_edit");
  channels_num_edit = line_edit(GroupBox2, "channels_num_edit");
  tx_time_edit = line_edit(GroupBox2, "tx_time_edit");
  g2->addWidget(hopping_group, 0, 0, 3, 1);
  g2->addWidget(new QLabel("Channel separation, MHz", GroupBox2), 0, 1);
  g2->addWidget(channel_separation_edit, 0, 2);
  g2->addWidget(new QLabel("Channels", GroupBox2), 1, 1);
  g2->addWidget(channels_num_edit, 1, 2);
  g2->addWidget(new QLabel("TX time, ms", GroupBox2), 2, 1);
  g2->addWidget(tx_time_edit, 2, 2);
  layout->addWidget(GroupBox2);

  auto* buttons = new QHBoxLayout;
  unmod_emit_button = new QPushButton("CTX mode", this);
  mod_emit_button = new QPushButton("Normal mode", this);
  close_button = new QPushButton("Close", this);
  for (QPushButton* b : {unmod_emit_button, mod_emit_button, close_button}) buttons->addWidget(b);
  layout->addLayout(buttons);

  freq_wrap = std::make_unique<tfloatedit_wrap>(freq_edit, false, tx_power_edit, s_rp_num, 1.0f, 10000.0f,
                                                kDefaultFrequencyMhz, 3, [this] { frequency_changed(); });
  tx_power_wrap = std::make_unique<tintedit_wrap>(tx_power_edit, false, unmod_emit_button, s_rp_num, -16, 14, 10);
  carrier_sense_wrap =
      std::make_unique<tintedit_wrap>(carrier_sense_edit, true, mod_emit_button, s_rp_num, -127, -10, -80);
  separation_wrap = std::make_unique<tfloatedit_wrap>(channel_separation_edit, true, tx_time_edit, s_rp_num, 0.1f,
                                                      6.0f, 0.7f, 1, [this] { update_channel_count(); });
  channels_wrap = std::make_unique<tintedit_wrap>(channels_num_edit, true, tx_time_edit, s_rp_num, 1, 1000, 1);
  tx_time_wrap = std::make_unique<tintedit_wrap>(tx_time_edit, true, mod_emit_button, s_rp_num, 1, 100, 20);
  // These are the boxes that can refuse input, either by being read-only for some choices or, for
  // the channel count, by being calculated.
  for (QLineEdit* e : {carrier_sense_edit, channel_separation_edit, channels_num_edit, tx_time_edit})
    e->installEventFilter(this);
  guard_.last_accepted = kDefaultFrequencyMhz;
  update_channel_count();

  profile_group->on_click = [this] { profile_clicked(); };
  hopping_group->on_click = [this] { hopping_clicked(); };
  carrier_sense_group->on_click = [this] { carrier_sense_clicked(); };
  connect(unmod_emit_button, &QPushButton::clicked, this, [this] { emit_test(false); });
  connect(mod_emit_button, &QPushButton::clicked, this, [this] { emit_test(true); });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });

  Timer1 = new QTimer(this);
  Timer1->setInterval(kTimerMs);
  connect(Timer1, &QTimer::timeout, this, [this] { timer_tick(); });
}

Tradio_test_form::~Tradio_test_form() = default;

void Tradio_test_form::open_window() {
  if (!devices_.list_exists() || !devices_.has_target()) return;
  // Centred on every opening, even if the window is already showing and has been moved.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  show();
  raise();
  Timer1->start();
  // The refresh may move the frequency to suit the band, so the accepted value is taken from the
  // box only afterwards.
  refresh_frequency_range();
  guard_.last_accepted = float(freq_wrap->value());
}

// The channel count is left out: it is calculated from the separation for display, and the
// separation itself is passed on.
emission_controls Tradio_test_form::controls() const {
  emission_controls c;
  c.frequency_mhz = float(freq_wrap->value());
  c.rate_choice = profile_group->index();
  c.tx_power_dbm = tx_power_wrap->value();
  c.carrier_sense = carrier_sense_group->index() == kArib;
  c.carrier_sense_dbm = carrier_sense_wrap->value();
  c.hopping_index = hopping_group->index();
  c.separation_mhz = separation_wrap->value();
  c.tx_time_ms = tx_time_wrap->value();
  return c;
}

// Sends the controls as they stand at the click; later edits reach the unit only with another
// click. The target is checked each time because the window can stay open after the selection is
// gone.
void Tradio_test_form::emit_test(bool modulated) {
  if (!devices_.has_target()) return;
  devices_.send_test_emission(emission_of(controls(), modulated));
}

void Tradio_test_form::update_channel_count() {
  channels_wrap->set_value(hopping_channel_count(float(separation_wrap->value())));
}

void Tradio_test_form::frequency_changed() {
  // checking_ turns away a nested call, such as one set off while the dialog is open or by
  // set_value below. Without a target there is no band to check against, so the value is left as
  // typed.
  if (checking_ || !devices_.has_target()) return;
  checking_ = true;
  const auto result = guard_.check(float(freq_wrap->value()), devices_.target_band());
  if (!result.accepted) {
    message_dlg("Frequency not allowed", dlg_error, btn_ok);
    freq_wrap->set_value(result.shown);
  }
  checking_ = false;
}

void Tradio_test_form::refresh_frequency_range() {
  if (!devices_.list_exists() || !devices_.device0_active() || !devices_.has_target()) return;
  const auto band = devices_.target_band();
  // Compared before guard_.refresh is called, because that call may replace the cached band. An
  // unknown band does not count as a change.
  const bool changed = band && !(*band == guard_.cached);
  // The box is written only when the guard returns a new value, so the regular ticks do not
  // overwrite an entry that can stay.
  if (const auto moved = guard_.refresh(band, float(freq_wrap->value()))) freq_wrap->set_value(*moved);
  if (changed) freq_label->setText(kFrequencyCaption);
}

// Outside the radio test build the choice only takes effect with the next emission, through
// controls(). In that build it also switches device 0 at once, if that is an active hubrex.
void Tradio_test_form::profile_clicked() {
  refresh_frequency_range();
  if (!radio_links().program->radio_test_build()) return;
  if (!devices_.list_exists() || !devices_.device0_active() || !devices_.device0_is_hubrex()) return;
  // The profile is found by its caption, since positions in this window need not match those in
  // device 0's list. A negative entry means no match, and the profile stays as it is.
  const int32_t entry = rate_entry(devices_.device0_profile_captions(), rate_text(profile_group->index()));
  if (entry >= 0) devices_.choose_device0_profile(entry);
}

// A hopping test excludes carrier sense. Choosing "Dwell time" while "ARIB STD T-108" is set
// disables that group, puts it back to "None", locks the threshold and opens the separation and TX
// time boxes. Going back to "None" enables the group again but does not restore the earlier
// choice.
void Tradio_test_form::hopping_clicked() {
  const bool none = hopping_group->index() == 0;
  carrier_sense_group->setEnabled(none);
  if (!none) carrier_sense_group->set_index(0);
  // set_index does not run on_click, so the threshold box has to be updated by hand.
  carrier_sense_clicked();
  separation_wrap->set_read_only(none);
  tx_time_wrap->set_read_only(none);
}

void Tradio_test_form::carrier_sense_clicked() { carrier_sense_wrap->set_read_only(carrier_sense_group->index() != kArib); }

void Tradio_test_form::timer_tick() {
  refresh_frequency_range();
  if (!radio_links().program->radio_test_build() || !default_settings_pending()) return;
  // Tried again at each tick until device 0 meets all three conditions.
  if (devices_.device0_active() && devices_.device0_is_hubrex() && !devices_.device0_identification_pending()) {
    // Cleared before the action starts, so a tick that arrives while it runs cannot start it a
    // second time.
    default_settings_pending() = false;
    devices_.device0_default_settings();
  }
}

void Tradio_test_form::closeEvent(QCloseEvent* event) {
  // The radio test edition keeps the window for the whole run.
  if (radio_links().program->radio_test_build()) {
    event->ignore();
    return;
  }
  // A closed window needs no band refresh; open_window starts the timer again.
  Timer1->stop();
  QWidget::closeEvent(event);
}

// A read-only box passes the focus on to its group box.
bool Tradio_test_form::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    // The channel count box is named separately because its value is calculated, so it passes the
    // focus on whatever its read-only state.
    if (box && (box == channels_num_edit || box->isReadOnly())) {
      QGroupBox* group = box == carrier_sense_edit ? GroupBox1 : GroupBox2;
      // Delayed to the next turn of the event loop, so that the focus change in progress finishes
      // before the group box takes over. With group as the context, the call is dropped if the box
      // is destroyed first.
      QTimer::singleShot(0, group, [group] { group->setFocus(Qt::TabFocusReason); });
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vz
