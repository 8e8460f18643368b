// The robot payload handlers of the device list's records as the map view draws a robot
// from them: the body's speeds and placing and the range sensors about it. The list is
// looked up at every call: it is made after the links.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "map/view/map_view_links.h"

namespace vz {

class trobots_list;
class tuser_payload_robot;

class map_robot_payloads_on_device_list final : public map_robot_payloads {
 public:
  explicit map_robot_payloads_on_device_list(trobots_list* (*list)()) : list_(list) {}
  bool robot_body(int32_t address, map_robot_body& out) override;
  void range_sensors(int32_t address, const std::array<tvector_3d, 4>& corners,
                     std::vector<map_range_sensor>& out) override;

 private:
  const tuser_payload_robot* payload_of(int32_t address) const;
  trobots_list* (*list_)();
};

}  // namespace vz
