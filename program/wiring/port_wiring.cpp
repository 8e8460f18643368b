#include "program/wiring/wiring.h"

#include <QString>

#include <vector>

#include "base/logs/events_log.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_hooks.h"
#include "app/shell/main_window_links.h"
#include "app/shell/port_connection.h"
#include "app/shell/port_menu_hooks.h"
#include "app/shell/startup.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"

namespace vz {

namespace {

std::string g_notice;

void show_waiting_notice() {
  if (g_notice.empty()) return;
  if (Tmainform* main = main_form()) main->set_status_text8(QString::fromStdString(g_notice));
}

// The status bar's port popup: the library's port list, the UDP mode and the choice.
class port_menu_link : public modem_port_menu {
 public:
  std::vector<port_entry> ports(int32_t& current_number) override {
    port_list_buffer list{};
    current_number = -1;
    if (!port_list_get(list, current_number)) return {};
    std::vector<port_entry> ports;
    for (const port_list_entry& e : list.entries) {
      port_entry p;
      if (e.state != 255) {
        p.number = e.index;
        p.name.assign(e.name, strnlen(e.name, sizeof(e.name)));
        p.main = e.state == 1;
      }
      ports.push_back(std::move(p));
    }
    return ports;
  }
  bool via_udp() override { return modem_via_udp(); }
  bool on_fixed_port() override { return port_name_chosen(); }
  void choose(int32_t tag) override { port_menu_choose(tag); }
};

// A refusal goes to the events log and to the status bar's last panel.
class port_notice_link : public port_notices {
 public:
  void notice(const std::string& text) override {
    events_logger().log_event("PORT", text);
    show_status_notice(text);
  }
};

// The loss of the modem's port, and its return, told in the map window's messages lists,
// where the operator looks: the status bar's text alone is easily missed. A port that was
// never open at this run is not called lost.
class port_loss_messages {
 public:
  void opened() {
    name_ = modem_via_udp() ? "UDP " + modem_port_name() : modem_port_name();
    if (lost_text_.empty()) return;
    map_view_link& map = *device_links().map_view;
    map.clear_panel_message(lost_text_);
    lost_text_.clear();
    const std::string back = "Modem port back: " + name_ + " - the devices are being read again";
    events_logger().log_event("PORT", back);
    map.left_panel_message(back, kBackSeconds, kBackColour);
  }
  void lost() {
    if (name_.empty() || !lost_text_.empty()) return;
    lost_text_ = "Modem port lost: " + name_ + " - no device can be reached until it is back";
    events_logger().log_event("PORT", lost_text_);
    device_links().map_view->left_panel_message(lost_text_, 0, kLostColour);
  }

 private:
  static constexpr int kBackSeconds = 15;
  static constexpr uint32_t kLostColour = 0x0000FF;  // red (0x00BBGGRR)
  static constexpr uint32_t kBackColour = 0x008000;  // green
  std::string name_;
  std::string lost_text_;
};

// The connection manager opens the port once dialogs are enabled.
class port_startup : public startup_port_steps {
 public:
  void modem_link_start(QWidget*) override {
    show_waiting_notice();
    vz::modem_link_start();
  }
};

}  // namespace

void show_status_notice(const std::string& text) {
  g_notice = text;
  show_waiting_notice();
}

modem_port_menu& connection_port_menu() {
  static port_menu_link menu;
  return menu;
}

void wire_port_connection() {
  static port_notice_link notices;
  modem_port_menu& menu = connection_port_menu();
  static port_startup startup;
  connection_status_hook() = &call_set_connection_status;
  port_connection_link().notices = &notices;
  port_connection_init(startup_port_argument());
  static port_loss_messages loss;
  add_port_opened_listener([] { loss.opened(); });
  add_connection_status_listener([] { loss.lost(); });
  window_links().ports = &menu;
  start_links().ports = &startup;
}

}  // namespace vz
