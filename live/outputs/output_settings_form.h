// What the settings windows of the data outputs share: every change is applied and saved
// at once and shows a lime "Settings applied" label for 3 s with the changed control lime
// meanwhile; Apply only confirms, "Apply and close" closes the window 1 s later, Close
// hides it. Handlers ignore changes while the window fills its controls.
#pragma once

#include <QDialog>
#include <chrono>
#include <string>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vz {

struct global_params;

class output_settings_form : public QDialog {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr auto kAppliedShown = std::chrono::seconds(3);
  static constexpr auto kCloseDelay = std::chrono::seconds(1);

  // settings_path: where every change is saved.
  output_settings_form(global_params& settings, std::string settings_path, int timer_ms, QWidget* parent);

  // Opens the window (shown, timer running).
  void open_window();
  // Windows whose timer works while hidden start it at start-up.
  void start_timer();
  // One tick of the window's timer; public so that tests step it.
  void tick();

  QLabel* label_changed() const { return label_changed_; }
  QPushButton* apply_button() const { return apply_button_; }
  QPushButton* apply_and_close_button() const { return apply_and_close_button_; }
  QPushButton* close_button() const { return close_button_; }
  // Whether the control shows the lime of a recent change.
  static bool marked(const QWidget* control);

 protected:
  // The bottom panel (label and buttons), added to the window's layout by the derived one.
  QWidget* bottom_panel() const { return panel_bottom_; }
  void mark(QWidget* control);
  void save();
  // Ticks of the derived window: visible says whether the window is shown.
  virtual void on_tick(bool visible) {}

  global_params& settings_;
  bool updating_ = false;
  std::vector<QWidget*> markable_;

 private:
  void show_applied();

  const std::string settings_path_;
  QWidget* panel_bottom_ = nullptr;
  QLabel* label_changed_ = nullptr;
  QPushButton* apply_button_ = nullptr;
  QPushButton* apply_and_close_button_ = nullptr;
  QPushButton* close_button_ = nullptr;
  QTimer* timer_ = nullptr;
  clock::time_point hide_at_{};
  clock::time_point close_at_{};
};

// The six data boxes of an output's mask, in bit order.
struct data_mask_boxes {
  QCheckBox* boxes[6] = {};
  void create(QWidget* parent);
  void fill(uint32_t mask);
};

}  // namespace vz
