/*
 * Builds the dialog's widgets in code and carries calls both ways between them and the model.
 * Button clicks, label clicks, timer ticks and the closing of the window go to the model; the
 * model answers through the selfcal_view methods, which set texts, colours, the progress bar and
 * the limit editor. The form decides nothing about the calibration itself. The constructor has to
 * create the widgets before the model calls back, because their pointers are filled in there. One
 * timer runs from construction on, the other at the model's request.
 */
#include "diagnostics/selfcal/window/us_selfcal_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "base/strings/string_ids.h"
#include "devices/blocks/system_profile.h"

namespace vz {

namespace {

constexpr int kFollowMs = 500;
constexpr int kProgressMs = 1000;
constexpr int kThresholdMin = 10, kThresholdMax = 2000, kThresholdDefault = 200;
constexpr int kLimitMin = 50, kLimitMax = 4000;
constexpr int kEditorGap = 2;
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kBlack(0, 0, 0);

// "res_13_label" for RX1+RX3: the sensors' numbers, lowest first.
QString label_name(int32_t index) {
  const uint8_t mask = selfcal_combination_mask(index);
  QString digits;
  for (int n = 0; n < 5; ++n)
    if (mask & (1u << n)) digits += QString::number(n + 1);
  return "res_" + digits + "_label";
}

// palette() is copied and has to be set back for the change to show; the other colour roles stay
// as they were.
void set_text_colour(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  w->setPalette(p);
}

void set_bold(QWidget* w, bool bold) {
  QFont f = w->font();
  f.setBold(bold);
  w->setFont(f);
}

}  // namespace

Tus_selfcal_form::Tus_selfcal_form(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("Tus_selfcal_form");
  start_button = form_button(this, "start_button", s_us_selfcal_start);
  save_button = form_button(this, "save_button", s_us_selfcal_save);
  erase_button = form_button(this, "erase_button", s_us_selfcal_erase);
  save_and_close_button = form_button(this, "save_and_close_button", s_gen_save_and_close);
  close_button = form_button(this, "close_button", s_gen_close_h);
  threshold_label = new QLabel(this);
  threshold_label->setObjectName("threshold_label");
  bind_caption(threshold_label, s_us_selfcal_threshold);
  threshold_edit = new QLineEdit(this);
  threshold_edit->setObjectName("threshold_edit");
  threshold_wrap = std::make_unique<tintedit_wrap>(threshold_edit, false, nullptr, s_rp_num, kThresholdMin, kThresholdMax,
                                              kThresholdDefault);
  auto* top = new QHBoxLayout;
  top->addWidget(threshold_label);
  top->addWidget(threshold_edit);
  for (size_t n = 0; n < rx_checks.size(); ++n) {
    auto* c = new QCheckBox("RX" + QString::number(n + 1), this);
    c->setObjectName("rx" + QString::number(n + 1) + "_check");
    c->setChecked(true);
    rx_checks[n] = c;
    top->addWidget(c);
  }
  top->addStretch(1);

  selfcal_progress = new QProgressBar(this);
  selfcal_progress->setObjectName("selfcal_progress");
  // One step for each combination, so the bar is full at 31.
  selfcal_progress->setRange(0, kSelfcalCount);
  selfcal_progress->setValue(0);
  progress_label = new QLabel(this);
  progress_label->setObjectName("progress_label");

  // Singles, pairs, triples, fours and all five, a row each; the ten pairs and the ten
  // triples take two rows of five, so that the window fits a screen.
  Panel3 = new QWidget(this);
  Panel3->setObjectName("Panel3");
  auto* grid = new QGridLayout(Panel3);
  int row = 0, column = 0, previous_bits = 1;
  for (int32_t i = 0; i < kSelfcalCount; ++i) {
    const int bits = __builtin_popcount(selfcal_combination_mask(i));
    // The five singles fill row 0. At the first pair both conditions hold, yet the row moves on
    // only once; the sixth pair finds column 5 and moves it on again. Pairs so take rows 1 and 2,
    // triples 3 and 4, fours row 5 and all five row 6. This needs masks of equal bit count to
    // follow one another.
    if (bits != previous_bits || column == 5) ++row, column = 0, previous_bits = bits;
    auto* l = new QLabel("...", Panel3);
    l->setObjectName(label_name(i));
    // Wide enough for the longest caption from the start, so the columns need not grow when "..."
    // gives way to names and limits.
    l->setMinimumWidth(fontMetrics().horizontalAdvance("RX1+RX2+RX3+RX4+RX5:4000") + 8);
    // A QLabel has no clicked signal, so its mouse presses reach the model through eventFilter.
    l->installEventFilter(this);
    res_labels[size_t(i)] = l;
    grid->addWidget(l, row, column++);
  }
  // Shares Panel3 with the labels but stays out of the grid: open_limit_editor places it by hand,
  // in the same coordinates as the labels' geometry.
  amplifier_edit = new QLineEdit(Panel3);
  amplifier_edit->setObjectName("amplifier_edit");
  amplifier_edit->setFixedWidth(fontMetrics().horizontalAdvance("00000") + 12);
  amplifier_edit->hide();
  amplifier_wrap = std::make_unique<tintedit_wrap>(amplifier_edit, false, nullptr, s_rp_num, kLimitMin, kLimitMax,
                                              kLimitMax, [this] {
                                                // While limit_editor_value applies the typed text
                                                // itself, this must do nothing, or reading the value
                                                // would start another commit.
                                                if (!reading_editor_) model.commit_limit_edit();
                                              });
  amplifier_wrap->always_notify = true;

  auto* bottom = new QHBoxLayout;
  for (QPushButton* b : {start_button, save_button, erase_button, save_and_close_button, close_button})
    bottom->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(selfcal_progress);
  layout->addWidget(progress_label);
  layout->addWidget(Panel3, 1);
  layout->addLayout(bottom);

  connect(start_button, &QPushButton::clicked, this, [this] { model.start_click(); });
  connect(save_button, &QPushButton::clicked, this, [this] { model.save_click(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { model.save_and_close_click(); });
  connect(erase_button, &QPushButton::clicked, this, [this] { model.erase_click(); });
  connect(close_button, &QPushButton::clicked, this, [this] { model.close_click(); });

  // Only set up here; the model starts and stops it through set_progress_timer.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kProgressMs);
  connect(Timer1, &QTimer::timeout, this, [this] { model.progress_timer_tick(); });
  // The selected device's amplifier limit follows its sensors whether the window shows
  // or not.
  timer_05s = new QTimer(this);
  timer_05s->setObjectName("timer_05s");
  timer_05s->setInterval(kFollowMs);
  connect(timer_05s, &QTimer::timeout, this, [this] { model.follow_timer_tick(); });
  timer_05s->start();
  model.edit_index = -1;
}

// Defined here, where tintedit_wrap is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it. The wrappers are members, so they go before
// QDialog's base destructor deletes the line edits they were given.
Tus_selfcal_form::~Tus_selfcal_form() = default;

int32_t Tus_selfcal_form::threshold() { return threshold_wrap->value(); }

// RX1 and RX3 checked give 1 | 4 = 5; with no box checked the mask is 0.
uint8_t Tus_selfcal_form::sensor_mask() {
  uint8_t mask = 0;
  for (size_t n = 0; n < rx_checks.size(); ++n)
    if (rx_checks[n]->isChecked()) mask |= uint8_t(1u << n);
  return mask;
}

void Tus_selfcal_form::show_caption(const std::string& caption, bool start_enabled) {
  setWindowTitle(QString::fromStdString(caption));
  start_button->setEnabled(start_enabled);
}

// The colour is written on each call, so a limit that is back at its default loses its red.
void Tus_selfcal_form::show_labels(const combination_captions& labels) {
  for (size_t i = 0; i < labels.size(); ++i) {
    res_labels[i]->setText(QString::fromStdString(labels[i].text));
    set_text_colour(res_labels[i], labels[i].red ? kRed : kBlack);
  }
}

// Weight and colour are set both ways, so the text of a new run takes off the bold and green that
// a finished one left.
void Tus_selfcal_form::show_progress(const std::string& text, bool done) {
  progress_label->setText(QString::fromStdString(text));
  for (QWidget* w : {static_cast<QWidget*>(progress_label), static_cast<QWidget*>(save_button),
                     static_cast<QWidget*>(save_and_close_button)})
    set_bold(w, done);
  set_text_colour(progress_label, done ? kGreen : kBlack);
}

void Tus_selfcal_form::show_progress_bar(int32_t value) { selfcal_progress->setValue(value); }

// The index is used unchecked and must be 0 .. 30. QRect::right() is the last pixel inside the
// label, hence the + 1: a label at x 0 that is 200 wide has right() 199, and the editor starts at
// 202. raise() keeps the editor above the neighbouring label it can cover.
void Tus_selfcal_form::open_limit_editor(int32_t index, int32_t limit) {
  QLabel* l = res_labels[size_t(index)];
  amplifier_edit->move(l->geometry().right() + 1 + kEditorGap, l->geometry().top() - kEditorGap);
  amplifier_wrap->set_value(limit);
  amplifier_edit->show();
  amplifier_edit->raise();
  amplifier_edit->setFocus();
}

int32_t Tus_selfcal_form::limit_editor_value() {
  // A value typed but not applied yet counts: take it (checked and clamped) first.
  reading_editor_ = true;
  amplifier_wrap->apply();
  reading_editor_ = false;
  return amplifier_wrap->value();
}

void Tus_selfcal_form::hide_limit_editor() { amplifier_edit->hide(); }

// Sized and centred only while hidden, so a window already open stays where the operator moved it
// and just comes to the front. The size has to be settled first, as the centring works on the
// frame's rectangle.
void Tus_selfcal_form::show_window() {
  if (!isVisible()) {
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect r = frameGeometry();
      r.moveCenter(screen->availableGeometry().center());
      move(r.topLeft());
    }
  }
  show();
  raise();
  activateWindow();
}

void Tus_selfcal_form::set_progress_timer(bool on) {
  if (on) Timer1->start();
  else Timer1->stop();
}

// close_window() and reject() both call close(), which sends this event, so form_close runs for
// either. QDialog's own closeEvent is not called: it goes through reject(), which here would call
// close() again.
void Tus_selfcal_form::closeEvent(QCloseEvent* event) {
  model.form_close();
  event->accept();
}

// A press of whichever mouse button on a label goes to the model with the label's index, and true
// ends its handling there. Other events take QDialog's usual way.
bool Tus_selfcal_form::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    for (size_t i = 0; i < res_labels.size(); ++i)
      if (watched == res_labels[i]) {
        model.limit_label_click(int32_t(i));
        return true;
      }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vz
