// The mobile beacon status window ("Rovik status"): the last 100 location status reports
// of one mobile beacon, newest first. Created once at start-up, pointed at a device from
// the map's device popup or the device list's selection; it takes reports only while shown.
#pragma once

#include <QWidget>

#include "diagnostics/rovikstatus/rovik_status_log.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace vz {

class Trovik_status_form : public QWidget {
  Q_OBJECT
 public:
  explicit Trovik_status_form(QWidget* parent = nullptr);
  ~Trovik_status_form() override;

  // Follows the address (a new one from an empty log) and shows the window.
  void open_for_device(int32_t address);
  void set_device(int32_t address);
  // The device list selected a mobile beacon: a shown window opens for it, a hidden one
  // stays as it is.
  void follow_device(int32_t address);
  // A location status report; ignored while hidden and for other devices.
  void add_status(int32_t address, double time, uint8_t status_byte);
  void freeze_buttonClick();
  bool frozen() const { return frozen_; }

  const trovik_status_log& log() const { return log_; }

  QWidget* main_panel = nullptr;
  QTableWidget* stringgrid_status = nullptr;
  QWidget* panel_ctrl = nullptr;
  QWidget* panel_buttond = nullptr;
  QWidget* group_legend10 = nullptr;
  QPushButton* close_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* freeze_button = nullptr;
  QLabel* update_label = nullptr;

 private:
  void update_freeze_caption();
  void fill_grid();

  trovik_status_log log_;
  bool frozen_ = false;
  bool placed_ = false;
};

}  // namespace vz
