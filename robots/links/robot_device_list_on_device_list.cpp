/*
 * Passes lookups on to the device list, giving null or false while there is none; a full read
 * needs no list, as it runs on the robot record itself.
 */
#include "robots/links/robot_device_list_on_device_list.h"

#include "devices/checks/check_helpers.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

trobot_vodudoduz_parameters* robot_device_list_on_device_list::find_device_by_address(uint8_t address) {
  trobots_list* list = list_();
  return list ? list->find_device_by_address(address) : nullptr;
}

bool robot_device_list_on_device_list::is_selected(const trobot_vodudoduz_parameters& device) {
  trobots_list* list = list_();
  return list && list->is_selected(&device);
}

trobot_vodudoduz_parameters* robot_device_list_on_device_list::robot_of_device(
    trobot_vodudoduz_parameters& device) {
  trobots_list* list = list_();
  // The address row's value is the key here, so the answer can be a record other than the device
  // passed in.
  return list ? list->robot_by_address(checks::address_row(device)) : nullptr;
}

void robot_device_list_on_device_list::read_all(trobot_vodudoduz_parameters& robot) {
  robot.read_all_blocks(true);
}

}  // namespace vz
