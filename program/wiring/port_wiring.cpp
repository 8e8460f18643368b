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
  window_links().ports = &menu;
  start_links().ports = &startup;
}

}  // namespace vz
