/*
 * Shows the rows of a statistics table as texts in a plain grid. The device list decides which
 * rows exist, through rebuild_device_rows, and the counters arrive through update_device_counters;
 * both end in repaint_rows, which writes the texts again from the table. Grid row 0 holds the
 * captions, so table item i stands in grid row i + 1. The buttons act on the table's baselines and
 * frozen state or save a picture of the window.
 */
#include "diagnostics/radiostat/window/radio_stat_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/widgets/window_picture.h"
#include "base/util/data_folders.h"
#include "base/util/text_format.h"
#include "diagnostics/radiostat/radiostat_links.h"
#include "diagnostics/radiostat/window/centred_once.h"
#include "diagnostics/radiostat/traffic_log_switch.h"

namespace vz {

namespace {
// In the order of the cells radio_stat_row answers, because captions and values are placed by the
// same column index.
const char* const kHeader[kRadioStatColumns] = {"Device N", "Radio request", "Radio fails", "PERR, %",
                                                "RSSI from modem"};
}  // namespace

Tradio_stat_form::Tradio_stat_form(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("radio_stat_form");
  setWindowTitle("Radio debugging");
  auto* layout = new QVBoxLayout(this);
  pages = new QTabWidget(this);
  layout->addWidget(pages);

  tab_radio_fails = new QWidget(pages);
  auto* fails_layout = new QVBoxLayout(tab_radio_fails);
  // A plain grid whose first row carries the captions, as the rows count it.
  devices_stat_grid = new QTableWidget(2, kRadioStatColumns, tab_radio_fails);
  devices_stat_grid->setObjectName("devices_stat_grid");
  devices_stat_grid->horizontalHeader()->hide();
  devices_stat_grid->verticalHeader()->hide();
  devices_stat_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int c = 0; c < kRadioStatColumns; ++c) set_cell(0, c, kHeader[c]);
  // Widths are fitted here while only the captions are filled in; the later repaints leave them
  // alone.
  devices_stat_grid->resizeColumnsToContents();
  fails_layout->addWidget(devices_stat_grid);
  auto* buttons = new QHBoxLayout;
  // The member pointer is taken by reference so that the call sets it; the order of the calls is
  // the order on screen.
  auto button = [&](QPushButton*& b, const char* name, const char* text) {
    b = new QPushButton(text, tab_radio_fails);
    b->setObjectName(name);
    buttons->addWidget(b);
  };
  button(freeze_button, "freeze_button", "Freeze");
  button(clear_button, "clear_button", "Clear");
  button(saveg_button, "saveg_button", "Save");
  button(save_and_close_button, "save_and_close_button", "Save and close");
  button(close_button, "close_button", "Close");
  fails_layout->addLayout(buttons);
  pages->addTab(tab_radio_fails, "Radio fails statistics");

  // The stream page is kept but not offered: only its log box does anything.
  tab_radio_stream = new QWidget(pages);
  auto* stream_layout = new QVBoxLayout(tab_radio_stream);
  log_obmen_insert_check = new QCheckBox("insert to traffic log", tab_radio_stream);
  log_obmen_insert_check->setObjectName("log_obmen_insert_check");
  stop_button = new QPushButton("Stop", tab_radio_stream);
  stop_button->setObjectName("stop_button");
  save_button = new QPushButton("Save", tab_radio_stream);
  save_button->setObjectName("save_button");
  stream_layout->addWidget(log_obmen_insert_check);
  stream_layout->addWidget(stop_button);
  stream_layout->addWidget(save_button);
  pages->addTab(tab_radio_stream, "Limited vodudoduz radio stream ");
  // Index 1 is the page added second, so a page inserted before it would shift the number. Hiding
  // the tab keeps its widgets alive.
  pages->setTabVisible(1, false);

  connect(freeze_button, &QPushButton::clicked, this, [this] { freeze_buttonClick(); });
  connect(clear_button, &QPushButton::clicked, this, [this] { clear_buttonClick(); });
  connect(saveg_button, &QPushButton::clicked, this, [this] { saveg_buttonClick(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { save_and_close_buttonClick(); });
  connect(close_button, &QPushButton::clicked, this, &QWidget::close);
  connect(log_obmen_insert_check, &QCheckBox::toggled, this, [this] { log_obmen_insert_checkChange(); });
  // Has to come before the first opening, because centre_once halves this size: the corner lands
  // 280 left of and 210 above the screen's centre.
  resize(560, 420);
}

void Tradio_stat_form::open_window() {
  centre_once(*this, placed_);
  // A plain show would leave a minimised window minimised.
  if (isMinimized()) showNormal();
  else show();
  raise();
}

void Tradio_stat_form::set_cell(int row, int column, const std::string& text) {
  QTableWidgetItem* item = devices_stat_grid->item(row, column);
  // The grid answers null for a cell that was never filled. The new item belongs to the grid once
  // it is set, and later calls only change its text.
  if (!item) {
    item = new QTableWidgetItem;
    devices_stat_grid->setItem(row, column, item);
  }
  item->setText(QString::fromStdString(text));
}

void Tradio_stat_form::rebuild_device_rows() {
  radio_stat_devices& devices = *radiostat_links().devices;
  // Without a list the previous rows stay as they are.
  if (!devices.list_exists()) return;
  table_.rebuild(devices.present_addresses());
  // Must follow the table's rebuild, as the row count is taken from the new set of devices.
  devices_stat_grid->setRowCount(table_.grid_rows());
  // Rows keep no cells of the devices that stood there before.
  for (int r = 1; r < devices_stat_grid->rowCount(); ++r)
    for (int c = 0; c < kRadioStatColumns; ++c) set_cell(r, c, "");
  repaint_rows();
}

void Tradio_stat_form::update_device_counters(uint8_t address, uint32_t requests, uint32_t fails, int32_t rssi,
                                              int32_t) {
  // When the table answers true every row is written again, not just this device's.
  if (table_.update(address, requests, fails, rssi)) repaint_rows();
}

void Tradio_stat_form::repaint_rows() {
  const auto& items = table_.items();
  // Row 0 is not available for devices, hence the - 1. The smaller count wins, so the loop never
  // writes outside the grid: 5 items in a grid of 4 rows fill 3 rows, and an empty table writes
  // nothing.
  const int n = std::min(int(items.size()), devices_stat_grid->rowCount() - 1);
  for (int i = 0; i < n; ++i) {
    const radio_stat_cells cells = radio_stat_row(items[size_t(i)]);
    for (int c = 0; c < kRadioStatColumns; ++c) set_cell(i + 1, c, cells[size_t(c)]);
  }
}

// Only the table changes here; the grid keeps its texts until the next repaint.
void Tradio_stat_form::clear_buttonClick() { table_.clear_baselines(); }

void Tradio_stat_form::freeze_buttonClick() {
  table_.toggle_frozen();
  // The caption names what the next click will do, not the present state.
  freeze_button->setText(table_.frozen() ? "Unfreeze" : "Freeze");
}

std::string Tradio_stat_form::saveg_buttonClick() {
  return save_window_picture(*this, radio_debug_folder() + "radio_stat_", picture_counter_);
}

void Tradio_stat_form::save_and_close_buttonClick() {
  // The picture comes first, while the window is still on screen. The window closes whether or not
  // the file could be written.
  saveg_buttonClick();
  close();
}

void Tradio_stat_form::log_obmen_insert_checkChange() {
  // Only this window's box is passed; the map window's box is asked for inside the call, so
  // unticking here does not stop a log the other box still holds.
  update_traffic_log(*radiostat_links().traffic, log_obmen_insert_check->isChecked());
}

}  // namespace vz
