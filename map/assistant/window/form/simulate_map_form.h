// The map-build assistant's small stay-on-top window: the solver's read-outs, the track
// recording button and Save / Save and close / Close. Its instructions are not shown here
// but as notices on the map. The window's logic (map/assistant/abm_form.h) does the work;
// the window forwards its button and timers to it and shows what it reads out.
#pragma once

#include <QDialog>
#include <memory>

#include "map/assistant/abm_form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;

namespace vz {

class tfloatedit_wrap;

// The instruction tick and the beacon collection.
constexpr int kAbmTickMs = 125;
constexpr int kAbmCollectMs = 1000;

class Tsimulate_map_form : public QDialog {
 public:
  Tsimulate_map_form(tsimulate_map_logic& logic, QWidget* main_window = nullptr);
  ~Tsimulate_map_form() override;

  tsimulate_map_logic& logic() { return logic_; }
  // Opens (places, shows) the window unless the map is frozen.
  void open_assistant();
  // The start-up opening of the automatic-map-build edition: once per run.
  void open_assistant_delayed(bool app_running);
  void close_buttonClick();
  void save_buttonClick();
  void save_and_close_buttonClick();
  // The recording button's click as the operator's (with sender).
  void simulate_track_buttonClick();
  // The timers' ticks (tests drive them).
  void Timer1Timer();
  void timer_1sTimer();

  QToolButton* track_button() const { return simulate_track_button_; }
  QLabel* time_label() const { return simulate_time_label_; }
  QLabel* cluster_label() const { return label13_; }
  QLabel* steps_label() const { return label1_; }
  QLineEdit* deviation_edit() const { return deviation_coef_edit_; }
  QLineEdit* raw_deviation_edit() const { return deviation_coef_raw_edit_; }
  QLineEdit* nonlinearity_edit() const { return track_nonlinearity_edit_; }
  QTimer* timer1() const { return timer1_; }
  QTimer* timer_1s() const { return timer_1s_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void place();
  void show_readouts();
  void sync_button();

  tsimulate_map_logic& logic_;
  QWidget* main_window_;
  QLineEdit* deviation_coef_edit_ = nullptr;
  QLineEdit* deviation_coef_raw_edit_ = nullptr;
  QLineEdit* track_nonlinearity_edit_ = nullptr;
  std::unique_ptr<tfloatedit_wrap> deviation_wrap_, raw_deviation_wrap_, nonlinearity_wrap_;
  QLabel* label13_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* simulate_time_label_ = nullptr;
  QToolButton* simulate_track_button_ = nullptr;
  QPushButton* save_button_ = nullptr;
  QPushButton* save_and_close_button_ = nullptr;
  QPushButton* close_button_ = nullptr;
  QStatusBar* status_bar_ = nullptr;
  QTimer* timer1_ = nullptr;
  QTimer* timer_1s_ = nullptr;
  bool placed_once_ = false;
  QString screen_name_;
  bool opened_delayed_ = false;
};

// Runs the pacing thread's calls on the GUI thread's event loop; calls posted after the
// context object is gone are dropped.
class abm_qt_gui_thread final : public abm_gui_thread {
 public:
  explicit abm_qt_gui_thread(QObject* context) : context_(context) {}
  void post(std::function<void()> call) override;

 private:
  QObject* context_;
};

}  // namespace vz
