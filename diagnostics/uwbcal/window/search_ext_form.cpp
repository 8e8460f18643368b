/*
 * Asks whether to start an extended search for a device that was not found. ask stores the address
 * that both the Yes button and the one-second timer use. The timer withdraws the question as soon
 * as devices_ reports that device active.
 */
#include "diagnostics/uwbcal/window/search_ext_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/form_button.h"
#include "app/widgets/shown_timer.h"
#include "diagnostics/radiostat/window/centred_once.h"
#include "diagnostics/uwbcal/uwbcal_links.h"

namespace vz {

Tsearch_ext_form::Tsearch_ext_form(uwbcal_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint), devices_(devices) {
  setObjectName("Tsearch_ext_form");
  setWindowTitle("Confirmation");
  setFixedSize(341, 83);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  // A plain child widget paints its palette's background only with this on; without it the white
  // would not show.
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  panel->setPalette(white);
  info_caption = new QLabel(panel);
  info_caption->setObjectName("info_caption");
  (new QHBoxLayout(panel))->addWidget(info_caption);

  yes_button = form_button(this, "yes_button", "Yes");
  no_buton = form_button(this, "no_buton", "No");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(yes_button);
  buttons->addWidget(no_buton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addLayout(buttons);

  connect(yes_button, &QPushButton::clicked, this, [this] { yes_buttonClick(); });
  connect(no_buton, &QPushButton::clicked, this, [this] { no_butonClick(); });
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  run_while_shown(Timer1, this);
}

// A new call replaces the address and the text, so Yes and the timer then act on the latest device
// only.
void Tsearch_ext_form::ask(int32_t address) {
  address_ = address;
  info_caption->setText("Device " + QString::number(address) + " not found. Try extended search?");
  centre_once(*this, placed_);
  if (isMinimized()) showNormal();
  else show();
  raise();
  // No takes the focus, so a stray press of the space bar declines instead of starting a search.
  no_buton->setFocus();
}

void Tsearch_ext_form::yes_buttonClick() {
  // The search gets the stored address before the window closes.
  devices_.start_extended_search(address_);
  close();
}

void Tsearch_ext_form::no_butonClick() { close(); }

void Tsearch_ext_form::Timer1Timer() {
  // The visibility test comes first, so the device list is not asked while no question is open.
  if (isVisible() && devices_.device_active(address_)) close();
}

}  // namespace vz
