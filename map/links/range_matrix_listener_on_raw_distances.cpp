/*
 * Collects one pack's mobile distances in the shared raw distances buffer: the start clears it,
 * each distance is added, and the end flushes it.
 */
#include "map/links/range_matrix_listener_on_raw_distances.h"

#include "base/device_helpers/raw_distances.h"

namespace vz {

void range_matrix_listener_on_raw_distances::pack_start() { raw_distances_clear(); }

void range_matrix_listener_on_raw_distances::mobile_distance(uint8_t rovik, uint8_t other, float metres) {
  raw_distances_add(rovik, other, metres);
}

void range_matrix_listener_on_raw_distances::pack_end() { raw_distances_flush(); }

}  // namespace vz
