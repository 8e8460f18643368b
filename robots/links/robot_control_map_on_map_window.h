// The map window as the robot control window reaches it: the left messages list, the robot
// the map controls and the map view's current robot. The window is looked up at every call:
// without it there is no list and no controlled robot.
#pragma once

#include <cstdint>

#include "base/messages/messages_list.h"
#include "map/window/map_window_answers.h"
#include "robots/control/robot_control_links.h"

namespace vz {

class robot_control_map_on_map_window final : public robot_control_map {
 public:
  explicit robot_control_map_on_map_window(map_form_getter form) : form_(form) {}
  tmessages_list* left_messages() override;
  int32_t controlled_robot() override;
  int32_t current_robot() override;

 private:
  map_form_getter form_;
};

}  // namespace vz
