#include "live/live_links.h"

#include "live/raw_imu_samples.h"

namespace vz {

live_link_set& live_links() {
  static live_link_set links;
  return links;
}

void reset_live_links() {
  // Assigned in place, so references from live_links() stay valid.
  live_links() = live_link_set{};
  raw_imu_listeners() = {};
}

}  // namespace vz
