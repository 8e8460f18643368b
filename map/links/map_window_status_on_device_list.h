// Device 0's update rates, which the map window's once-a-second check reads, and whether
// the modem's link was ever seen, over the device list (looked up at every call).
#pragma once

#include <optional>

#include "map/window/map_window_links.h"

namespace vz {

class trobots_list;

// The stream keeps no comparison of the rovik frames' and the modem fixes' clocks yet.
class map_window_status_on_device_list final : public map_window_status {
 public:
  explicit map_window_status_on_device_list(trobots_list* (*list)()) : list_(list) {}
  location_rate_facts location_rates() override;
  std::optional<double> clock_difference_ms() override { return std::nullopt; }
  bool modem_link_seen() override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
