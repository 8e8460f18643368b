// The handover telemetry window ("Handover telemetry"): the records of the one mobile beacon
// whose address the operator enters, newest first, with the hard handover episodes copied
// to their own table window and a CSV export. Created once at start-up; records keep
// arriving while it is hidden, unless frozen.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "diagnostics/handover/rovik_handover_log.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vz {

class tintedit_wrap;
class handover_submaps;
class hard_handover_table;

class Trovik_info_form : public QWidget {
  Q_OBJECT
 public:
  Trovik_info_form(handover_submaps& submaps, hard_handover_table& hard_handover, QWidget* parent = nullptr);
  ~Trovik_info_form() override;

  // Every decoded record of every device; only the entered beacon's are shown.
  void rovik_info(uint8_t address, const rovik_info_record& record);
  // Shows the window (and the hard handover table when asked), restored when minimised.
  void open_window();
  void clear();
  // Writes the rows to a new CSV file in the handover folder; false (and the reason in
  // Label1) when it could not be written.
  bool save_csv();
  void freeze_buttonClick();
  void start_buttonClick();
  void save_and_close_buttonClick();
  void hard_handover_form_checkChange();

  const trovik_handover_log& log() const { return log_; }
  tintedit_wrap& max_rows_wrap() { return *max_rows_wrap_; }
  tintedit_wrap& beacon_address_wrap() { return *beacon_address_wrap_; }
  std::string last_saved() const { return last_saved_; }

  QWidget* main_panel = nullptr;
  QWidget* panel_ctrl = nullptr;
  QWidget* panel_down = nullptr;
  QGroupBox* group_right = nullptr;
  QLineEdit* max_rows_edit = nullptr;
  QLineEdit* beacon_address_edit = nullptr;
  QCheckBox* hard_handover_form_check = nullptr;
  QTableWidget* rovik_stat_grid = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* start_button = nullptr;
  QPushButton* freeze_button = nullptr;
  QPushButton* capture_button = nullptr;
  QPushButton* clear_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* close_button = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void update_freeze_caption();
  void on_max_rows_change();
  void show_rows();

  trovik_handover_log log_;
  hard_handover_table& hard_handover_;
  std::unique_ptr<tintedit_wrap> max_rows_wrap_;
  std::unique_ptr<tintedit_wrap> beacon_address_wrap_;
  std::string last_saved_;
  bool started_ = false;
  bool placed_ = false;
};

// The grid's header widths; the hard handover table uses them too.
void set_handover_header(QTableWidget& grid);
// The rows (row 0 the header) into the grid.
void fill_handover_grid(QTableWidget& grid, const std::vector<handover_row>& rows);

}  // namespace vz
