/*
 * Gives the device list a snapshot of the selected submap and passes its other questions and its
 * device rows to the submap list and the distance table. Nothing is kept here between calls.
 */
#include "map/links/list_map_data_on_submaps_list.h"

#include <cmath>

#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"

namespace vz {

namespace {

// A plane whose normal lies within about half a degree of the horizontal stands upright.
constexpr double kVerticalNormalZ = 0.01;

}  // namespace

selected_submap_facts list_map_data_on_submaps_list::selected_submap() {
  tsubmap* s = submaps_.selected();
  if (!s) return {};
  // Carrying the plane's own z axis back gives its normal. An upright plane has a normal with z
  // near 0: half a degree off horizontal gives about 0.0087, below the 0.01 limit, while one
  // degree gives about 0.0175 and does not count. The absolute value below makes a flipped normal
  // count the same.
  const tvector_3d normal = s->plane().back_direction(vector_3d_make(0, 0, 1));
  return {.present = true,
          .members = int32_t(s->members().size()),
          .beacons_on_top = s->beacons_on_top,
          .locked = s->locked(),
          .limitation_mode = s->limitation_distances_mode,
          .service_zone_points = int32_t(s->service_area.size()),
          .plane_vertical = std::fabs(normal.z) < kVerticalNormalZ};
}

bool list_map_data_on_submaps_list::map_frozen() { return submaps_.map_frozen(); }

bool list_map_data_on_submaps_list::height_writes_pending() { return submaps_.height_writes_pending(); }

// 255 is the broadcast address, never a beacon of a submap.
void list_map_data_on_submaps_list::remove_beacon_everywhere(int32_t address) {
  if (address >= 0 && address <= 254) submaps_.remove_beacon_everywhere(uint8_t(address));
}

// The table gets the whole list each time, in the given order, not just the changes.
void list_map_data_on_submaps_list::devices_listed(const std::vector<listed_device>& devices) {
  std::vector<range_matrix::routed_device> rows;
  rows.reserve(devices.size());
  for (const listed_device& d : devices) rows.push_back({d.address, d.robot});
  table_.sync_devices(rows);
}

}  // namespace vz
