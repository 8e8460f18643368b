/*
 * Keeps the register block in a two-column table and copies it as text. Blank and filled grids go
 * through the same fill step, which writes into the existing cells, and copying reads the cells
 * back, so the clipboard gets what the table shows at that moment. Nothing here depends on the
 * window being visible, so blocks that arrive while it is hidden are kept.
 */
#include "diagnostics/radioregs/window/radio_regs_form.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vz {

Tradio_regs_form::Tradio_regs_form(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("radio_regs_form");
  setWindowTitle("Radio registers");
  auto* layout = new QVBoxLayout(this);
  // A plain grid whose first row carries the captions, as the copied text has it.
  regs_grid = new QTableWidget(kRadioChipRegisters + 1, 2, this);
  regs_grid->setObjectName("regs_grid");
  regs_grid->horizontalHeader()->hide();
  regs_grid->verticalHeader()->hide();
  regs_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(regs_grid);
  copy_button = new QPushButton("Copy to clipboard", this);
  copy_button->setObjectName("copy_button");
  layout->addWidget(copy_button);
  connect(copy_button, &QPushButton::clicked, this, [this] { copy_buttonClick(); });
  // Creates the cell items with the header and blank values, so the table has its full shape
  // before the first block is read.
  fill(empty_radio_register_grid());
  resize(220, 480);
}

void Tradio_regs_form::show_registers(const std::array<uint8_t, kRadioChipRegisters>& registers) {
  fill(radio_register_grid(registers));
}

// Stops at the smaller of the table and the given rows and columns. Cells beyond the given data
// keep their old text, so a caller that wants them cleared has to pass blanks.
void Tradio_regs_form::fill(const grid_rows& rows) {
  for (int r = 0; r < regs_grid->rowCount() && r < int(rows.size()); ++r)
    for (int c = 0; c < regs_grid->columnCount() && c < int(rows[size_t(r)].size()); ++c) {
      const QString text = QString::fromStdString(rows[size_t(r)][size_t(c)]);
      // An existing item is reused and only its text changes; a new one is created just for a cell
      // without any, and the table then owns it.
      if (QTableWidgetItem* item = regs_grid->item(r, c)) item->setText(text);
      else regs_grid->setItem(r, c, new QTableWidgetItem(text));
    }
}

// A cell without an item reads as an empty string, so the result is always a full rectangle of the
// table's size.
grid_rows Tradio_regs_form::grid() const {
  grid_rows rows;
  for (int r = 0; r < regs_grid->rowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < regs_grid->columnCount(); ++c)
      row.push_back(regs_grid->item(r, c) ? regs_grid->item(r, c)->text().toStdString() : std::string());
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string Tradio_regs_form::copy_buttonClick() {
  const std::string text = grid_copy_text(grid());
  QApplication::clipboard()->setText(QString::fromStdString(text));
  return text;
}

}  // namespace vz
