// The absolute calibration window: ten rows of points A to J (the real X and Y the
// operator enters, the measured position, a lock), the mobile beacon of each point chosen
// from a popup or by where it reports from, and the buttons that calibrate, clear and save.
// It shows the program-wide calibration and forwards the operator's actions to it. One
// window, made at start-up and shown on demand. GUI thread only.
#pragma once

#include <QDialog>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "base/state/stand_ins.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace vz {

class tabs_calibration;
class tfloatedit_wrap;

// What the window asks of the rest of the program.
class abs_calibrat_form_links {
 public:
  virtual ~abs_calibrat_form_links() = default;
  // The save dialog in the folder with the proposed name; none when cancelled.
  virtual std::optional<std::string> choose_save_file(const std::string& folder, const std::string& proposed) = 0;
  // The folder of the calibration files.
  virtual std::string calibration_folder() = 0;
};

class abs_calibrat_form_links_stand_in : public abs_calibrat_form_links, public stand_in {
 public:
  abs_calibrat_form_links_stand_in() : stand_in("absolute calibration window -> save dialog") {}
  std::optional<std::string> choose_save_file(const std::string&, const std::string&) override { return std::nullopt; }
  std::string calibration_folder() override { return {}; }
};

class Tabs_calibrat_form : public QDialog {
 public:
  explicit Tabs_calibrat_form(tabs_calibration& calibration, QWidget* parent = nullptr);
  ~Tabs_calibrat_form() override;
  void set_links(abs_calibrat_form_links* links);

  // Shown from the menu; placed at the main window's corner + (8, 119) the first time and
  // whenever the main window is on another screen than at the last opening.
  void open_window(const QPoint& main_corner, const QString& main_screen);

  void calibrate();
  void clear();
  // False when the dialog was cancelled or the file not written.
  bool save();
  // The window's message box for some seconds.
  void show_message(const std::string& text, double seconds);
  // One beat of the 1 s timer: the message expires, captions and labels follow the points.
  void timer_tick();
  // The popup of mobile beacons of the point's caption (built, not shown, in tests).
  QMenu* rovik_popup(int point);

  struct point_row {
    QLabel* caption = nullptr;
    QLabel* measured_x = nullptr;
    QLabel* measured_y = nullptr;
    QLineEdit* x_edit = nullptr;
    QLineEdit* y_edit = nullptr;
    std::unique_ptr<tfloatedit_wrap> x_wrap, y_wrap;
    QPushButton* lock = nullptr;
  };
  const point_row& row(int point) const { return rows_[size_t(point)]; }
  QPushButton* calibrate_button() const { return calibrate_button_; }
  QString message_text() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void edit_changed(int point);
  void lock_click(int point);

  tabs_calibration& calibration_;
  abs_calibrat_form_links* links_;
  std::array<point_row, 10> rows_;
  QPlainTextEdit* info_ = nullptr;
  QLabel* message_ = nullptr;
  QCheckBox* auto_shift_check_ = nullptr;
  QPushButton* calibrate_button_ = nullptr;
  QMenu* popup_ = nullptr;
  QTimer* timer_ = nullptr;
  bool opened_ = false;
  QString last_screen_;
  std::string save_folder_;
};

}  // namespace vz
