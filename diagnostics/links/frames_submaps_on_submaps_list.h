// The received frames' view of the system's submaps: the range limits of the submaps that
// hold a unit, and the factor that halves header positions when a submap reaches beyond
// 64 m.
#pragma once

#include "diagnostics/frames/frames_links.h"

namespace vz {

class frames_submaps_on_submaps_list final : public frames_submaps {
 public:
  std::vector<submap_range> submaps_with(uint8_t address) override;
  float distance_range_factor() override;
};

}  // namespace vz
