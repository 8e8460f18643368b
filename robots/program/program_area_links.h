// The robot window's program area as a robot's movement program, the device list's polling
// tick (which paces the waypoint upload) and the robot commands' start request reach it:
// the area once the window exists, the neutral answers before. Plugged at start-up, so that
// these links are real when the areas note which of theirs still stand in; the area is
// looked up at every call.
#pragma once

#include "robots/program/robot_program_area.h"

namespace vz {

class program_area_links final : public movement_window_link, public path_upload_pacer, public robot_start_request {
 public:
  // The window's program area; nullptr while there is no window.
  explicit program_area_links(robot_program_area* (*area)()) : area_(area) {}

  std::vector<std::string> memo_lines() override;
  void set_memo_lines(const std::vector<std::string>& lines) override;
  bool run_forever_checked() override;
  void set_run_forever_checked(bool checked) override;
  void set_updating(bool updating) override;
  std::vector<tmove_program_item> waypoint_items() override;
  bool is_item_acknowledged() override;
  void send_next_path_item() override;
  void raise_start_request() override;

 private:
  robot_program_area* (*area_)();
};

}  // namespace vz
