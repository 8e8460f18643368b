// The RSSI test window: about five seconds of the link strength device 0 reports for a
// beacon, with the value and a progress bar; on closing it reports its verdict to whoever
// opened it (the beacon and modem bench's stage 4). Created once at start-up.
#pragma once

#include <QWidget>

#include <functional>

#include "bench/rssi/rssi_test.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vz {

class Trssi_test_form : public QWidget {
  Q_OBJECT
 public:
  // `report` hears (passed, ran to the end) when the window closes after a start.
  Trssi_test_form(rssi_test_devices& devices, std::function<void(bool, bool)> report, QWidget* parent = nullptr);

  void start_test();
  void show_value();
  void Timer1Timer();
  void close_buttonClick();
  trssi_test& test() { return test_; }

  QLabel* rssi_label = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* close_button = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  trssi_test test_;
  std::function<void(bool, bool)> report_;
  bool started_ = false;
};

}  // namespace vz
