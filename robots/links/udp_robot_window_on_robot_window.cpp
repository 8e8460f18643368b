/*
 * Passes the UDP servers' results to the robot window, or to its program editor for scripts. A
 * motor log is dropped without a window, while script results go to a shared fallback object.
 */
#include "robots/links/udp_robot_window_on_robot_window.h"

#include "robots/program/robot_program_area.h"

#include "robots/control/robot_control_links.h"

namespace vz {

bool udp_robot_window_on_robot_window::is_controlled_robot(int32_t robot_address) {
  return robot_control_links().map->controlled_robot() == robot_address;
}

void udp_robot_window_on_robot_window::queue_motor_log(tmotors_log& log) {
  if (window_) window_->queue_motor_log(log);
}

void udp_robot_window_on_robot_window::script_upload_done(bool ok) {
  // Both are tested because the program belongs to the window's panel: once the window is
  // destroyed window_ is null, but program_ still holds its old address and must not be used.
  if (window_ && program_)
    program_->script_upload_done(ok);
  else
    shared_stand_in<udp_robot_window_stand_in>().script_upload_done(ok);
}

void udp_robot_window_on_robot_window::set_script_lines(const std::vector<std::string>& lines) {
  if (window_ && program_)
    program_->set_script_lines(lines);
  else
    shared_stand_in<udp_robot_window_stand_in>().set_script_lines(lines);
}

}  // namespace vz
