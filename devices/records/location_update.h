// Device 0's location update as the map toolbar and the parameter panel's trigger offer it:
// the mode they show, and the manual update they send.
#pragma once

#include <cstdint>

namespace vz {

class trobots_list;

// -1 unless device 0 is an active modem with the "Location update mode" row; 2 while that
// row applies and is on "Triggered"; else 0 (automatic).
int32_t location_update_mode(const trobots_list& list);
// The manual location update (misc command 18 to device 0), sent only while the mode is
// triggered; false when nothing went out.
bool request_location_update(trobots_list& list);

}  // namespace vz
