// The map view as the kubrel handlers reach it: the items of the two mobile beacons a robot
// carries, the size beacons are drawn at, and the robot's reported path handed to the
// odometry preview. The view is looked up at each call: the handlers exist long before the
// map is made. The IMU angle lock of the carried mobile beacon takes the robot's level.
// The robot's network status becomes the stream log's Wi-Fi status line (its code the RSSI,
// its value the flags, its two texts the network name and the address).
// What no area offers yet answers as the stand-in does: the map window names no outside position
// source and gives no robot size of its own (the footprint at scale 1).
#pragma once

#include "robots/payload/kubrel/kubrel_links.h"

namespace vz {

class trobot_map_view;

class kubrel_map_items final : public kubrel_map_extras {
 public:
  explicit kubrel_map_items(trobot_map_view* (*view)()) : view_(view) {}

  // The level as a byte (the nearest integer the handler gives, cut to its low 8 bits) to
  // the device at the address (1..254).
  void update_imu_lock(int32_t beacon_address, int32_t level) override;
  bool beacon_items_exist(int32_t first, int32_t second) override;
  float drawn_beacon_size() override;
  float footprint_scale() override { return 1; }
  void place_beacon_item(int32_t address, float x, float y, float z) override;
  void redraw_map() override;
  // Without a map nothing can be built: the handler then offers nothing.
  bool robot_path_built() override;
  void set_robot_path(const std::vector<robot_path_segment>& segments) override;
  bool position_source_external() override { return false; }
  void log_network_status(int32_t address, uint16_t code, uint8_t value, const std::string& name,
                          const std::string& network_address) override;

 private:
  trobot_map_view* (*view_)();
};

}  // namespace vz
