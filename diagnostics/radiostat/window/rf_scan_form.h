// The device search window: looks for one device that does not answer on the network's
// working radio settings by moving the modem on the main port through radio profiles or
// frequency offsets, one dwell time each, until the device shows up in the device list.
// Created at start-up, stays on top, centred on the screen.
#pragma once

#include <QWidget>

#include <cstdint>

#include "diagnostics/radiostat/rf_search.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vz {

class Trf_scan_form : public QWidget {
  Q_OBJECT
 public:
  explicit Trf_scan_form(rf_search_network& network, QWidget* parent = nullptr);

  // Starts a search for the address from step 0, whatever ran before.
  void start_search(int32_t searched_address);
  // For the command file's own scan: the list, and one entry sent to the modem.
  int load_search_list();
  void apply_scan_profile(int index, int32_t searched_address);

  // The end of a dwell time (the sample timer's tick).
  void timer_sampleTimer();
  // The elapsed-time line (every 500 ms).
  void update_elapsed_time();

  const rf_search& search() const { return search_; }

  QProgressBar* ProgressBar1 = nullptr;
  QLabel* scan_freq_label = nullptr;
  QLabel* profile_name_label = nullptr;
  QCheckBox* infinite_search_check = nullptr;
  QLabel* elapsed_time_label = nullptr;
  // The lines of the profile list that were refused, each with its reason.
  QLabel* list_problems_label = nullptr;
  QPushButton* cancel_button = nullptr;
  QTimer* timer_sample = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void show_view();

  rf_search search_;
  bool placed_ = false;
};

}  // namespace vz
