// The stream's raw distances and fusion records go to the map-build assistant.
#pragma once

#include "live/live_links.h"

namespace vz {

class live_assistant_on_map_build final : public live_assistant {
 public:
  void feed_distances(const raw_distances& r) override;
  void feed_position(const processed_imu& r) override;
};

}  // namespace vz
