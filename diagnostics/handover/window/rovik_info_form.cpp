/*
 * Builds the handover telemetry window and links its controls to the log it owns. Records pass the
 * address filter in rovik_info, enter the log, and are then drawn by show_rows, which refreshes
 * both this grid and the hard handover table. Clearing and changing the row limit follow the same
 * path: change the log first, then redraw. The hard handover table is a separate window, so its
 * visibility is driven from here by the check box, by opening and by closing.
 */
#include "diagnostics/handover/window/rovik_info_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "diagnostics/handover/handover_links.h"
#include "diagnostics/radiostat/window/centred_once.h"

namespace vz {

void set_handover_header(QTableWidget& grid) {
  grid.setColumnCount(kHandoverColumns);
  // Keeps rows that are already there and only makes sure row 0 exists for the titles. setItem
  // hands each item to the grid, which deletes the one it replaces.
  grid.setRowCount(std::max(grid.rowCount(), 1));
  const handover_row& h = trovik_handover_log::header();
  for (int c = 0; c < kHandoverColumns; ++c) grid.setItem(0, c, new QTableWidgetItem(QString::fromStdString(h[size_t(c)])));
  grid.setColumnWidth(handover_col::time, 64);
  grid.setColumnWidth(handover_col::dt, 40);
  grid.setColumnWidth(handover_col::sm_freq, 40);
  grid.setColumnWidth(handover_col::dh_map, 50);
  grid.setColumnWidth(handover_col::dh_meas, 50);
}

void fill_handover_grid(QTableWidget& grid, const std::vector<handover_row>& rows) {
  grid.setColumnCount(kHandoverColumns);
  // Shrinking the row count makes the grid delete the surplus items, so rows dropped by the log
  // vanish here too.
  grid.setRowCount(int(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < kHandoverColumns; ++c) {
      const QString text = QString::fromStdString(rows[r][size_t(c)]);
      // Existing items are reused, so a redraw for each record allocates only for cells that have
      // none yet.
      if (QTableWidgetItem* item = grid.item(int(r), c)) item->setText(text);
      else grid.setItem(int(r), c, new QTableWidgetItem(text));
    }
}

Trovik_info_form::Trovik_info_form(handover_submaps& submaps, hard_handover_table& hard_handover, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), log_(submaps), hard_handover_(hard_handover) {
  setObjectName("Trovik_info_form");
  setWindowTitle("Handover telemetry");
  resize(900, 520);

  main_panel = new QWidget(this);
  main_panel->setObjectName("main_panel");
  rovik_stat_grid = new QTableWidget(1, kHandoverColumns, main_panel);
  rovik_stat_grid->setObjectName("rovik_stat_grid");
  // The column titles are ordinary cells in row 0, so Qt's own headers would only add a second
  // set.
  rovik_stat_grid->horizontalHeader()->hide();
  rovik_stat_grid->verticalHeader()->hide();
  rovik_stat_grid->verticalHeader()->setDefaultSectionSize(20);
  rovik_stat_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

  group_right = new QGroupBox(main_panel);
  group_right->setObjectName("group_right");
  panel_ctrl = new QWidget(group_right);
  panel_ctrl->setObjectName("panel_ctrl");
  auto* max_rows_label = new QLabel("Max. rows number", group_right);
  max_rows_edit = new QLineEdit(group_right);
  max_rows_edit->setObjectName("max_rows_edit");
  max_rows_edit->setMaximumWidth(80);
  auto* address_label = new QLabel("Beacon address", group_right);
  beacon_address_edit = new QLineEdit(group_right);
  beacon_address_edit->setObjectName("beacon_address_edit");
  beacon_address_edit->setMaximumWidth(80);
  hard_handover_form_check = new QCheckBox("Show hard handover table", group_right);
  hard_handover_form_check->setObjectName("hard_handover_form_check");
  start_button = form_button(group_right, "start_button", "Start");
  auto* right = new QVBoxLayout(group_right);
  // The casts give the braced list a single element type; without them the loop would not compile,
  // as the widgets are of different classes.
  for (QWidget* w : {static_cast<QWidget*>(max_rows_label), static_cast<QWidget*>(max_rows_edit),
                     static_cast<QWidget*>(address_label), static_cast<QWidget*>(beacon_address_edit),
                     static_cast<QWidget*>(hard_handover_form_check), static_cast<QWidget*>(start_button),
                     panel_ctrl})
    right->addWidget(w);
  right->addStretch(1);
  auto* middle = new QHBoxLayout(main_panel);
  middle->addWidget(rovik_stat_grid, 1);
  middle->addWidget(group_right);

  panel_down = new QWidget(this);
  panel_down->setObjectName("panel_down");
  Label1 = new QLabel(panel_down);
  Label1->setObjectName("Label1");
  clear_button = form_button(panel_down, "clear_button", s_gen_clear_h);
  freeze_button = form_button(panel_down, "freeze_button", s_ussig_freeze);
  capture_button = form_button(panel_down, "capture_button", s_ussig_capture);
  save_button = form_button(panel_down, "save_button", s_gen_save_h);
  save_and_close_button = form_button(panel_down, "save_and_close_button", s_gen_save_and_close);
  close_button = form_button(panel_down, "close_button", s_gen_close_h);
  auto* bottom = new QHBoxLayout(panel_down);
  bottom->addWidget(Label1, 1);
  for (QPushButton* b : {clear_button, freeze_button, capture_button, save_button, save_and_close_button, close_button})
    bottom->addWidget(b);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(main_panel, 1);
  layout->addWidget(panel_down);

  // The limits are the log's own constants, so the field and the clamp in set_max_rows agree on 2
  // to 10000.
  max_rows_wrap_ = std::make_unique<tintedit_wrap>(max_rows_edit, false, panel_ctrl, s_rp_num,
                                                   trovik_handover_log::kMinRows, trovik_handover_log::kMaxRows,
                                                   trovik_handover_log::kDefaultRows, [this] { on_max_rows_change(); });
  // 0 to 255 is the full range of the uint8_t address that rovik_info receives.
  beacon_address_wrap_ = std::make_unique<tintedit_wrap>(beacon_address_edit, false, panel_ctrl, s_rp_num, 0, 255, 0);

  connect(close_button, &QPushButton::clicked, this, &QWidget::close);
  connect(clear_button, &QPushButton::clicked, this, [this] { clear(); });
  connect(freeze_button, &QPushButton::clicked, this, [this] { freeze_buttonClick(); });
  connect(start_button, &QPushButton::clicked, this, [this] { start_buttonClick(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_csv(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { save_and_close_buttonClick(); });
  connect(hard_handover_form_check, &QCheckBox::toggled, this, [this] { hard_handover_form_checkChange(); });

  set_handover_header(*rovik_stat_grid);
  update_freeze_caption();
  // Sends the bare header to both tables, so neither waits for a first record.
  show_rows();
}

// Defined here because the header only forward-declares tintedit_wrap, and unique_ptr needs the
// complete type to delete it.
Trovik_info_form::~Trovik_info_form() = default;

void Trovik_info_form::rovik_info(uint8_t address, const rovik_info_record& record) {
  // Other beacons are turned away before the log, so their times never enter dT and their submaps
  // never start or end an episode.
  if (int32_t(address) != beacon_address_wrap_->value()) return;
  // A refused record, as while frozen, changes no row, so the redraw is skipped.
  if (log_.add_record(record)) show_rows();
}

void Trovik_info_form::show_rows() {
  // Both grids are rewritten in full, since a new record shifts every older row down.
  fill_handover_grid(*rovik_stat_grid, log_.rows());
  hard_handover_.set_rows(log_.hard_handover_rows());
}

void Trovik_info_form::open_window() {
  centre_once(*this, placed_);
  // show alone would leave a minimised window minimised.
  if (isMinimized()) showNormal();
  else show();
  raise();
  // closeEvent hides the table but leaves the box ticked, so the operator's choice is picked up
  // again here.
  if (hard_handover_form_check->isChecked()) hard_handover_.set_shown(true);
}

void Trovik_info_form::clear() {
  log_.clear();
  // The log is back to its header rows, and the redraw empties the hard handover table as well.
  show_rows();
}

bool Trovik_info_form::save_csv() {
  std::string error;
  // The log does the writing and numbers the files; this form supplies only the folder and the
  // date.
  const std::optional<std::string> path = log_.save_csv(handover_log_folder(), file_stamp_date(), error);
  if (!path) {
    Label1->setText(QString::fromStdString(error));
    return false;
  }
  // Reached only after a successful write, so a failed save leaves the previous path in place.
  last_saved_ = *path;
  Label1->setText(QString::fromStdString("Saved " + *path));
  return true;
}

void Trovik_info_form::save_and_close_buttonClick() {
  // After a failed save the window stays open, so the reason in Label1 can be read.
  if (save_csv()) close();
}

void Trovik_info_form::freeze_buttonClick() {
  log_.toggle_freeze();
  update_freeze_caption();
}

void Trovik_info_form::start_buttonClick() {
  started_ = !started_;
  start_button->setText(started_ ? "Stop" : "Start");
}

void Trovik_info_form::hard_handover_form_checkChange() {
  hard_handover_.set_shown(hard_handover_form_check->isChecked());
}

void Trovik_info_form::update_freeze_caption() {
  // The caption names what the next click will do, not the present state: unfreeze while frozen,
  // freeze otherwise.
  freeze_button->setText(QString::fromStdString(ml_string(log_.frozen() ? s_ussig_unfreeze : s_ussig_freeze)));
}

void Trovik_info_form::on_max_rows_change() {
  // A smaller limit cuts the oldest rows from the log at once, and the redraw takes them off the
  // grid without waiting for a record.
  log_.set_max_rows(max_rows_wrap_->value());
  show_rows();
}

void Trovik_info_form::closeEvent(QCloseEvent* event) {
  // The table is its own window and would otherwise stay on screen after this one closes. The log
  // is untouched, so records go on being taken.
  hard_handover_.set_shown(false);
  QWidget::closeEvent(event);
}

}  // namespace vz
