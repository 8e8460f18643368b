/*
 * Drives the search with two timers and copies its view into the widgets. start_search sends the
 * first step and arms timer_sample with the dwell time; each tick then ends one dwell, and the
 * search's answer decides whether the timers run on, stop, or the window closes. Timer1 only
 * refreshes the elapsed time. The search itself knows no widgets, so show_view has to follow each
 * call that changes its view.
 */
#include "diagnostics/radiostat/window/rf_scan_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "base/util/mono_clock.h"
#include "diagnostics/radiostat/window/centred_once.h"

namespace vz {

namespace {
constexpr int kElapsedTickMs = 500;
}  // namespace

Trf_scan_form::Trf_scan_form(rf_search_network& network, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), search_(network) {
  setObjectName("rf_scan_form");
  auto* layout = new QVBoxLayout(this);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  // A range of 0 to 0 makes the bar show a busy movement; it stays so until a view brings a
  // maximum above 0.
  ProgressBar1->setRange(0, 0);
  scan_freq_label = new QLabel(this);
  scan_freq_label->setObjectName("scan_freq_label");
  profile_name_label = new QLabel(this);
  profile_name_label->setObjectName("profile_name_label");
  infinite_search_check = new QCheckBox("Infinite search", this);
  infinite_search_check->setObjectName("infinite_search_check");
  infinite_search_check->setChecked(true);
  elapsed_time_label = new QLabel(this);
  elapsed_time_label->setObjectName("elapsed_time_label");
  list_problems_label = new QLabel(this);
  list_problems_label->setObjectName("list_problems_label");
  list_problems_label->setWordWrap(true);
  list_problems_label->setStyleSheet("color: #B00000");
  list_problems_label->hide();
  cancel_button = new QPushButton("Cancel", this);
  cancel_button->setObjectName("cancel_button");
  for (QWidget* w : std::initializer_list<QWidget*>{ProgressBar1, scan_freq_label, profile_name_label,
                                                    infinite_search_check, elapsed_time_label, list_problems_label,
                                                    cancel_button})
    layout->addWidget(w);

  timer_sample = new QTimer(this);
  timer_sample->setObjectName("timer_sample");
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kElapsedTickMs);
  connect(timer_sample, &QTimer::timeout, this, [this] { timer_sampleTimer(); });
  connect(Timer1, &QTimer::timeout, this, [this] { update_elapsed_time(); });
  // Cancelling is just closing: closeEvent stops the timers.
  connect(cancel_button, &QPushButton::clicked, this, &QWidget::close);
  resize(420, 200);
}

void Trf_scan_form::show_view() {
  const rf_search_view& v = search_.view();
  setWindowTitle(QString::fromStdString(v.caption));
  scan_freq_label->setText(QString::fromStdString(v.scan_freq_label));
  profile_name_label->setText(QString::fromStdString(v.profile_name_label));
  cancel_button->setText(QString::fromStdString(v.cancel_text));
  infinite_search_check->setVisible(v.infinite_visible);
  // The maximum goes first, because the bar ignores a value outside its present range. A negative
  // maximum counts as 0, which also keeps the clamp's bounds in order: progress 50 of 48 shows 48.
  ProgressBar1->setMaximum(std::max(0, v.progress_max));
  ProgressBar1->setValue(std::clamp(v.progress, 0, std::max(0, v.progress_max)));
  std::string problems;
  for (const std::string& p : v.list_problems) problems += (problems.empty() ? "" : "\n") + p;
  if (!problems.empty()) problems = std::string(kSearchListFile) + ", lines not used:\n" + problems;
  list_problems_label->setText(QString::fromStdString(problems));
  list_problems_label->setVisible(!problems.empty());
}

void Trf_scan_form::start_search(int32_t searched_address) {
  timer_sample->stop();
  centre_once(*this, placed_);
  search_.start(searched_address, mono_now());
  show_view();
  show();
  raise();
  // Asked for once per search, so every step keeps this dwell until the next start_search.
  timer_sample->setInterval(int(search_.dwell_ms()));
  timer_sample->start();
  Timer1->start();
  // Fills the line at once instead of leaving the old text until Timer1's first tick.
  update_elapsed_time();
}

int Trf_scan_form::load_search_list() {
  const int n = search_.load_search_list();
  show_view();
  return n;
}

// No timer is started here, so the caller paces the steps itself.
void Trf_scan_form::apply_scan_profile(int index, int32_t searched_address) {
  search_.apply_scan_profile(index, searched_address);
  show_view();
}

void Trf_scan_form::timer_sampleTimer() {
  // The box is read at each tick, so changing it during a search counts from the next step end.
  // After next_step and next_pass both timers simply run on, as timer_sample repeats.
  const step_end_result r = search_.step_end(infinite_search_check->isChecked());
  show_view();
  // The window stays open with the result; only the stepping and the clock end.
  if (r == step_end_result::found) {
    timer_sample->stop();
    Timer1->stop();
  } else if (r == step_end_result::closed) {
    close();
  }
}

void Trf_scan_form::update_elapsed_time() {
  if (!search_.elapsed_running()) return;
  elapsed_time_label->setText(
      QString::fromStdString(search_.elapsed_text(mono_now(), infinite_search_check->isChecked())));
}

// Reached by the cancel button, the window's own close control and a search that ended. Without
// the stops a hidden window would go on moving the modem to other settings.
void Trf_scan_form::closeEvent(QCloseEvent* event) {
  timer_sample->stop();
  Timer1->stop();
  QWidget::closeEvent(event);
}

}  // namespace vz
