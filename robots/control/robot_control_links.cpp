#include "robots/control/robot_control_links.h"

namespace vz {

namespace {

robot_control_link_set stand_in_links() {
  return {&shared_stand_in<robot_control_devices_stand_in>(), &shared_stand_in<robot_control_map_stand_in>(),
          &shared_stand_in<robot_control_udp_stand_in>(), &shared_stand_in<robot_run_buttons_stand_in>(),
          &shared_stand_in<robot_commands_view_stand_in>()};
}

}  // namespace

robot_control_link_set& robot_control_links() {
  static robot_control_link_set links = stand_in_links();
  return links;
}

void reset_robot_control_links() { robot_control_links() = stand_in_links(); }

}  // namespace vz
