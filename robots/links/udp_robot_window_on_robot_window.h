// The UDP robot servers reach the robot control window through this, on the GUI thread:
// the motors log of the robot the map window controls is shown on the window's next tick.
// The script lines and the upload result go to the window's program editor; before the
// window has one they go to the named stand-in.
#pragma once

#include <QPointer>

#include "robots/control/window/robot_odo_form.h"
#include "robots/udp/udp_robot_links.h"

namespace vz {

class robot_program_area;

class udp_robot_window_on_robot_window final : public udp_robot_window {
 public:
  explicit udp_robot_window_on_robot_window(Trobot_odo_form* window = nullptr) : window_(window) {}
  void set_window(Trobot_odo_form* window) { window_ = window; }
  void set_program(robot_program_area* program) { program_ = program; }
  bool is_controlled_robot(int32_t robot_address) override;
  void queue_motor_log(tmotors_log& log) override;
  void script_upload_done(bool ok) override;
  void set_script_lines(const std::vector<std::string>& lines) override;

 private:
  QPointer<Trobot_odo_form> window_;
  robot_program_area* program_ = nullptr;  // owned by the window's program panel
};

}  // namespace vz
