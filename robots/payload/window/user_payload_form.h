// The payload monitor: a stay-on-top window showing the user payload records of the shown
// address as hexadecimal lines, with Pause (no record is taken in while it is down),
// Clear and Close. It views the monitor's model and follows it while shown.
#pragma once

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QScreen;
class QTimer;

namespace vz {

class user_payload_monitor;

class Tuser_payload_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tuser_payload_form(user_payload_monitor& monitor, QWidget* parent = nullptr);

  // From the main menu: placed beside the main window the first time and after the main
  // window moved to another screen, then shown and refreshed.
  void open_window(QWidget* main_window);

  QPlainTextEdit* data_memo = nullptr;
  QPushButton* close_button = nullptr;
  QPushButton* pause_button = nullptr;
  QPushButton* clear_button = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void follow_monitor();

  user_payload_monitor& monitor_;
  QTimer* follow_timer_ = nullptr;
  quint64 shown_version_ = ~quint64(0);
  bool placed_ = false;
  QPointer<QScreen> placed_screen_;
};

}  // namespace vz
