/*
 * Shows load progress in an always-on-top dialog: start() clears the flag of an earlier run and
 * shows the window at 0 %, set_percent() moves the bar while events run, and a click on Cancel
 * hides the window and leaves the flag set until the next start().
 */
#include "live/player/progress_form.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/strings/string_table.h"

namespace vz {

Tprogress_form::Tprogress_form(QWidget* parent) : QDialog(parent) {
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setObjectName("Tprogress_form");
  auto* layout = new QVBoxLayout(this);
  label_ = new QLabel("0 %", this);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  cancel_ = new QPushButton(QString::fromStdString(ml_string(s_gen_cancel_h)), this);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);
  connect(cancel_, &QPushButton::clicked, this, [this] { cancel_clicked(); });
  resize(320, 110);
}

void Tprogress_form::start(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
  cancelled_ = false;
  label_->setText("0 %");
  bar_->setValue(0);
  show();
}

void Tprogress_form::set_percent(int32_t percent) {
  // The bar is held to 0..100 while the label shows the number as given: 120 fills the bar and
  // reads 120 %.
  bar_->setValue(std::clamp(percent, 0, 100));
  label_->setText(QString::number(percent) + " %");
  QApplication::processEvents();
}

void Tprogress_form::cancel_clicked() {
  cancelled_ = true;
  hide();
}

}  // namespace vz
