// The mobile beacon log view ("Rovik log view"): the extended location-engine records of a
// loaded recorded log, one row per time stamp; choosing a row lists that moment's
// per-channel measurements below. Created once at start-up; only the log player fills it.
#pragma once

#include <QWidget>

#include "diagnostics/rovikstatus/rovik_log_view.h"

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace vz {

class Trovik_log_view_form : public QWidget {
  Q_OBJECT
 public:
  explicit Trovik_log_view_form(QWidget* parent = nullptr);
  ~Trovik_log_view_form() override;

  void add_log_line(int64_t time_ms, uint8_t sub_type, const uint8_t* bytes, int32_t count);
  void clear_records();
  // Rebuilds the grid from the records; the player calls it after a load.
  void fill_grid();
  void open_window();
  // A row chosen in the grid (row 0 is the header row of the records' numbering).
  void data_gridSelectCell(int row);

  const trovik_log_records& records() const { return records_; }

  QWidget* Panel1 = nullptr;
  QTableWidget* data_grid = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QWidget* Panel2 = nullptr;
  QWidget* bottom_panel1 = nullptr;
  QPushButton* close_button1 = nullptr;
  QPushButton* freeze_button = nullptr;
  QPushButton* save_button1 = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* load_button = nullptr;

 private:
  trovik_log_records records_;
  bool placed_ = false;
};

}  // namespace vz
