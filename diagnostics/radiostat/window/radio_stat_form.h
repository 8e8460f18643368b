// The radio statistics window ("Radio debugging"): for every present device the modem's
// radio requests and failures since a baseline the operator resets, the packet error rate
// and the device's RSSI. Created at start-up, stays on top; closing only hides it. The
// counters come from the device code whether the window is shown or not.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "diagnostics/radiostat/radio_stat_table.h"

class QCheckBox;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace vz {

class Tradio_stat_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tradio_stat_form(QWidget* parent = nullptr);

  // Shows the window centred on the screen the first time, restored when minimised.
  void open_window();
  // The devices now present become the rows; nothing while no device list exists.
  void rebuild_device_rows();
  // The modem's counters of one device; rssi_to is not shown.
  void update_device_counters(uint8_t address, uint32_t requests, uint32_t fails, int32_t rssi, int32_t rssi_to);
  void repaint_rows();

  void clear_buttonClick();
  void freeze_buttonClick();
  // Saves the window's picture in the radio debug folder; answers the file, empty when
  // it could not be written.
  std::string saveg_buttonClick();
  void save_and_close_buttonClick();
  void log_obmen_insert_checkChange();

  const radio_stat_table& table() const { return table_; }
  int picture_counter() const { return picture_counter_; }

  QTabWidget* pages = nullptr;
  QWidget* tab_radio_fails = nullptr;
  QWidget* tab_radio_stream = nullptr;
  QTableWidget* devices_stat_grid = nullptr;
  QPushButton* freeze_button = nullptr;
  QPushButton* clear_button = nullptr;
  QPushButton* saveg_button = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* close_button = nullptr;
  QCheckBox* log_obmen_insert_check = nullptr;
  QPushButton* stop_button = nullptr;
  QPushButton* save_button = nullptr;

 private:
  void set_cell(int row, int column, const std::string& text);

  radio_stat_table table_;
  int picture_counter_ = 0;
  bool placed_ = false;
};

}  // namespace vz
