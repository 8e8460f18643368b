/*
 * Shows the player window and links the operator's controls to a log object and the map. A
 * one-second timer takes the current log from the owner and attaches the window to it; a faster
 * timer advances the replay, redraws on request and refreshes the status list. The log calls back
 * through the control methods to move the track bar, labels and pickers. Picker changes become a
 * selection of samples, and settings go to the global parameters before the track is redrawn.
 * range_guard_ and initialising_ mute the widgets' signals while the code itself changes them.
 */
#include "live/player/player_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/widgets/file_dialogs.h"
#include "app/widgets/messages_panel.h"
#include "base/settings/global_params.h"
#include "base/util/data_folders.h"
#include "base/util/date_time.h"
#include "base/util/file_stamps.h"
#include "live/playback/statistics_player.h"
#include "live/player/player_ctrl_frame.h"

namespace vz {

namespace {

// Day 0 of the day-based date-times; on this scale 1970-01-01 is day 25569.
const QDate kDayZero(1899, 12, 30);

struct state_line {
  const char* text;
  uint32_t colour;
};
// Indexed by play_state_ - 1. Colours hold red in the lowest byte, so 0xFF0000 is blue and
// 0x008000 green.
constexpr state_line kStates[4] = {
    {"Not playing", 0}, {"Playing ...", 0x008000}, {"Paused", 0xFF0000}, {"Stopped", 0xFF0000}};

constexpr uint32_t kDefaultSmoothColour = 0xC080FF;

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Rounds down rather than towards zero, to agree with time_of_days before day 0: -0.25 is 18:00 on
// 1899-12-29.
QDate date_of_days(double days) { return kDayZero.addDays(int64_t(std::floor(days))); }

QTime time_of_days(double days) {
  const double frac = days - std::floor(days);
  // A fraction such as 0.9999999999 rounds to 86400000 ms, which is no valid time of day; the
  // clamp keeps it at the last millisecond of the same day.
  const int ms = std::clamp(int(std::lround(frac * 86400000.0)), 0, 86399999);
  return QTime::fromMSecsSinceStartOfDay(ms);
}

// The inverse of the two functions above, to the millisecond: 1970-01-01 06:00 gives 25569 +
// 21600000 / 86400000 = 25569.25.
double days_of(const QDate& date, const QTime& time) {
  return double(kDayZero.daysTo(date)) + double(time.msecsSinceStartOfDay()) / 86400000.0;
}

Tplayer_new_form::Tplayer_new_form(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      map_window_(&shared_stand_in<player_map_window_stand_in>()) {
  setObjectName("Tplayer_new_form");
  setWindowTitle("Player");
  save_folder_ = logs_folder();
  auto* layout = new QVBoxLayout(this);

  status_ = new QListWidget(this);
  status_->setObjectName("alarm_listbox");
  status_->setFixedHeight(18 * 3 + 4);
  layout->addWidget(status_);

  frame_ = new Tplayer_ctrl_frame(this);
  layout->addWidget(frame_);

  auto* range = new QGroupBox("Player settings", this);
  auto* rg = new QGridLayout(range);
  start_date_ = new QDateEdit(range);
  end_date_ = new QDateEdit(range);
  start_time_ = new QTimeEdit(range);
  end_time_ = new QTimeEdit(range);
  for (QDateEdit* d : {start_date_, end_date_}) d->setDisplayFormat("yyyy.MM.dd");
  for (QTimeEdit* t : {start_time_, end_time_}) t->setDisplayFormat("HH:mm:ss");
  rg->addWidget(new QLabel("View start time", range), 0, 0);
  rg->addWidget(start_date_, 0, 1);
  rg->addWidget(start_time_, 0, 2);
  rg->addWidget(new QLabel("View end time", range), 1, 0);
  rg->addWidget(end_date_, 1, 1);
  rg->addWidget(end_time_, 1, 2);
  layout->addWidget(range);

  auto* settings = new QGroupBox("Settings", this);
  auto* sg = new QGridLayout(settings);
  raw_track_ = new QCheckBox("Raw track", settings);
  raw_track_->setObjectName("raw_track_checkbox");
  average_track_ = new QCheckBox("Smooth track", settings);
  average_track_->setObjectName("average_track_check");
  average_track_->setChecked(true);
  auto* raw_box = new QLabel(settings);
  raw_box->setFixedSize(14, 14);
  raw_box->setStyleSheet("background: blue");
  colour_box_ = new QLabel(settings);
  colour_box_->setFixedSize(14, 14);
  colour_button_ = new QPushButton("Change color", settings);
  sg->addWidget(raw_track_, 0, 0);
  sg->addWidget(raw_box, 0, 1);
  sg->addWidget(average_track_, 1, 0);
  sg->addWidget(colour_box_, 1, 1);
  sg->addWidget(colour_button_, 1, 2);
  saturation_ = new QSpinBox(settings);
  dots_size_ = new QSpinBox(settings);
  decimation_ = new QSpinBox(settings);
  const char* spin_captions[3] = {"Saturation per pass, %", "Dots size, pixels", "Dots decimation"};
  QSpinBox* spins[3] = {saturation_, dots_size_, decimation_};
  for (int i = 0; i < 3; ++i) {
    // The range has to be set before the values below, because a new QSpinBox stops at 99 and
    // would cut a stored 100.
    spins[i]->setRange(1, 100);
    sg->addWidget(new QLabel(spin_captions[i], settings), 2 + i, 0);
    sg->addWidget(spins[i], 2 + i, 2);
  }
  // Stored settings may lie outside the boxes' range, hence the clamps. The signals are connected
  // further down, so loading these values neither saves nor redraws.
  const global_params& g = gparams();
  saturation_->setValue(std::clamp(g.player_saturation_per_pass, 1, 100));
  dots_size_->setValue(std::clamp(g.player_dots_size, 1, 100));
  decimation_->setValue(std::clamp(g.player_dots_decimation, 1, 100));
  auto* defaults = new QPushButton("Default", settings);
  sg->addWidget(defaults, 5, 2);
  layout->addWidget(settings);

  auto* analytics = new QGroupBox("Analytics", this);
  auto* ag = new QGridLayout(analytics);
  const char* analytic_captions[3] = {"Covered distance, m", "Average speed, m/s", "Maximum speed, m/s"};
  for (int i = 0; i < 3; ++i) {
    ag->addWidget(new QLabel(analytic_captions[i], analytics), i, 0);
    ag->addWidget(new QLabel("n/a", analytics), i, 1);
  }
  layout->addWidget(analytics);

  auto* file_row = new QHBoxLayout();
  file_row->addWidget(new QLabel("Log file:", this));
  file_name_ = new QLabel(this);
  file_name_->setObjectName("log_file_name_label_value");
  file_row->addWidget(file_name_, 1);
  layout->addLayout(file_row);

  auto* bottom = new QHBoxLayout();
  counter_ = new QLabel("0", this);
  counter_->setObjectName("update_label");
  counter_->setAutoFillBackground(true);
  auto* open = new QPushButton("Open", this);
  open->setObjectName("open_file_button");
  save_ = new QPushButton("Save", this);
  save_and_close_ = new QPushButton("Save and close", this);
  auto* close = new QPushButton("Close", this);
  auto* clear = new QPushButton("Clear", this);
  auto* shots = new QPushButton("Save screenshot", this);
  // Saving stays off until enable_save is called.
  save_->setEnabled(false);
  save_and_close_->setEnabled(false);
  for (QWidget* w : std::initializer_list<QWidget*>{counter_, open, save_, save_and_close_, close, clear, shots})
    bottom->addWidget(w);
  layout->addLayout(bottom);
  show_counter(0);

  // This timer waits for show_window, whereas the attach timer starts at once, so a log can be
  // attached before the window is first shown.
  play_timer_ = new QTimer(this);
  play_timer_->setInterval(100);
  attach_timer_ = new QTimer(this);
  attach_timer_->setInterval(1000);
  connect(play_timer_, &QTimer::timeout, this, [this] { play_tick(); });
  connect(attach_timer_, &QTimer::timeout, this, [this] { attach_tick(); });
  attach_timer_->start();

  // Date and time of one end signal separately; the flag tells picker_changed which end moved, and
  // with it which end gives way if the two cross.
  connect(start_date_, &QDateEdit::dateChanged, this, [this] { picker_changed(true); });
  connect(start_time_, &QTimeEdit::timeChanged, this, [this] { picker_changed(true); });
  connect(end_date_, &QDateEdit::dateChanged, this, [this] { picker_changed(false); });
  connect(end_time_, &QTimeEdit::timeChanged, this, [this] { picker_changed(false); });
  for (QSpinBox* s : spins) connect(s, &QSpinBox::valueChanged, this, [this] { settings_changed(); });
  for (QCheckBox* c : {raw_track_, average_track_})
    connect(c, &QCheckBox::toggled, this, [this] {
      // apply_defaults switches these boxes too and redraws once at its end, so the separate
      // redraws are held back.
      if (!initialising_) redraw_track();
    });
  connect(colour_button_, &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(smooth_colour_, this, "Select smooth track color");
    // An invalid colour means the dialog was cancelled.
    if (!c.isValid()) return;
    smooth_colour_ = c;
    // Packs red into the lowest byte: red 255, green 128 and blue 192 give 0xC080FF, the default
    // colour.
    gparams().player_smooth_track_color = int32_t(c.red() | c.green() << 8 | c.blue() << 16);
    save_global_params();
    colour_box_->setStyleSheet("background: " + c.name());
    redraw_track();
  });
  connect(defaults, &QPushButton::clicked, this, [this] { apply_defaults(); });
  connect(open, &QPushButton::clicked, this, [this] {
    if (log_) log_->open_log();
  });
  connect(save_, &QPushButton::clicked, this, [this] {
    const QString name =
        save_file_name(this, "Save log as", qs(save_folder_ + file_stamp_seconds()), "*.csv;;*.*");
    if (!name.isEmpty()) save_log_copy(name.toStdString());
  });
  connect(save_and_close_, &QPushButton::clicked, this, [this] {
    const QString name =
        save_file_name(this, "Save log as", qs(save_folder_ + file_stamp_seconds()), "*.csv;;*.*");
    // Closes only after a successful copy, so a failed save leaves the window and its message on
    // show.
    if (!name.isEmpty() && save_log_copy(name.toStdString())) QWidget::close();
  });
  // The call is qualified because the local button named close hides the member function.
  connect(close, &QPushButton::clicked, this, [this] { QWidget::close(); });
  connect(clear, &QPushButton::clicked, this, [] { playback_links().map->clear_map(false); });
  connect(shots, &QPushButton::clicked, this, [this] { save_screenshots(); });

  const uint32_t c = uint32_t(g.player_smooth_track_color);
  smooth_colour_ = to_qcolor(c);
  colour_box_->setStyleSheet("background: " + smooth_colour_.name());
  const double now = now_local_days();
  // Each show_picker sets a date and a time, and both would signal a change; the guard stays up
  // until both ends hold the present time.
  range_guard_ = true;
  show_picker(true, now);
  show_picker(false, now);
  range_guard_ = false;
  initialising_ = false;
}

// The bound log object was given a pointer to this window and must let go of it before the window
// is gone.
Tplayer_new_form::~Tplayer_new_form() {
  if (frame_->bound()) frame_->bound()->attach(nullptr);
}

// ---- player_controls ------------------------------------------------------------------

void Tplayer_new_form::bind(tlog_roviks* player) { frame_->bind(player); }
int32_t Tplayer_new_form::track_min() { return frame_->track_bar()->minimum(); }
int32_t Tplayer_new_form::track_max() { return frame_->track_bar()->maximum(); }
int32_t Tplayer_new_form::track_position() { return frame_->track_bar()->value(); }
// QSlider moves a position outside the new range to the nearest end and signals it like any other
// change.
void Tplayer_new_form::set_track_range(int32_t min, int32_t max) { frame_->track_bar()->setRange(min, max); }
void Tplayer_new_form::set_track_position(int32_t position) { frame_->track_bar()->setValue(position); }

// The two buttons take turns, so one of the pair is shown at a time.
void Tplayer_new_form::show_playing(bool playing) {
  frame_->button_of(Tplayer_ctrl_frame::play)->setVisible(!playing);
  frame_->button_of(Tplayer_ctrl_frame::pause)->setVisible(playing);
}

void Tplayer_new_form::set_time_labels(player_instant which, const std::string& date, const std::string& time) {
  frame_->set_time_labels(which, qs(date), qs(time));
}

// Negative values, such as the -1 from show_window, show as 0. The background is blue for odd and
// green for even numbers, so each step of one is visible as a change of colour: 7 blue, 8 green.
void Tplayer_new_form::show_counter(int64_t value) {
  const int64_t shown = std::max<int64_t>(value, 0);
  counter_->setText(QString::number(shown));
  QPalette p = counter_->palette();
  p.setColor(QPalette::Window, to_qcolor(shown % 2 != 0 ? 0xFF0000 : 0x008000));
  p.setColor(QPalette::WindowText, Qt::white);
  counter_->setPalette(p);
  QFont f = counter_->font();
  f.setBold(true);
  counter_->setFont(f);
}

void Tplayer_new_form::set_log_file_name(const std::string& name) {
  log_file_name_ = name;
  file_name_->setText(qs(name));
}

// A QTimer with interval 0 fires whenever the event loop is free, hence the minimum of 1 ms.
void Tplayer_new_form::set_play_interval(int32_t ms) { play_timer_->setInterval(std::max(ms, 1)); }

// Sets both ends under the guard and applies them once. With by_user false, the ends of the log
// become the values to fall back on, and the map is not cleared.
void Tplayer_new_form::set_view_range(double first, double last) {
  range_guard_ = true;
  show_picker(true, first);
  show_picker(false, last);
  range_guard_ = false;
  apply_view_range(true, false);
}

void Tplayer_new_form::enable_save(bool on) {
  save_->setEnabled(on);
  save_and_close_->setEnabled(on);
}

int32_t Tplayer_new_form::dots_decimation() { return decimation_->value(); }
int32_t Tplayer_new_form::saturation_per_pass() { return saturation_->value(); }
bool Tplayer_new_form::raw_track() { return raw_track_->isChecked(); }
bool Tplayer_new_form::average_track() { return average_track_->isChecked(); }

// On cancel, chosen keeps its value and the result is false.
bool Tplayer_new_form::choose_log_file(const std::string& folder, std::string& chosen) {
  const QString name = open_file_name(this, "Open log", qs(folder), "*.csv;;*.*");
  if (name.isEmpty()) return false;
  chosen = name.toStdString();
  return true;
}

// ---- The window ---------------------------------------------------------------------

void Tplayer_new_form::show_window() {
  if (isMinimized()) showNormal();
  play_timer_->start();
  show();
  show_counter(-1);
  // Comes after show(), so that centring works with the size the layout has given the window.
  restore_position();
  raise();
}

void Tplayer_new_form::restore_position() {
  int left = gparams().player_win_left, top = gparams().player_win_top;
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // A stored position can lie on a screen that is no longer connected; the window is then centred
  // by the primary screen's size. For a 500 by 700 window on 1920 by 1080 that gives left 710, top
  // 190.
  if (top < -10 || !QGuiApplication::screenAt(QPoint(left, top))) {
    left = (area.width() - width()) / 2;
    top = (area.height() - height()) / 2;
  }
  move(left, top);
}

// Holds one message, a new one replacing the old; play_tick puts it in the list. The end is stored
// in days, and a negative duration makes it expire at the next tick.
void Tplayer_new_form::show_message(const std::string& text, double seconds, uint32_t colour) {
  message_text_ = text.substr(0, 255);
  message_until_ = now_local_days() + seconds / 86400.0;
  message_colour_ = colour;
}

void Tplayer_new_form::play_tick() {
  // A message needs a look on every tick because it may expire, while the state needs one only
  // when it changes. An end time of 0 means there is no message.
  if (play_state_ != shown_state_ || message_until_ != 0) {
    std::vector<std::pair<QString, uint32_t>> lines;
    shown_state_ = play_state_;
    if (play_state_ >= 1 && play_state_ <= 4)
      lines.push_back({QString(" - ") + kStates[play_state_ - 1].text, kStates[play_state_ - 1].colour});
    if (message_until_ != 0) {
      // On the expiring tick the line is left out, so the counts below differ and the list is
      // rebuilt without it.
      if (now_local_days() >= message_until_)
        message_until_ = 0;
      else
        lines.push_back({" - " + qs(message_text_), message_colour_});
    }
    // Texts are compared first so that an unchanged list is not cleared and refilled on every
    // tick.
    bool same = status_->count() == int(lines.size());
    for (int i = 0; same && i < status_->count(); ++i) same = status_->item(i)->text() == lines[size_t(i)].first;
    if (!same) {
      status_->clear();
      for (const auto& [text, colour] : lines) {
        auto* item = new QListWidgetItem(text, status_);
        item->setForeground(to_qcolor(colour));
      }
    }
  }
  if (log_player_active() && log_) {
    log_->play_step(this);
    if (log_->redraw_pending()) {
      // The request is cleared before drawing, so one made during the redraw stands for the next
      // tick.
      log_->request_redraw(false);
      redraw_track();
    }
  }
  // Follows the step, so the drawn and stepped counts include this tick.
  tell_when_nothing_is_drawn();
}

void Tplayer_new_form::tell_when_nothing_is_drawn() {
  // With "Raw track" off, as it is at start, the log's own positions are not drawn, and a
  // log without a smoothed track (made only by the multi player's search) then shows
  // nothing while the clock runs: the operator is told which switch shows it.
  constexpr int32_t kStepsBeforeTelling = 10;
  constexpr uint32_t kRed = 0x0000FF;
  // Not playing resets the mark, so the hint can appear again in the next replay.
  if (!log_ || !log_->playing()) {
    nothing_drawn_told_ = false;
    return;
  }
  // Told once per replay, and only after 10 steps, about a second at the initial 100 ms interval,
  // to give the first drawing time to happen.
  if (!nothing_drawn_told_ && log_->play_drawn() == 0 && log_->play_stepped() >= kStepsBeforeTelling) {
    nothing_drawn_told_ = true;
    show_message(kNothingDrawn, 10, kRed);
    playback_links().map->show_notice(kNothingDrawn, 10, kRed);
  } else if (nothing_drawn_told_ && log_->play_drawn() > 0 && message_text_ == kNothingDrawn) {
    show_message(kNothingDrawn, -1, kRed);  // gone at the next tick: the replay is on the map
  }
}

// Polls the owner, whose log object can be replaced while the window lives. The new one takes over
// the old one's content, which has to happen before log_ is overwritten, and only then gets the
// window attached.
void Tplayer_new_form::attach_tick() {
  tlog_roviks_general* next = owner_ ? owner_->log() : nullptr;
  if (!next || next == log_) return;
  if (log_) next->copy_from(*log_);
  log_ = next;
  next->attach(this);
}

void Tplayer_new_form::redraw_track() {
  playback_links().map->clear_map(true);
  if (log_) log_->redraw_track();
}

double Tplayer_new_form::picker_value(bool is_start) const {
  return is_start ? days_of(start_date_->date(), start_time_->time()) : days_of(end_date_->date(), end_time_->time());
}

// Callers raise range_guard_ first, because setDate and setTime each signal a change.
void Tplayer_new_form::show_picker(bool is_start, double when) {
  (is_start ? start_date_ : end_date_)->setDate(date_of_days(when));
  (is_start ? start_time_ : end_time_)->setTime(time_of_days(when));
}

void Tplayer_new_form::picker_changed(bool is_start) {
  if (range_guard_) return;
  apply_view_range(is_start, true);
}

// Corrects the pickers against the log, turns them into sample indices and hands these over as the
// selection. In a log from 10:00 to 11:00, a start of 11:30 returns to the previous start, while
// 09:00 moves up to 10:00. If start and end cross, the end named by is_start goes back to its
// previous value.
void Tplayer_new_form::apply_view_range(bool is_start, bool by_user) {
  if (!log_) return;
  double start = picker_value(true), end = picker_value(false);
  const tlog_array& t = log_->timeline();
  const int32_t n = t.count();
  // An empty log has no ends, so the present time stands for both.
  const double first = n ? t.time_at(0) : now_local_days();
  const double last = n ? t.time_at(n - 1) : first;
  if (!by_user) {
    view_start_prev_ = first;
    view_end_prev_ = last;
  }
  // The corrections below write to the pickers, which would otherwise call this method again.
  range_guard_ = true;
  if (start > last) show_picker(true, start = view_start_prev_);
  if (end < first) show_picker(false, end = view_end_prev_);
  if (start > end) {
    if (is_start)
      show_picker(true, start = view_start_prev_);
    else
      show_picker(false, end = view_end_prev_);
  }
  if (start < first) show_picker(true, start = first);
  if (end > last) show_picker(false, end = last);
  range_guard_ = false;
  const int64_t start_ms = datetime_to_unix_ms(start), end_ms = datetime_to_unix_ms(end);
  // Samples carry Unix milliseconds, so the comparison uses the converted ends. Each index is the
  // first sample later than its end of the view, or the last sample if there is none: samples at
  // 0, 100, 200 and 300 ms with a view from 50 to 150 give 1 and 2. An empty log gives 0 for both.
  first_index_ = last_index_ = std::max(n - 1, 0);
  bool first_found = false;
  for (int32_t i = 0; i < n; ++i) {
    if (!first_found && t[i].time > start_ms) {
      first_index_ = i;
      first_found = true;
    }
    if (t[i].time > end_ms) {
      last_index_ = i;
      break;
    }
  }
  // Read back after the corrections, these become the fallback for the operator's next change.
  view_start_prev_ = picker_value(true);
  view_end_prev_ = picker_value(false);
  // Handed over before on_to_end, so that the call meets the new selection.
  log_->set_selection(first_index_, last_index_);
  if (by_user) {
    playback_links().map->clear_map(true);
    log_->on_to_end();
  }
}

// Serves all three boxes and stores them together. The early return keeps apply_defaults from
// saving half-changed settings.
void Tplayer_new_form::settings_changed() {
  if (initialising_) return;
  global_params& g = gparams();
  g.player_saturation_per_pass = saturation_->value();
  g.player_dots_size = dots_size_->value();
  g.player_dots_decimation = decimation_->value();
  save_global_params();
  redraw_track();
}

void Tplayer_new_form::apply_defaults() {
  initialising_ = true;
  raw_track_->setChecked(false);
  average_track_->setChecked(true);
  saturation_->setValue(100);
  dots_size_->setValue(6);
  decimation_->setValue(1);
  smooth_colour_ = to_qcolor(kDefaultSmoothColour);
  colour_box_->setStyleSheet("background: " + smooth_colour_.name());
  gparams().player_smooth_track_color = int32_t(kDefaultSmoothColour);
  // Has to be lowered before settings_changed, which would otherwise return at once; that single
  // call then saves and redraws for all the changes above.
  initialising_ = false;
  settings_changed();
}

// Copies the log's file on disk, adding .csv to a name without an extension. The result tells the
// caller whether the window may close; without a log it is false.
bool Tplayer_new_form::save_log_copy(const std::string& chosen) {
  if (!log_) return false;
  const std::filesystem::path target(add_ext_if_missing(chosen, ".csv"));
  // Remembered before the copy is tried, so the next dialog opens in this folder even after a
  // failure.
  save_folder_ = target.parent_path().string() + "/";
  const std::filesystem::path source(log_->loaded_file_name());
  std::error_code ec;
  // The log itself chosen as the copy: it is there already.
  if (std::filesystem::equivalent(source, target, ec)) return true;
  // The comparison can set an error when the target does not exist yet; it is cleared so that the
  // test below concerns the copy alone.
  ec.clear();
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    // The window stays open with the log, so that the operator can choose another place.
    show_message("Log not saved as " + target.string() + ": " + ec.message(), 30, 0x0000FF);
    return false;
  }
  return true;
}

void Tplayer_new_form::save_screenshots() {
  const std::string stamp = file_stamp_seconds();
  const std::string folder = logs_folder() + "player_screenshots_" + stamp + "/";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Tests the folder itself rather than the result of creating it, so one that exists already is
  // accepted.
  if (!std::filesystem::is_directory(folder, ec)) return;
  map_window_->save_map_picture(folder + stamp + "_track.png");
  // Takes the window as it looks now; both pictures share one stamp and so stay together.
  grab().save(qs(folder + stamp + "_settings.png"), "PNG");
  show_message("Saved screenshots to logs/player_screenshots_" + stamp + "/", 4, 0x008000);
}

// Tells the log and the map that the replay is over, and keeps the position in the global
// parameters, where restore_position reads it at the next showing.
void Tplayer_new_form::closeEvent(QCloseEvent* event) {
  if (log_) log_->player_closed();
  player_map_end();
  playback_map& map = *playback_links().map;
  map.show_notice("Player closed", 3, 0x008000);
  map.set_fade(false, 100);
  gparams().player_win_left = x();
  gparams().player_win_top = y();
  event->accept();
}

}  // namespace vz
