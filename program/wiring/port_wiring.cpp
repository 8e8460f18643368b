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

std::vector<port_entry> modem_ports(int32_t& current_number) {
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

}  // namespace

void show_status_notice(const std::string& text) {
  g_notice = text;
  show_waiting_notice();
}

void wire_port_connection() {
  connection_status_hook() = &call_set_connection_status;
  port_connection_link().notice = [](const std::string& text) {
    events_logger().log_event("PORT", text);
    show_status_notice(text);
  };
  port_connection_init(startup_port_argument());

  auto& links = window_links();
  links.modem_port_list = &modem_ports;
  links.modem_via_udp = &modem_via_udp;
  links.modem_on_fixed_port = &port_name_chosen;
  links.port_menu_choose = &port_menu_choose;

  start_links().modem_link_start = [](QWidget*) {
    show_waiting_notice();
    modem_link_start();
  };
}

}  // namespace vz
