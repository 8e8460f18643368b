/*
 * Forwards the controlled robot and messages to the device code's map view link, and power
 * readings to the device list. The map view link has to be set before the first three methods are
 * called, while the list may still be absent.
 */
#include "robots/links/kubrel_map_link_on_device_links.h"

#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "devices/records/robots_list.h"

namespace vz {

int32_t kubrel_map_link_on_device_links::controlled_robot() {
  return device_links().map_view->current_robot_number();
}

void kubrel_map_link_on_device_links::set_controlled_robot(int32_t robot_address) {
  device_links().map_view->set_current_robot_number(robot_address);
}

void kubrel_map_link_on_device_links::post_message(const std::string& text, int seconds, uint32_t colour) {
  device_links().map_view->info_message(text, seconds, colour);
}

void kubrel_map_link_on_device_links::set_robot_power_state(int32_t address, double voltage, double current,
                                                            double capacity, uint8_t bits) {
  // With no device list the reading is dropped, not kept for later.
  if (trobots_list* list = robots_list()) list->set_robot_power_state(address, voltage, current, capacity, bits);
}

}  // namespace vz
