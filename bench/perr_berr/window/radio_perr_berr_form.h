// The BER/PER radio test window: the packet size and save interval the operator sets, the
// counters of the unit on the main port as its state answers bring them, the rates, and
// the state of the daily CSV file. Created once at start-up; the state answers reach it
// while it shows.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "bench/perr_berr/perr_berr.h"
#include "devices/links/device_events.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vz {

class tintedit_wrap;

class Tradio_perr_berr_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tradio_perr_berr_form(perr_berr_devices& devices, QWidget* parent = nullptr);
  ~Tradio_perr_berr_form() override;

  void show_window();
  // A state answer's 36-byte counters block.
  void add_counters(const uint8_t* block);
  void Timer1Timer();
  void clear_buttonClick();
  void close_buttonClick();
  tperr_berr_test& test() { return test_; }
  tintedit_wrap& packet_size_wrap() { return *packet_size_wrap_; }

  QLineEdit* packet_size_edit = nullptr;
  QLineEdit* save_interval_edit = nullptr;
  QLineEdit* total_bits_edit = nullptr;
  QLineEdit* error_bits_edit = nullptr;
  QLineEdit* berr_edit = nullptr;
  QLineEdit* total_packers_edit = nullptr;
  QLineEdit* error_packets_edit = nullptr;
  QLineEdit* skipped_packets_edit = nullptr;
  QLineEdit* perr_edit = nullptr;
  // The CSV file's last save: where it went, or why it failed (in red).
  QLabel* csv_label = nullptr;
  QPushButton* clear_button = nullptr;
  QPushButton* close_button = nullptr;
  QTimer* Timer1 = nullptr;

 private:
  void show_figures();

  tperr_berr_test test_;
  std::unique_ptr<tintedit_wrap> packet_size_wrap_;
  std::unique_ptr<tintedit_wrap> save_interval_wrap_;
};

// Device 0's state answers to the window while it shows; another device's answer is no
// part of the main-port unit's counters.
class perr_berr_bench_link final {
 public:
  explicit perr_berr_bench_link(std::function<Tradio_perr_berr_form*()> window)
      : window_(std::move(window)) {}
  // Registers the window for the state-data answers.
  void listen(device_event_lists& events);
  void state_data_block(trobot_vodudoduz_parameters& device, const uint8_t* block);

 private:
  std::function<Tradio_perr_berr_form*()> window_;
};

}  // namespace vz
