#include "robots/robot_links.h"

namespace vz {

namespace {
robot_link_set defaults_set() {
  return {&shared_stand_in<robot_device_list_stand_in>(), &shared_stand_in<payload_outputs_stand_in>(),
          &shared_stand_in<imu_lock_slot_stand_in>()};
}
}  // namespace

robot_link_set& robot_links() {
  static robot_link_set links = defaults_set();
  return links;
}

void reset_robot_links() { robot_links() = defaults_set(); }

}  // namespace vz
