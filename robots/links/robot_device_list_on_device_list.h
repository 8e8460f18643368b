// The device list as the robots' payload handlers read it: a device by its address, the
// selection, the robot record a device's address row names, and a robot's whole read. The
// list is looked up at every call: it is made after the links.
#pragma once

#include <cstdint>

#include "robots/robot_links.h"

namespace vz {

class trobots_list;

class robot_device_list_on_device_list final : public robot_device_list {
 public:
  explicit robot_device_list_on_device_list(trobots_list* (*list)()) : list_(list) {}
  trobot_vodudoduz_parameters* find_device_by_address(uint8_t address) override;
  bool is_selected(const trobot_vodudoduz_parameters& device) override;
  trobot_vodudoduz_parameters* robot_of_device(trobot_vodudoduz_parameters& device) override;
  void read_all(trobot_vodudoduz_parameters& robot) override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
