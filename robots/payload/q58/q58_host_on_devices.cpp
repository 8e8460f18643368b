/*
 * Passes a robot handler's calls on to the device list and the map view. While there is no list
 * yet, a power state is dropped and the firmware text stays empty.
 */
#include "robots/payload/q58/q58_host_on_devices.h"

#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

void q58_host_on_devices::set_robot_power_state(int32_t address, double voltage, double current, double capacity,
                                                uint8_t status_bits) {
  if (trobots_list* list = list_()) list->set_robot_power_state(address, voltage, current, capacity, status_bits);
}

int32_t q58_host_on_devices::controlled_robot() { return device_links().map_view->current_robot_number(); }

std::string q58_host_on_devices::robot_firmware_text(int32_t address) {
  trobots_list* list = list_();
  if (!list) return {};
  for (int32_t a = 1; a <= trobots_list::kRobotCount; ++a) {
    const trobot_vodudoduz_parameters_robot* r = list->robot_record(a);
    // A record counts only if its own radio address matches the number it was fetched by. Major
    // version 0 stands for a version not yet read, so the search goes on past it.
    if (r && r->radio_address == a && r->active && r->beacon_address == address && r->firmware_major != 0)
      return firmware_version_text(r->firmware_major, r->firmware_minor, r->firmware_build);
  }
  return {};
}

}  // namespace vz
