/*
 * Shows the status log of one device in a table and lets the operator freeze the view.
 * open_for_device chooses the address and shows the window; from then on add_status puts reports
 * into the log and redraws the table unless it is frozen. Visibility is the gate: a hidden window
 * neither collects reports nor follows the device list.
 */
#include "diagnostics/rovikstatus/window/rovik_status_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/widgets/caption_updater.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "diagnostics/rovikstatus/window/rovik_window_parts.h"

namespace vz {

Trovik_status_form::Trovik_status_form(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("Trovik_status_form");
  setWindowTitle("Rovik status");
  resize(600, 500);

  main_panel = new QWidget(this);
  main_panel->setObjectName("main_panel");
  panel_ctrl = new QWidget(main_panel);
  panel_ctrl->setObjectName("panel_ctrl");
  group_legend10 = new QWidget(main_panel);
  group_legend10->setObjectName("group_legend10");
  group_legend10->hide();

  // One row per ring entry, fixed for the window's life, so fill_grid never resizes the table.
  stringgrid_status = new QTableWidget(trovik_status_log::kEntries, 4, main_panel);
  stringgrid_status->setObjectName("stringgrid_status");
  stringgrid_status->setHorizontalHeaderLabels({"N", "Time", "Code", "Description"});
  stringgrid_status->verticalHeader()->hide();
  stringgrid_status->setEditTriggers(QAbstractItemView::NoEditTriggers);
  const int widths[4] = {50, 200, 50, 250};
  for (int c = 0; c < 4; ++c) {
    stringgrid_status->setColumnWidth(c, widths[c]);
    // Each cell gets its item here because fill_grid calls setText on item(row, column) without a
    // check; a cell without an item would return null.
    for (int r = 0; r < trovik_status_log::kEntries; ++r) stringgrid_status->setItem(r, c, new QTableWidgetItem);
  }
  auto* main_layout = new QVBoxLayout(main_panel);
  main_layout->setContentsMargins(0, 0, 0, 0);
  main_layout->addWidget(panel_ctrl);
  main_layout->addWidget(stringgrid_status, 1);

  panel_buttond = new QWidget(this);
  panel_buttond->setObjectName("panel_buttond");
  close_button = rovik_window_button(panel_buttond, "close_button");
  bind_caption(close_button, s_gen_close_h);
  save_button = rovik_window_button(panel_buttond, "save_button");
  bind_caption(save_button, s_gen_save_h);
  save_and_close_button = rovik_window_button(panel_buttond, "save_and_close_button");
  bind_caption(save_and_close_button, s_gen_save_and_close);
  // Gets no bound caption, since its text depends on the frozen state; update_freeze_caption sets
  // it.
  freeze_button = rovik_window_button(panel_buttond, "freeze_button");
  update_label = new QLabel("0", panel_buttond);
  update_label->setObjectName("update_label");
  // Without this a child label does not paint its palette's Window colour, and the green set below
  // would not show.
  update_label->setAutoFillBackground(true);
  QPalette p = update_label->palette();
  p.setColor(QPalette::Window, QColor(0, 128, 0));
  update_label->setPalette(p);
  auto* bottom = new QHBoxLayout(panel_buttond);
  bottom->addWidget(close_button);
  bottom->addWidget(update_label);
  bottom->addStretch(1);
  for (QPushButton* b : {freeze_button, save_button, save_and_close_button}) bottom->addWidget(b);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(main_panel, 1);
  layout->addWidget(panel_buttond);

  // close() hides the window and does not delete it, so the log, the frozen state and the placing
  // last until it is opened again.
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  connect(freeze_button, &QPushButton::clicked, this, [this] { freeze_buttonClick(); });
  // The log keeps nothing on disk: saving has nothing to write, so "Save and close" closes.
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { close(); });
  update_freeze_caption();
}

Trovik_status_form::~Trovik_status_form() = default;

void Trovik_status_form::set_device(int32_t address) { log_.set_device(address); }

// The address goes to the log before the window is shown, so a report that arrives once it is
// visible is compared with the new device. Opening for the same address keeps the entries and
// their numbering.
void Trovik_status_form::open_for_device(int32_t address) {
  set_device(address);
  setWindowTitle("Rovik status: n" + QString::number(address));
  rovik_window_show(*this, placed_);
}

// Qt counts a minimised window as visible, so a new selection brings such a window back up as
// well.
void Trovik_status_form::follow_device(int32_t address) {
  if (isVisible()) open_for_device(address);
}

void Trovik_status_form::add_status(int32_t address, double time, uint8_t status_byte) {
  if (!isVisible()) return;
  // The log call stands first in the condition so that reports are still collected while frozen;
  // only the redraw is held back.
  if (log_.add_status(address, time, status_byte) && !frozen_) fill_grid();
}

void Trovik_status_form::freeze_buttonClick() {
  // Unfreezing does not redraw by itself: the next accepted report does, and it brings in the
  // entries collected meanwhile.
  frozen_ = !frozen_;
  update_freeze_caption();
}

void Trovik_status_form::update_freeze_caption() {
  freeze_button->setText(QString::fromStdString(ml_string(frozen_ ? s_ussig_unfreeze : s_ussig_freeze)));
}

void Trovik_status_form::fill_grid() {
  // A new report moves the others down by one row, so the whole table is rewritten rather than one
  // line added.
  for (int32_t age = 0; age < trovik_status_log::kEntries; ++age) {
    const rovik_status_entry& e = log_.newest(age);
    // Pointers into the ring entry spare copying the strings; they are used before the log can
    // change.
    const std::string* texts[4] = {&e.number, &e.time, &e.code, &e.description};
    // Slots not yet written are set to empty text, so after three reports rows 3 to 99 are blank.
    for (int c = 0; c < 4; ++c)
      stringgrid_status->item(age, c)->setText(e.valid ? QString::fromStdString(*texts[c]) : QString());
  }
}

}  // namespace vz
