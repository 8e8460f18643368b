/*
 * Drives the RSSI test from a timer and shows its progress. start_test() shows the window, starts
 * the model and then the timer; each timeout steps the model once and updates the bar and label.
 * The end of the run, a failed start and the close button all go through close(), so closeEvent()
 * is the one place that stops the timer and calls the report.
 */
#include "bench/rssi/window/rssi_test_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/form_button.h"
#include "base/strings/string_ids.h"

namespace vz {

namespace {

// With the 51 ticks the model needs to finish, this gives a run of about 5.1 seconds.
constexpr int kTickMs = 100;
constexpr int kWidth = 317, kHeight = 99;

}  // namespace

Trssi_test_form::Trssi_test_form(rssi_test_devices& devices, std::function<void(bool, bool)> report, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), test_(devices), report_(std::move(report)) {
  setObjectName("Trssi_test_form");
  setWindowTitle(QStringLiteral("RSSI test"));
  rssi_label = new QLabel(this);
  rssi_label->setObjectName("rssi_label");
  QFont big = rssi_label->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  rssi_label->setFont(big);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, kRssiTestTicks);
  ProgressBar1->setTextVisible(false);
  close_button = form_button(this, "close_button", s_gen_close_h);
  auto* top = new QHBoxLayout;
  top->addWidget(rssi_label, 1);
  top->addWidget(close_button);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(ProgressBar1);
  setFixedSize(kWidth, kHeight);
  connect(close_button, &QPushButton::clicked, this, [this] { close_buttonClick(); });
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTickMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void Trssi_test_form::start_test() {
  show();
  raise();
  rssi_label->clear();
  ProgressBar1->setValue(0);
  // Set before the model starts, because a failed start closes the window at once and closeEvent()
  // reports only when this flag is set.
  started_ = true;
  if (!test_.start()) {
    close();
    return;
  }
  show_value();
  Timer1->start();
}

void Trssi_test_form::show_value() {
  rssi_label->setText(QString::number(test_.current_rssi) + QStringLiteral(" dBm"));
}

void Trssi_test_form::Timer1Timer() {
  // The finishing tick closes the window before the bar is touched, so the bar never gets a value
  // past its maximum of 50.
  if (test_.tick()) {
    close();
    return;
  }
  ProgressBar1->setValue(test_.ticks);
  // Until the device has answered, the label keeps the value read at the start, which does not
  // count towards the verdict.
  if (test_.counted()) show_value();
}

void Trssi_test_form::close_buttonClick() {
  if (!isVisible()) show();
  close();
}

void Trssi_test_form::closeEvent(QCloseEvent* event) {
  Timer1->stop();
  event->accept();
  if (!started_) return;
  // Cleared before the callback runs, so a second close reports nothing, and a new test started
  // from inside the callback keeps its own flag.
  started_ = false;
  if (report_) report_(test_.passed(), test_.ran_to_end);
}

}  // namespace vz
