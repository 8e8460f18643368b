// The automatic gain window: the target level, the beacons to write with their stored
// gains, the beacon x mobile-beacon table of the search (the pair under test blinking, found
// gains green, out of range yellow, beacons that gave no answer red), and the buttons
// that start the search and save or erase the gains. Created once at start-up, opened
// from the main menu; the measurement and amplifier answers reach it through the block
// answers' link.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "bench/autogain/auto_gain.h"
#include "devices/blocks/debug_block.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

namespace vz {

class tintedit_wrap;

class Tauto_gain_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tauto_gain_form(auto_gain_devices& devices, QWidget* parent = nullptr);
  ~Tauto_gain_form() override;

  void open_window();
  void start_buttonClick();
  void save_buttonClick();
  void save_and_close_buttonClick();
  void erase_buttonClick();
  void check_all_beacons_buttonClick();
  void uncheck_all_beacons_buttonClick();
  void Timer1Timer();
  void Timer2Timer();
  void timer_500msTimer();
  void close_buttonClick();
  void measurement_answer(const uint8_t* signal, size_t length, const ultrasound_rcv_data& data, bool ok);
  void save_answer(bool ok);
  tauto_gain& search() { return model_; }
  tintedit_wrap& threshold_wrap() { return *threshold_wrap_; }

  QLineEdit* threshold_edit = nullptr;
  QLabel* target_label = nullptr;
  QLabel* progress_label = nullptr;
  QProgressBar* progress_view = nullptr;
  QLabel* state_label = nullptr;
  QListWidget* beacons_checklist = nullptr;
  QPushButton* check_all_beacons_button = nullptr;
  QPushButton* uncheck_all_beacons_button = nullptr;
  QTableWidget* beacons_grid = nullptr;
  QCheckBox* save_as_manual_gain = nullptr;
  QLabel* label_status = nullptr;
  QPushButton* start_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* erase_button = nullptr;
  QPushButton* close_button = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  QTimer* timer_500ms = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_lists();
  void fill_checklist();
  void take_checks();
  void refresh_grid();
  void update_controls();
  void stop_run();
  void save(bool erase);
  void run_ended();

  tauto_gain model_;
  auto_gain_devices& devices_;
  std::unique_ptr<tintedit_wrap> threshold_wrap_;
  bool close_after_save_ = false;
  bool blink_ = false;
};

// The block answers the window takes: the auto-gain dumps and the amplifier command's
// result.
class auto_gain_block_windows final : public block_windows {
 public:
  explicit auto_gain_block_windows(std::function<Tauto_gain_form*()> window) : window_(std::move(window)) {}
  void autogain_result(const trobot_vodudoduz_parameters& d, uint16_t word, bool ok) override;
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override;

 private:
  std::function<Tauto_gain_form*()> window_;
};

}  // namespace vz
