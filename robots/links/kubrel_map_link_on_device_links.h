// The kubrel robots' handlers reach the map window through the device code's map view link
// (its controlled robot and message list) and the device list's power state. The map
// window does not tell yet whether it is the active window: its robot panel follows the
// robot through its own refresh.
#pragma once

#include <cstdint>
#include <string>

#include "robots/payload/kubrel/kubrel_links.h"

namespace vz {

class kubrel_map_link_on_device_links final : public kubrel_map_link {
 public:
  int32_t controlled_robot() override;
  void set_controlled_robot(int32_t robot_address) override;
  void post_message(const std::string& text, int seconds, uint32_t colour) override;
  void set_robot_power_state(int32_t address, double voltage, double current, double capacity,
                             uint8_t bits) override;
  bool robot_panel_due() override { return false; }
  void refresh_robot_panel(int32_t) override {}
};

}  // namespace vz
