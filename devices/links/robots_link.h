// What the device code asks of the robot windows: the odometry window hears how the
// movement commands it sent came out.
#pragma once

#include "base/state/stand_ins.h"

namespace vz {

class trobot_vodudoduz_parameters;

class robots_link {
 public:
  virtual ~robots_link() = default;

  // A stop the odometry window waits for reached the robot.
  virtual void odometry_pending_stop(trobot_vodudoduz_parameters& device) = 0;
  // The outcome of a movement command of the odometry window.
  virtual void odometry_told(trobot_vodudoduz_parameters& device, bool ok) = 0;
};

class robots_stand_in : public robots_link, public stand_in {
 public:
  robots_stand_in() : stand_in("devices -> robot windows") {}
  void odometry_pending_stop(trobot_vodudoduz_parameters&) override {}
  void odometry_told(trobot_vodudoduz_parameters&, bool) override {}
};

}  // namespace vz
