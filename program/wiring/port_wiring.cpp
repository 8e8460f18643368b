/*
 * Plugs the port connection into the program: the status hook and the notices go in before
 * port_connection_init, so they are in place while it runs, and one static menu serves both the
 * main window and the map window.
 */
#include "program/wiring/wiring.h"

#include "app/shell/main_window_hooks.h"
#include "app/shell/main_window_links.h"
#include "app/shell/port_connection.h"
#include "app/shell/port_links_for_shell.h"
#include "app/shell/startup.h"

namespace vz {

modem_port_menu& connection_port_menu() {
  static port_menu_of_connection menu;
  return menu;
}

void wire_port_connection() {
  static port_notices_to_status notices;
  static port_startup_of_shell startup;
  connection_status_hook() = &call_set_connection_status;
  port_connection_link().notices = &notices;
  port_connection_init(startup_port_argument());
  static port_loss_messages loss;
  loss.listen();
  window_links().ports = &connection_port_menu();
  start_links().ports = &startup;
}

}  // namespace vz
