// What the map does with a device's position from the live stream: the stream processing
// decides which positions go to the map (live/stream), this file moves the device item.
// The polled coordinates packs reach the map through polled_positions.h. GUI thread only.
#pragma once

#include <cstdint>

namespace vz {

class trobot_map_view;
struct map_position_update;

// Moves the device item of the address (got or created; none while the log player holds the
// map); false when there is no item. A mobile beacon's valid position also goes to the
// calibration window and shows the beacon; a device's first fix centres the map unless the
// whole map is frozen.
bool apply_live_position(trobot_map_view& view, int32_t address, const map_position_update& u);

// A tarnex modem's record of a mobile beacon from the position log: the item becomes a
// shown mobile beacon at the position with full quality and, unless the record carries no
// coordinates, leaves a blue dot on the first track. False when there is no item (as above).
bool place_tarnex_rovik(trobot_map_view& view, int32_t address, double x, double y, double z, bool no_coordinates);

}  // namespace vz
