/*
 * Asks which way to copy when a stored row and the bench's settings differ, without blocking the
 * caller. show_choice sets the text, keeps the handler and shows the window; OK closes it and
 * passes the selected button's id to that handler.
 */
#include "bench/results/window/setup_copy_dlg.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vz {

namespace {

// The index of each text is its button's id and the number the handler gets, so the order is part
// of the contract with the callers.
const char* const kItems[3] = {"Copy from excel to vodudoduz", "Copy from vodudoduz to excel ",
                               "Copy from vodudoduz to excel (all lines)"};

}  // namespace

Tdevices_db_setup_copy_dlg_form::Tdevices_db_setup_copy_dlg_form(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("devices_db_setup_copy_dlg_form");
  setWindowTitle("Copy data");
  setFixedSize(320, 189);
  auto* layout = new QVBoxLayout(this);
  info_label = new QLabel(this);
  info_label->setObjectName("info_label");
  info_label->setWordWrap(true);
  info_label->setFixedWidth(280);
  info_label->setMinimumHeight(29);
  layout->addWidget(info_label);
  select_radio = new QGroupBox(this);
  select_radio->setObjectName("select_radio");
  auto* items = new QVBoxLayout(select_radio);
  select_group = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(kItems[i]), select_radio);
    b->setObjectName(QStringLiteral("select_radio_%1").arg(i));
    select_group->addButton(b, i);
    items->addWidget(b);
  }
  // Set once here and not in show_choice, which is why a later question starts with the previous
  // answer.
  select_group->button(1)->setChecked(true);
  layout->addWidget(select_radio);
  ok_button = new QPushButton("OK", this);
  ok_button->setObjectName("ok_button");
  layout->addWidget(ok_button, 0, Qt::AlignHCenter);
  connect(ok_button, &QPushButton::clicked, this, [this] { ok_buttonClick(); });
}

QString Tdevices_db_setup_copy_dlg_form::difference_text(int32_t bits) {
  switch (bits & 3) {
    case 1: return QStringLiteral("Radio band is");
    case 2: return QStringLiteral("Factory is");
    case 3: return QStringLiteral("Radio band and factory are");
    default: return {};
  }
}

void Tdevices_db_setup_copy_dlg_form::show_choice(int32_t bits, choice_handler handler) {
  // Without a difference an earlier question and its handler stay untouched.
  if ((bits & 3) == 0) return;
  info_label->setText(difference_text(bits) +
                      " different in excel and in vodudoduz settings. Select one of following options.");
  handler_ = std::move(handler);
  // On a 1920 x 1080 area starting at 0, 0 the centres are 959, 539 and 159, 94, so the window
  // goes to 800, 445.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  show();
  raise();
}

int32_t Tdevices_db_setup_copy_dlg_form::selected_index() const { return select_group->checkedId(); }

void Tdevices_db_setup_copy_dlg_form::ok_buttonClick() {
  if (!isVisible()) show();
  // The window is closed before the handler runs; the selection outlives closing, so it can still
  // be read afterwards.
  close();
  if (handler_) handler_(selected_index());
}

}  // namespace vz
