#include "robots/udp/udp_robot_links.h"

namespace vz {

namespace {
udp_robot_link_set defaults_set() {
  return {&shared_stand_in<udp_robot_gui_thread_stand_in>(), &shared_stand_in<udp_robot_window_stand_in>(),
          &shared_stand_in<udp_robot_motors_logs_stand_in>(), &shared_stand_in<robot_wifi_rows_stand_in>()};
}
}  // namespace

udp_robot_link_set& udp_robot_links() {
  static udp_robot_link_set links = defaults_set();
  return links;
}

void reset_udp_robot_links() { udp_robot_links() = defaults_set(); }

}  // namespace vz
