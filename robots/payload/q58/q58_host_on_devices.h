// The q58 handler's host on the device list and the map window: the power state goes to the
// robot records, the controlled robot is the map window's, and the firmware text is that of
// the active robot record carrying the mobile beacon, once its version has been read. The
// list is looked up at every call: the handler runs before the device list is made.
#pragma once

#include "robots/payload/q58/q58_links.h"

namespace vz {

class trobots_list;

class q58_host_on_devices final : public q58_robot_host {
 public:
  explicit q58_host_on_devices(trobots_list* (*list)()) : list_(list) {}
  void set_robot_power_state(int32_t address, double voltage, double current, double capacity,
                             uint8_t status_bits) override;
  int32_t controlled_robot() override;
  std::string robot_firmware_text(int32_t address) override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
