/*
 * Shows gathered log records as a table and the measurements of the chosen row as text below it.
 * Lines passed to add_log_line go into the records without touching the widgets; fill_grid then
 * draws them in one go. Choosing a cell leads through data_gridSelectCell to the memo. Grid row r
 * stands for record r - 1, because row 0 holds the headers.
 */
#include "diagnostics/rovikstatus/window/rovik_log_view_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "diagnostics/rovikstatus/window/rovik_window_parts.h"

namespace vz {

namespace {

// Goes by the header text, so a renamed header falls back to the default width. The three-letter
// test catches "Q19" to "Q45" but not "PosQ1".
int column_width(const char* header, int default_width) {
  const std::string h = header;
  if (h == "Sm" || h == "Sm Res" || h == "Event" || h == "Flags") return 44;
  if (h.size() == 3 && h[0] == 'Q') return 33;
  if (h == "PosQ1" || h == "PosQ2" || h == "Channr" || h == "Pstatus" || h == "Dstatus" || h == "RSSI") return 40;
  return default_width;
}

}  // namespace

Trovik_log_view_form::Trovik_log_view_form(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("Trovik_log_view_form");
  setWindowTitle("Rovik log view");
  resize(1100, 600);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  // Starts with one row, the place of the header texts, which fill_grid writes as ordinary cells;
  // that is why Qt's own horizontal header is hidden below.
  data_grid = new QTableWidget(1, trovik_log_records::kColumns, Panel1);
  data_grid->setObjectName("data_grid");
  data_grid->verticalHeader()->hide();
  data_grid->horizontalHeader()->hide();
  data_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Memo1 = new QPlainTextEdit(Panel1);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setMaximumHeight(150);
  auto* panel_layout = new QVBoxLayout(Panel1);
  panel_layout->setContentsMargins(0, 0, 0, 0);
  panel_layout->addWidget(data_grid, 1);
  panel_layout->addWidget(Memo1);
  Panel2 = new QWidget(this);
  Panel2->setObjectName("Panel2");

  bottom_panel1 = new QWidget(this);
  bottom_panel1->setObjectName("bottom_panel1");
  close_button1 = rovik_window_button(bottom_panel1, "close_button1", "Close");
  freeze_button = rovik_window_button(bottom_panel1, "freeze_button", "Freeze");
  freeze_button->hide();
  save_button1 = rovik_window_button(bottom_panel1, "save_button1", "Save");
  save_and_close_button = rovik_window_button(bottom_panel1, "save_and_close_button", "Save and close");
  load_button = rovik_window_button(bottom_panel1, "load_button", "Load");
  // Kept from the window's layout; the player is the only way a log comes in.
  for (QPushButton* b : {freeze_button, save_button1, save_and_close_button, load_button}) b->setEnabled(false);
  auto* bottom = new QHBoxLayout(bottom_panel1);
  bottom->addWidget(close_button1);
  bottom->addStretch(1);
  for (QPushButton* b : {freeze_button, save_button1, save_and_close_button, load_button}) bottom->addWidget(b);

  auto* top = new QHBoxLayout;
  top->addWidget(Panel1, 1);
  top->addWidget(Panel2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(bottom_panel1);

  connect(close_button1, &QPushButton::clicked, this, [this] { close(); });
  // Reacts to the current cell, so moving by keyboard updates the memo as well as a click does.
  // Moving within a row lists the same record again.
  connect(data_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { data_gridSelectCell(row); });
  clear_records();
}

Trovik_log_view_form::~Trovik_log_view_form() = default;

// Leaves the grid alone, so loading many lines does not rebuild the table for each of them.
void Trovik_log_view_form::add_log_line(int64_t time_ms, uint8_t sub_type, const uint8_t* bytes, int32_t count) {
  records_.add_log_line(time_ms, sub_type, bytes, count);
}

// Empties the records but not the grid or the memo; their texts stay until fill_grid runs or
// another row is chosen.
void Trovik_log_view_form::clear_records() { records_.clear(); }

void Trovik_log_view_form::fill_grid() {
  const auto& records = records_.records();
  // Removing rows can move the current cell, which would refill the memo in the middle of the
  // rebuild. The signals come back when this object goes out of scope.
  const QSignalBlocker quiet(data_grid);
  data_grid->clearContents();
  // One row more than there are records, for the headers; with no records the header row remains.
  data_grid->setRowCount(int(records.size()) + 1);
  data_grid->setColumnCount(trovik_log_records::kColumns);
  const auto& headers = rovik_log_headers();
  const int default_width = data_grid->horizontalHeader()->defaultSectionSize();
  for (int c = 0; c < trovik_log_records::kColumns; ++c) {
    // The table takes ownership of the item, so nothing here deletes it.
    data_grid->setItem(0, c, new QTableWidgetItem(headers[size_t(c)]));
    data_grid->setColumnWidth(c, column_width(headers[size_t(c)], default_width));
  }
  for (size_t r = 0; r < records.size(); ++r) {
    const std::vector<std::string> cells = rovik_log_cells(records[r]);
    for (int c = 0; c < trovik_log_records::kColumns; ++c)
      data_grid->setItem(int(r) + 1, c, new QTableWidgetItem(QString::fromStdString(cells[size_t(c)])));
  }
}

// Only shows the window; the grid keeps what the last fill_grid put there.
void Trovik_log_view_form::open_window() {
  rovik_window_show(*this, placed_);
}

void Trovik_log_view_form::data_gridSelectCell(int row) {
  const auto& records = records_.records();
  // Qt reports row -1 when there is no current cell. That, the header row and a row left over from
  // cleared records keep the memo as it is.
  if (row < 1 || size_t(row) > records.size()) return;
  // appendPlainText adds to what is there, so the former row's lines have to go first. A record
  // without usable measurements leaves the memo empty.
  Memo1->clear();
  for (const std::string& line : rovik_log_memo_lines(records[size_t(row) - 1]))
    Memo1->appendPlainText(QString::fromStdString(line));
}

}  // namespace vz
