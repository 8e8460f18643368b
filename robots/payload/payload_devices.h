// The device list as the robots read it, and the robot payload handlers as the map view
// draws a robot from them. The list is looked up at every call: it is made after the links.
#pragma once

#include "map/view/map_view_links.h"
#include "robots/robot_links.h"

namespace vz {

class trobots_list;
class tuser_payload_robot;

class list_payload_devices final : public robot_device_list {
 public:
  explicit list_payload_devices(trobots_list* (*list)()) : list_(list) {}
  trobot_vodudoduz_parameters* find_device_by_address(uint8_t address) override;
  bool is_selected(const trobot_vodudoduz_parameters& device) override;
  trobot_vodudoduz_parameters* robot_of_device(trobot_vodudoduz_parameters& device) override;
  void read_all(trobot_vodudoduz_parameters& robot) override;

 private:
  trobots_list* (*list_)();
};

class robot_payloads_for_map final : public map_robot_payloads {
 public:
  explicit robot_payloads_for_map(trobots_list* (*list)()) : list_(list) {}
  bool robot_body(int32_t address, map_robot_body& out) override;
  void range_sensors(int32_t address, const std::array<tvector_3d, 4>& corners,
                     std::vector<map_range_sensor>& out) override;

 private:
  const tuser_payload_robot* payload_of(int32_t address) const;
  trobots_list* (*list_)();
};

}  // namespace vz
