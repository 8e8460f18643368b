// The mobile beacons' distances of each coordinates pack, as the distance table hears them,
// gathered for the data outputs' raw distances.
#pragma once

#include <cstdint>

#include "map/data/range_matrix.h"

namespace vz {

class range_matrix_listener_on_raw_distances final : public range_matrix_listener {
 public:
  void pack_start() override;
  void mobile_distance(uint8_t rovik, uint8_t other, float metres) override;
  void pack_end() override;
};

}  // namespace vz
