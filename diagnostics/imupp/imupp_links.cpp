#include "diagnostics/imupp/imupp_links.h"

#include "map/view/track_dots.h"

namespace vz {

void imupp_map_path_dots::add_dot(const imupp_dot& dot) {
  path_.add_dot(dot.address, dot.position, dot.colour, int32_t(kDotLongLife), dot.kind, dot.label, kDotNeverAges, 0,
                0, 0);
}

void imupp_map_path_dots::clear_dots() { path_.clear(); }

beacon_listing imupp_window_standin::listing(int32_t address) {
  const auto it = listings.find(address);
  return it == listings.end() ? beacon_listing::not_listed : it->second;
}

}  // namespace vz
