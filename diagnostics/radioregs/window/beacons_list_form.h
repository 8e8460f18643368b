// The beacons list window ("List of beacons in network"): the present beacons and mobile
// beacons with firmware, type and CPU id, filled when opened and on Refresh, and saved as
// numbered text files in the logs folder. Stays on top, centred the first time.
#pragma once

#include <QWidget>

#include <string>

#include "diagnostics/radioregs/radioregs_links.h"

class QPlainTextEdit;
class QPushButton;

namespace vz {

class Tbeacons_list_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tbeacons_list_form(beacons_list_devices& devices, QWidget* parent = nullptr);

  void open_window();
  void fill_list();
  void refresh_buttonClick() { fill_list(); }
  // Writes the list to the logs folder; answers the file, empty when it could not be
  // written (the operator is told why and the counter stays).
  std::string save_buttonClick();

  int save_counter() const { return save_counter_; }

  QPlainTextEdit* devices_memo = nullptr;
  QPushButton* refresh_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* close_button = nullptr;

 private:
  beacons_list_devices& devices_;
  int save_counter_ = 0;
  bool placed_ = false;
};

}  // namespace vz
