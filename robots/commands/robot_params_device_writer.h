// The robot parameter block as the device code builds it from the robot's rows and queues
// its write: the writer the robots area sends its settings through once plugged.
#pragma once

#include "robots/payload/robot_payload_links.h"

namespace vz {

class robot_params_device_writer final : public robot_params_writer {
 public:
  void write_robot_params(trobot_vodudoduz_parameters& robot) override;
};

}  // namespace vz
