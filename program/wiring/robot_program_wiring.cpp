// The robot window's program area: its dialogs, the robots' UDP servers for scripts, and
// the links the panel's logic answers once the window made it.
#include "base/util/date_time.h"
#include "devices/links/device_links.h"
#include "program/wiring/compiler_messages_for_map.h"
#include "program/wiring/wiring.h"
#include "robots/language/korlang_program.h"
#include "robots/commands/robot_commands_links.h"
#include "robots/motion/motion_links.h"
#include "robots/program/robot_program_links.h"
#include "robots/program/window/robot_program_panel.h"
#include "robots/udp/udp_robot_servers.h"

namespace vz {

namespace {

constexpr double kSecondsPerDay = 86400.0;

class udp_servers_for_scripts final : public robot_script_servers {
 public:
  double heard_age_s(int32_t robot_address) override {
    tudp_robot_server_thread* s = server(robot_address);
    if (!s || s->last_heard() == 0) return 1e9;
    return (now_local_days() - s->last_heard()) * kSecondsPerDay;
  }
  void start_upload(int32_t robot_address, std::span<const uint8_t> records,
                    const std::vector<std::string>& lines) override {
    if (tudp_robot_server_thread* s = server(robot_address)) s->start_upload(records, lines);
  }
  void start_download(int32_t robot_address) override {
    if (tudp_robot_server_thread* s = server(robot_address)) s->start_download();
  }
  bool download_asked(int32_t robot_address) override {
    tudp_robot_server_thread* s = server(robot_address);
    return !s || s->download_asked();
  }

 private:
  static tudp_robot_server_thread* server(int32_t robot_address) {
    udp_robot_servers* servers = robot_udp_servers();
    return servers ? servers->server(robot_address) : nullptr;
  }
};

}  // namespace

void wire_robot_program() {
  static qt_program_dialogs dialogs;
  static udp_servers_for_scripts servers;
  robot_program_links& l = program_links();
  l.dialogs = &dialogs;
  l.servers = &servers;
  static compiler_messages_on_map compiler_messages(map_window_checks());
  korlang_program().set_messages(&compiler_messages);
  register_link_slot(korlang_program().lexan().messages_link());
}

}  // namespace vz
