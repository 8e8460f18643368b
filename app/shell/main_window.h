// The application's main window: the frame that holds the main menu, the status bar and
// the eight action-timer clocks, and the docking site where the other windows of the
// program take their place. It is created once by the program body and lives until
// exit; its close request and close run the program's shutdown.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QTimer;

namespace vz {

class action_timer_clocks;
class tmain_menu;
class tstatus_bar;

// The docking site: the client area that docked windows fill. While none is docked it
// shows the product and the connection state.
class tdock_site : public QWidget {
  Q_OBJECT
 public:
  explicit tdock_site(QWidget* parent = nullptr);
  void dock(QWidget* window);
  // What the empty site shows: the product, its version line and the connection text.
  void set_idle_texts(const QString& product, const QString& version, const QString& connection);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString product_;
  QString version_;
  QString connection_;
};

class Tmainform : public QMainWindow {
  Q_OBJECT
 public:
  explicit Tmainform(QWidget* parent = nullptr);
  ~Tmainform() override;

  tstatus_bar* statusbar_main() const { return statusbar_; }
  tmain_menu* mainmenu() const { return menu_; }
  action_timer_clocks* clocks() const { return clocks_; }
  tdock_site* dock_site() const { return dock_; }
  QMenu* popupmenu_status() const { return popup_; }

  // Status panels; a write beyond the panels does nothing.
  void set_status_panel(int index, const QString& text);
  void fit_status_panels();
  void refresh_connection_status();
  void set_connection_status(const std::string& text);
  void refresh_caption();
  void set_system_rate(double rate_hz);
  void set_rovik_rate(double rate_hz);
  void show_fix_rates();
  void show_cursor_position(double x, double y, double z);
  void set_status_text8(const QString& text);
  void refresh_flash_band();
  // The status bar's band and the caption's mark from the flash indicator as it stands.
  void show_flash_marks();
  // 0 Russian, 1 English; with apply every window follows at once.
  void main_window_set_language(int language, bool apply);

  // The port-choice popup of status panel 0, filled anew; a chosen item's tag is in its
  // data.
  QMenu* build_port_popup();
  void port_popup_chosen(int32_t tag);

  bool start_maximised() const { return start_maximised_; }
  bool menu_rebuilt() const { return menu_rebuilt_; }
  bool resized() const { return resized_; }
  void clear_resized() { resized_ = false; }
  double last_system_rate() const { return last_system_rate_; }
  // The 200 ms timer's work: the flash band, and the menu bar once the View menu exists.
  void on_view_menu_timer();
  // Set by the program body: closing the window ends the message loop.
  void set_quit_on_close(bool on) { quit_on_close_ = on; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place_from_settings();
  void checks_from_settings();
  void install_hooks();

  tstatus_bar* statusbar_ = nullptr;
  tmain_menu* menu_ = nullptr;
  action_timer_clocks* clocks_ = nullptr;
  tdock_site* dock_ = nullptr;
  QMenu* popup_ = nullptr;
  QTimer* view_menu_timer_ = nullptr;
  bool resized_ = false;
  bool start_maximised_ = false;
  bool menu_rebuilt_ = false;
  bool quit_on_close_ = false;
  double last_system_rate_ = 0;
  std::vector<int32_t> status_width_max_;
  std::string last_connection_text_;
  std::string connection_status_source_;
  std::string last_banner_text_;
};

// The one main window; null before it is created.
Tmainform* main_form();

// The "IMU via modem" hints of subscriber 20: the raw-data hint and the orientation hint,
// each absent when nothing needs saying.
struct imu_hints {
  std::optional<std::string> raw;
  std::optional<std::string> orientation;
};
struct imu_hint_facts;
imu_hints imu_hint_texts(const imu_hint_facts& facts);

// Registers the main window's subscribers 16 .. 45 (the module's initialisation).
void main_window_subscribers_init();
// Bodies of the main window's subscribers.
void main_subscriber_request_monitor();
void main_subscriber_delayed_map_save();
void main_subscriber_caption();
void main_subscriber_imu_3d_verify();
void main_subscriber_imu_hints();
void main_subscriber_deactivation();
void main_subscriber_udp_status();
void main_subscriber_position_save();
void main_subscriber_test_finish();
void main_subscriber_usb_ports();
void main_subscriber_status_clock();

}  // namespace vz
