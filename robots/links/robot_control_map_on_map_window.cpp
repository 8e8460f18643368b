/*
 * The left messages and the controlled robot come from the map form, with null and -1 when there
 * is none, whereas the current robot is read from the map view in the shared device links.
 */
#include "robots/links/robot_control_map_on_map_window.h"

#include "devices/links/device_links.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"

namespace vz {

tmessages_list* robot_control_map_on_map_window::left_messages() {
  Tvodudoduz_graph_form* form = form_();
  return form ? &form->messages_left() : nullptr;
}

int32_t robot_control_map_on_map_window::controlled_robot() {
  Tvodudoduz_graph_form* form = form_();
  return form ? form->controlled_robot() : -1;
}

int32_t robot_control_map_on_map_window::current_robot() {
  return device_links().map_view->current_robot_number();
}

}  // namespace vz
