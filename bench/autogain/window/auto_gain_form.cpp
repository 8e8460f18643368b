/*
 * Puts a tauto_gain model on screen and feeds it with timer ticks, clicks and device answers.
 * Timer1 repeats the measurement request during a run, Timer2 spaces out the saving commands, and
 * timer_500ms blinks the pair under test. Device answers come in through auto_gain_block_windows
 * at the end and reach measurement_answer or save_answer. Results live in the model alone:
 * refresh_grid and update_controls redraw from it after a change. The ticks in the checklist
 * travel the other way, into the model, when a save begins.
 */
#include "bench/autogain/window/auto_gain_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "base/strings/string_ids.h"

namespace vz {

namespace {

constexpr int kRepeatMs = 50, kBlinkMs = 500;
constexpr int kColumnWidth = 74;
const QColor kFoundColour(0, 128, 0), kOutOfRangeColour(255, 255, 0), kNoAnswerColour(255, 0, 0);

QFont bold_font(QFont f) {
  f.setBold(true);
  return f;
}

// The parent owns the timer, which is created stopped; the object name lets it be found among the
// children.
QTimer* form_timer(QObject* parent, const char* name, int ms) {
  auto* t = new QTimer(parent);
  t->setObjectName(name);
  t->setInterval(ms);
  return t;
}

}  // namespace

// Builds the widgets first, then the layouts, then the connections, since each stage uses pointers
// set by the one before. Every widget has the window as its parent and is deleted with it.
Tauto_gain_form::Tauto_gain_form(auto_gain_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), model_(devices), devices_(devices) {
  setObjectName("Tauto_gain_form");
  bind_caption(this, s_mf_menu_usound_auto_gain);

  target_label = new QLabel(this);
  target_label->setObjectName("target_label");
  bind_caption(target_label, s_agf_target);
  threshold_edit = new QLineEdit(this);
  threshold_edit->setObjectName("threshold_edit");
  // The callback writes the new target straight into the model. measurement_answer reads it afresh
  // for each answer, so a change in the middle of a run shifts the accepted window from the next
  // answer on.
  threshold_wrap_ = std::make_unique<tintedit_wrap>(threshold_edit, false, nullptr, s_rp_num, 10, 2000, model_.target,
                                                    [this] { model_.target = threshold_wrap_->value(); });
  progress_label = new QLabel(this);
  progress_label->setObjectName("progress_label");
  progress_view = new QProgressBar(this);
  progress_view->setObjectName("progress_view");
  state_label = new QLabel(this);
  state_label->setObjectName("state_label");
  beacons_checklist = new QListWidget(this);
  beacons_checklist->setObjectName("beacons_checklist");
  beacons_checklist->setFont(bold_font(beacons_checklist->font()));
  beacons_checklist->setStyleSheet(QStringLiteral("color: green;"));
  check_all_beacons_button = form_button(this, "check_all_beacons_button", QStringLiteral("\u2611"));
  uncheck_all_beacons_button = form_button(this, "uncheck_all_beacons_button", QStringLiteral("\u2610"));
  beacons_grid = new QTableWidget(this);
  beacons_grid->setObjectName("beacons_grid");
  beacons_grid->horizontalHeader()->hide();
  beacons_grid->verticalHeader()->hide();
  beacons_grid->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  beacons_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A selection highlight would cover the background colours that tell a cell's result.
  beacons_grid->setSelectionMode(QAbstractItemView::NoSelection);
  beacons_grid->setMinimumSize(5 * kColumnWidth, 160);
  save_as_manual_gain = new QCheckBox(this);
  save_as_manual_gain->setObjectName("save_as_manual_gain");
  bind_caption(save_as_manual_gain, s_agf_save_as_manual_gain);
  // Gains are saved as manual unless the user clears this box.
  save_as_manual_gain->setChecked(true);
  label_status = new QLabel(this);
  label_status->setObjectName("label_status");
  QFont status = bold_font(label_status->font());
  status.setPixelSize(16);
  label_status->setFont(status);
  label_status->setStyleSheet(QStringLiteral("color: green;"));
  start_button = form_button(this, "start_button", s_gen_start);
  save_button = form_button(this, "save_button", s_gen_save_h);
  save_and_close_button = form_button(this, "save_and_close_button", s_gen_save_and_close);
  erase_button = form_button(this, "erase_button", QStringLiteral("Erase"));
  close_button = form_button(this, "close_button", s_gen_close_h);

  auto* target = new QHBoxLayout;
  target->addWidget(target_label);
  target->addWidget(threshold_edit);
  target->addStretch(1);
  auto* checks = new QHBoxLayout;
  checks->addWidget(check_all_beacons_button);
  checks->addWidget(uncheck_all_beacons_button);
  checks->addStretch(1);
  auto* left = new QVBoxLayout;
  left->addLayout(target);
  left->addWidget(beacons_checklist, 1);
  left->addLayout(checks);
  left->addWidget(save_as_manual_gain);
  auto* right = new QVBoxLayout;
  right->addWidget(progress_label);
  right->addWidget(progress_view);
  right->addWidget(state_label);
  right->addWidget(beacons_grid, 1);
  right->addWidget(label_status);
  auto* middle = new QHBoxLayout;
  middle->addLayout(left);
  middle->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {start_button, save_button, save_and_close_button, erase_button}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(close_button);
  // Given the window as parent, this becomes its top layout; the nested layouts pass into its
  // ownership as they are added.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);

  connect(start_button, &QPushButton::clicked, this, [this] { start_buttonClick(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_buttonClick(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { save_and_close_buttonClick(); });
  connect(erase_button, &QPushButton::clicked, this, [this] { erase_buttonClick(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close_buttonClick(); });
  connect(check_all_beacons_button, &QPushButton::clicked, this, [this] { check_all_beacons_buttonClick(); });
  connect(uncheck_all_beacons_button, &QPushButton::clicked, this, [this] { uncheck_all_beacons_buttonClick(); });
  // All three timers stay idle for now: Timer1 waits for a run, Timer2 for a save, and the blink
  // timer for open_window.
  Timer1 = form_timer(this, "Timer1", kRepeatMs);
  Timer2 = form_timer(this, "Timer2", kRepeatMs);
  timer_500ms = form_timer(this, "timer_500ms", kBlinkMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  connect(timer_500ms, &QTimer::timeout, this, [this] { timer_500msTimer(); });
  resize(720, 420);
  update_controls();
}

Tauto_gain_form::~Tauto_gain_form() = default;

void Tauto_gain_form::open_window() {
  progress_label->clear();
  progress_view->setValue(0);
  // The run has to stop before the lists are rebuilt, because the model's beacon and rovik indices
  // refer to the old ones.
  stop_run();
  build_lists();
  // Otherwise a request to close left from an earlier showing would close the window after a plain
  // save.
  close_after_save_ = false;
  timer_500ms->start();
  // Clearing the flags empties the status line. With saving off, an answer still under way from an
  // earlier save is ignored by save_answer.
  model_.complete = model_.saving = model_.saved = false;
  update_controls();
  if (!isVisible()) {
    // Centred only while hidden, so a window the user has moved stays where it is. On a free area
    // of 1920 by 1080, a 720 by 420 window goes to (600, 330).
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  }
  show();
  raise();
}

void Tauto_gain_form::build_lists() {
  model_.build_lists();
  fill_checklist();
  refresh_grid();
}

// The rows follow the order of model_.beacons, and take_checks relies on that to match them by
// index.
void Tauto_gain_form::fill_checklist() {
  beacons_checklist->clear();
  for (const auto_gain_beacon& b : model_.beacons) {
    QString text = QStringLiteral("beacon %1").arg(b.address);
    // A beacon with a stored gain reads like "beacon 5: 1200", one without just "beacon 5".
    if (const std::optional<int32_t> stored = devices_.stored_gain(b.address)) text += QStringLiteral(": %1").arg(*stored);
    auto* item = new QListWidgetItem(text, beacons_checklist);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(b.checked ? Qt::Checked : Qt::Unchecked);
  }
}

void Tauto_gain_form::take_checks() {
  // Bounded by both counts, so neither the list nor the model is read past its end.
  for (int i = 0; i < beacons_checklist->count() && size_t(i) < model_.beacons.size(); ++i)
    model_.beacons[size_t(i)].checked = beacons_checklist->item(i)->checkState() == Qt::Checked;
}

// Row 0 and column 0 hold the headings, so the result of beacon i and rovik j is in cell (i + 1, j
// + 1). Called on each blink and each answer, it rewrites the cells in place.
void Tauto_gain_form::refresh_grid() {
  const tauto_gain& m = model_;
  beacons_grid->setRowCount(int(m.beacons.size()) + 1);
  beacons_grid->setColumnCount(int(m.roviks.size()) + 1);
  // Creates a cell's item on first use and hands it to the table, which owns it; later redraws
  // find and reuse it.
  const auto cell = [this](int row, int column) {
    QTableWidgetItem* item = beacons_grid->item(row, column);
    if (!item) {
      item = new QTableWidgetItem;
      beacons_grid->setItem(row, column, item);
    }
    return item;
  };
  const QFont bold = bold_font(beacons_grid->font());
  for (size_t j = 0; j < m.roviks.size(); ++j) {
    QTableWidgetItem* header = cell(0, int(j) + 1);
    header->setText(QStringLiteral("rovik %1").arg(m.roviks[j]));
    header->setFont(bold);
    header->setForeground(Qt::blue);
  }
  for (size_t i = 0; i < m.beacons.size(); ++i) {
    const auto_gain_beacon& b = m.beacons[i];
    QTableWidgetItem* header = cell(int(i) + 1, 0);
    header->setText(QStringLiteral("beacon %1").arg(b.address) + (b.no_answer ? QStringLiteral(": no answer") : QString()));
    header->setFont(bold);
    header->setForeground(b.no_answer ? kNoAnswerColour : kFoundColour);
    for (size_t j = 0; j < m.roviks.size(); ++j) {
      QTableWidgetItem* item = cell(int(i) + 1, int(j) + 1);
      const auto_gain_result& r = m.results[i][j];
      QColor background = Qt::white;
      QString text;
      // This test comes before the stored results, so the pair being measured blinks whatever its
      // earlier status was.
      if (m.running && i == m.beacon_index && j == m.rovik_index) {
        // The pair under test blinks: yellow with the gain being tried, then white.
        if (blink_) {
          background = kOutOfRangeColour;
          text = QString::number(m.gain);
        }
      } else if (r.status == kAutoGainFound) {
        background = kFoundColour;
        text = QString::number(r.gain);
      } else if (r.status == kAutoGainOutOfRange) {
        background = kOutOfRangeColour;
        text = QString::number(r.gain);
      } else if (r.status == kAutoGainNoAnswer) {
        // No number is shown, as the gain kept with this status is only the initial 4000 and was
        // not found by the search.
        background = kNoAnswerColour;
      }
      item->setBackground(background);
      item->setText(text);
    }
  }
}

void Tauto_gain_form::update_controls() {
  const tauto_gain& m = model_;
  for (QPushButton* b : {save_button, save_and_close_button, erase_button}) {
    b->setEnabled(!m.running);
    QFont f = b->font();
    // Bold type marks the buttons as the next step once a run has gone through all its pairs; a
    // run that was stopped leaves them plain.
    f.setBold(!m.running && m.complete);
    b->setFont(f);
  }
  QString status;
  if (m.running) {
    status = QStringLiteral("Automatic gain settings in progress...");
  } else {
    // The flags can be set together and the last match wins, so a finished save shows as saved
    // although the run is still marked complete.
    if (m.complete) status = QStringLiteral(" Automatic gain settings complete");
    if (m.saving) status = QStringLiteral("Saving results...");
    if (m.saved) status = QStringLiteral("Automatic gain settings saved");
  }
  label_status->setText(status);
  // A QProgressBar whose minimum and maximum are both 0 shows a busy animation; the floor of 1
  // keeps it an empty bar before the first run.
  progress_view->setMaximum(std::max(1, m.progress_max));
  progress_view->setValue(m.progress);
}

void Tauto_gain_form::start_buttonClick() {
  // The lists are read afresh first, so that the run measures the devices awake now.
  build_lists();
  // With no awake beacon or no awake rovik nothing starts; the freshly read lists stay on view.
  if (!model_.start()) return;
  Timer1->start();
  progress_label->clear();
  update_controls();
  refresh_grid();
}

// Model and timer stop together. Results found so far stay in the model, and an answer that
// arrives later is dropped, since running is false.
void Tauto_gain_form::stop_run() {
  model_.stop();
  Timer1->stop();
}

// Reached from Timer1Timer and from measurement_answer, since either a time-out or an answer can
// finish the last pair. The model has cleared its running flag by then.
void Tauto_gain_form::run_ended() {
  Timer1->stop();
  progress_label->clear();
  refresh_grid();
  update_controls();
}

void Tauto_gain_form::Timer1Timer() {
  // This can give up a silent beacon, and when that was the last one the run ends inside this
  // call.
  model_.timer1();
  if (!model_.running) run_ended();
  else update_controls();
}

void Tauto_gain_form::measurement_answer(const uint8_t* signal, size_t length, const ultrasound_rcv_data& data,
                                         bool ok) {
  if (!model_.running) return;
  // Stopped here and started again below, so the next repeat comes a full 50 ms after this answer
  // has been handled.
  Timer1->stop();
  // info30 serves as the echoed gain and page2_extra as the error byte; the model compares the
  // first with the gain it is trying now.
  model_.measurement_answer(signal, length, data.info30, data.page2_extra, ok);
  progress_label->setText(QString::fromStdString(model_.progress_text()));
  if (!model_.running) {
    run_ended();
    return;
  }
  Timer1->start();
  update_controls();
  refresh_grid();
}

void Tauto_gain_form::save(bool erase) {
  // The ticks are read only now, so changes made during the run count. This must come before
  // begin_saving, which chooses the beacons by them.
  take_checks();
  if (!model_.begin_saving(erase)) {
    // With nothing to save, no answer will arrive to close the window later, so a save-and-close
    // closes it here.
    if (close_after_save_) close();
    return;
  }
  update_controls();
  // Called directly, so the first command goes out without waiting for a tick.
  Timer2Timer();
}

void Tauto_gain_form::save_buttonClick() { save(false); }

void Tauto_gain_form::save_and_close_buttonClick() {
  // Must be set before save, which can already close the window within the call.
  close_after_save_ = true;
  save(false);
}

void Tauto_gain_form::erase_buttonClick() { save(true); }

void Tauto_gain_form::Timer2Timer() {
  // Stopped first, so each start gives a single tick; only a retry here or an answer in
  // save_answer starts it again.
  Timer2->stop();
  // Closing the window breaks the chain here: a tick that comes afterwards sends nothing.
  if (!isVisible() || !model_.saving) return;
  switch (model_.save_next(save_as_manual_gain->isChecked())) {
    case tauto_gain::save_step::sent: break;  // its answer starts the next
    case tauto_gain::save_step::retry: Timer2->start(); break;
    case tauto_gain::save_step::ended:
      if (close_after_save_) close();
      // Reads the stored gains again for the row texts; the ticks come back from the model as
      // take_checks left them.
      fill_checklist();
      break;
  }
  update_controls();
}

void Tauto_gain_form::save_answer(bool ok) {
  if (!model_.saving) return;
  model_.save_answer(ok);
  // Started after a failed answer too: the beacon is then still pending, and the next tick sends
  // its gain once more.
  Timer2->start();
}

// Changes the list only; the model learns of it at the next save.
void Tauto_gain_form::check_all_beacons_buttonClick() {
  for (int i = 0; i < beacons_checklist->count(); ++i) beacons_checklist->item(i)->setCheckState(Qt::Checked);
}

void Tauto_gain_form::uncheck_all_beacons_buttonClick() {
  for (int i = 0; i < beacons_checklist->count(); ++i) beacons_checklist->item(i)->setCheckState(Qt::Unchecked);
}

void Tauto_gain_form::timer_500msTimer() {
  blink_ = !blink_;
  // The blink phase flips all the time, but the grid needs redrawing for it only while a pair is
  // under test.
  if (model_.running) refresh_grid();
}

void Tauto_gain_form::close_buttonClick() {
  if (!isVisible()) show();
  close();
}

// Every way of closing passes through here. Timer2 may still be running, but its handler does
// nothing once the window is hidden.
void Tauto_gain_form::closeEvent(QCloseEvent* event) {
  stop_run();
  timer_500ms->stop();
  event->accept();
}

void auto_gain_block_windows::autogain_result(const trobot_vodudoduz_parameters& d, uint16_t word, bool ok) {
  (void)d, (void)word;
  // Without a window the answer is dropped. The device and the word are not compared with
  // anything: the answer counts for the beacon whose command is pending.
  if (Tauto_gain_form* w = window_ ? window_() : nullptr) w->save_answer(ok);
}

void auto_gain_block_windows::signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind,
                                           const uint8_t* samples, size_t length, const ultrasound_rcv_data& data) {
  // Frames of other kinds are not for this window. The ok passed on is always true, so the echoed
  // gain and the error byte decide whether the model counts the frame.
  if (kind == signal_kind::autogain)
    if (Tauto_gain_form* w = window_ ? window_() : nullptr) w->measurement_answer(samples, length, data, true);
  (void)d;
}

}  // namespace vz
