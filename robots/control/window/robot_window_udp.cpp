/*
 * The window sits in a QPointer, which turns null once the window is destroyed, so a motor log
 * arriving later is dropped; the robot compared is the map's, not the window's.
 */
#include "robots/control/window/robot_window_udp.h"

#include "robots/control/robot_control_links.h"

namespace vz {

bool robot_window_for_udp::is_controlled_robot(int32_t robot_address) {
  return robot_control_links().map->controlled_robot() == robot_address;
}

void robot_window_for_udp::queue_motor_log(tmotors_log& log) {
  if (window_) window_->queue_motor_log(log);
}

void robot_window_for_udp::script_upload_done(bool ok) {
  shared_stand_in<udp_robot_window_stand_in>().script_upload_done(ok);
}

void robot_window_for_udp::set_script_lines(const std::vector<std::string>& lines) {
  shared_stand_in<udp_robot_window_stand_in>().set_script_lines(lines);
}

}  // namespace vz
