// The radio sniffer window ("Radio sniffer"): the frames the modem overhears, newest first,
// with the gaps between them, the frame rate, the backlog, the age of each address's last
// distance read and a CSV export. Created once at start-up; records keep arriving while it
// is hidden, unless frozen.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "diagnostics/sniffer/sniffer_log.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTimer;

namespace vz {

class tintedit_wrap;
class sniffer_grid_model;

class Tsniffer_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tsniffer_form(QWidget* parent = nullptr);
  ~Tsniffer_form() override;

  // The stream's entry: one overheard frame.
  void add_packet(const radio_sniffer& record);
  // Shows the window, restored when minimised.
  void open_window();
  void clear();
  // Writes the rows to a new CSV file in the sniffer folder; false (and the reason in
  // update_label) when it could not be written.
  bool save_csv();
  void freeze_buttonClick();
  void save_and_close_buttonClick();
  // Refills the distance-read ages.
  void Timer1Timer();
  // "Data" takes the width the other columns leave.
  void resize_grid();

  const tsniffer_log& log() const { return log_; }
  tintedit_wrap& max_rows_wrap() { return *max_rows_wrap_; }
  std::string last_saved() const { return last_saved_; }

  QWidget* panel_ctrl = nullptr;
  QLabel* max_rows_label = nullptr;
  QLineEdit* max_rows_edit = nullptr;
  QLabel* Label1 = nullptr;  // backlog
  QLabel* Label2 = nullptr;  // frames per second
  QListWidget* time_listbox = nullptr;
  QTableView* sniff_grid = nullptr;
  QLabel* update_label = nullptr;
  QPushButton* close_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* capture_button = nullptr;
  QPushButton* freeze_button = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* clear_button = nullptr;
  QCheckBox* grid_visibility_cb = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  // The grid's own resizes refit "Data".
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update_freeze_caption();
  void on_max_rows_change();

  tsniffer_log log_;
  sniffer_grid_model* grid_model_ = nullptr;
  std::unique_ptr<tintedit_wrap> max_rows_wrap_;
  std::string last_saved_;
  bool placed_ = false;
};

}  // namespace vz
