// The UDP robot servers reach the robot control window through this, on the GUI thread:
// the motors log of the robot the map window controls is shown on the window's next tick.
// The script lines and the upload result belong to the program editor; until it takes
// them they go to the named stand-in.
#pragma once

#include <QPointer>

#include "robots/control/window/robot_odo_form.h"
#include "robots/udp/udp_robot_links.h"

namespace vz {

class robot_window_for_udp final : public udp_robot_window {
 public:
  explicit robot_window_for_udp(Trobot_odo_form* window = nullptr) : window_(window) {}
  void set_window(Trobot_odo_form* window) { window_ = window; }
  bool is_controlled_robot(int32_t robot_address) override;
  void queue_motor_log(tmotors_log& log) override;
  void script_upload_done(bool ok) override;
  void set_script_lines(const std::vector<std::string>& lines) override;

 private:
  QPointer<Trobot_odo_form> window_;
};

}  // namespace vz
