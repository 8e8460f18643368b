// The robot window's program area: its dialogs, the robots' UDP servers for scripts, and
// the links the panel's logic answers once the window made it.
#include "devices/links/device_links.h"
#include "program/wiring/compiler_messages_for_map.h"
#include "program/wiring/wiring.h"
#include "robots/language/korlang_program.h"
#include "robots/commands/robot_commands_links.h"
#include "robots/motion/motion_links.h"
#include "robots/program/robot_program_links.h"
#include "robots/program/window/robot_program_panel.h"
#include "robots/links/robot_script_servers_on_udp_servers.h"

namespace vz {

void wire_robot_program() {
  static qt_program_dialogs dialogs;
  static robot_script_servers_on_udp_servers servers(&robot_udp_servers);
  robot_program_links& l = program_links();
  l.dialogs = &dialogs;
  l.servers = &servers;
  static compiler_messages_on_map compiler_messages(map_window_checks());
  korlang_program().set_messages(&compiler_messages);
  register_link_slot(korlang_program().lexan().messages_link());
}

}  // namespace vz
