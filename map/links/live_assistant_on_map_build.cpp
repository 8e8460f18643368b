/*
 * Passes each stream record straight on to the map-build assistant, keeping no state between
 * calls.
 */
#include "map/links/live_assistant_on_map_build.h"

#include "map/assistant/abm_assistant.h"

namespace vz {

void live_assistant_on_map_build::feed_distances(const raw_distances& r) { auto_map_build_feed_distances(r); }

void live_assistant_on_map_build::feed_position(const processed_imu& r) { auto_map_build_feed_position(r); }

}  // namespace vz
