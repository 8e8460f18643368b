/*
 * Shows the mismatch caption as the window title and the marked settings as lines in a read-only
 * box. Each report replaces the previous device's contents, and a device without marks leaves the
 * box empty.
 */
#include "diagnostics/radioregs/window/dev_err_form.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "diagnostics/radioregs/parameter_mismatch.h"

namespace vz {

Tdev_err_form::Tdev_err_form(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("dev_err_form");
  auto* layout = new QVBoxLayout(this);
  errs_memo = new QPlainTextEdit(this);
  errs_memo->setObjectName("errs_memo");
  errs_memo->setReadOnly(true);
  QPalette p = errs_memo->palette();
  // Gives the box the button colour as its background, so that it does not look like an input
  // field.
  p.setColor(QPalette::Base, p.color(QPalette::Button));
  errs_memo->setPalette(p);
  layout->addWidget(errs_memo);
  close_button = new QPushButton("Close", this);
  close_button->setObjectName("close_button");
  layout->addWidget(close_button);
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  resize(420, 240);
}

void Tdev_err_form::report_parameter_mismatch(const trobot_vodudoduz_parameters& device) {
  // A hidden window ignores the report, so a caller that wants it filled must show it first.
  if (!isVisible()) return;
  setWindowTitle(QString::fromStdString(mismatch_caption(device)));
  errs_memo->clear();
  for (const std::string& line : mismatch_lines(device)) errs_memo->appendPlainText(QString::fromStdString(line));
}

}  // namespace vz
