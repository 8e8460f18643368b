// The ultrasound amplifier self-calibration window: a dialog on top of the others, made
// once at start-up, that shows the 31 sensor combinations with their limits, the progress
// of a running calibration and the Start, Save, Erase buttons; a click on a combination
// opens a small editor for its limit. Its logic is selfcal_window's; this class is its
// widgets. GUI thread only.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "diagnostics/selfcal/selfcal_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace vz {

class tintedit_wrap;

class Tus_selfcal_form : public QDialog, public selfcal_view {
 public:
  explicit Tus_selfcal_form(QWidget* parent = nullptr);
  ~Tus_selfcal_form() override;

  // mode 1: bench mode.
  void open_window(int32_t mode) { model.open_window(mode); }

  selfcal_window model{*this};

  QPushButton* start_button;
  QPushButton* save_button;
  QPushButton* erase_button;
  QPushButton* save_and_close_button;
  QPushButton* close_button;
  QLabel* threshold_label;
  QLineEdit* threshold_edit;
  std::array<QCheckBox*, 5> rx_checks{};  // rx1_check … rx5_check
  QProgressBar* selfcal_progress;
  QLabel* progress_label;
  QWidget* Panel3;
  std::array<QLabel*, kSelfcalCount> res_labels{};  // res_1_label … res_12345_label
  QLineEdit* amplifier_edit;
  QTimer* Timer1;
  QTimer* timer_05s;

  std::unique_ptr<tintedit_wrap> threshold_wrap;
  std::unique_ptr<tintedit_wrap> amplifier_wrap;

  // selfcal_view
  int32_t threshold() override;
  uint8_t sensor_mask() override;
  bool shown() override { return isVisible(); }
  void show_caption(const std::string& caption, bool start_enabled) override;
  void show_labels(const combination_captions& labels) override;
  void show_progress(const std::string& text, bool done) override;
  void show_progress_bar(int32_t value) override;
  void open_limit_editor(int32_t index, int32_t limit) override;
  int32_t limit_editor_value() override;
  void hide_limit_editor() override;
  void show_window() override;
  void close_window() override { close(); }
  void set_progress_timer(bool on) override;

  // Escape closes through the close handler as every other way out does.
  void reject() override { close(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The editor's typed text is taken without running the commit a second time.
  bool reading_editor_ = false;
};

}  // namespace vz
