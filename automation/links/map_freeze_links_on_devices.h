// The map's freeze and build buttons act through device 0 of the device list, tell the map
// window, write the actions and position logs, stop the robot the robot control window
// shows when the map freezes, and pin the recorded frame on a thaw.
#pragma once

#include "map/data/map_freeze.h"

namespace vz {

class map_freeze_links_on_devices : public map_freeze_links {
 public:
  // shown_robot: the robot address the robot control window shows (negative or 0: none; no
  // getter: no window).
  explicit map_freeze_links_on_devices(int32_t (*shown_robot)() = nullptr) : shown_robot_(shown_robot) {}
  bool device_list() override;
  bool modem() override;
  bool modem_hw27() override;
  bool zones_write_busy() override;
  void write_submap_params(int32_t mode) override;
  void write_router_params() override;
  bool send_submap_command(uint8_t command, uint8_t submap) override;
  void notice(const std::string& text, double seconds, uint32_t colour) override;
  void left_message(const std::string& text) override;
  void log_map_freeze(bool on) override;
  void log_submap_freeze(int32_t submap, bool on) override;
  void freeze_robot() override;
  void start_new_position_log() override;
  void submap_unfrozen(int32_t submap) override;
  void log_freeze_submap(int32_t submap, bool incomplete) override;
  void refresh_selected_device_rows() override;

 private:
  int32_t (*shown_robot_)();
};

}  // namespace vz
