// The program-wide track visibility by address, all shown at start: a robot whose track is
// switched off hides the track dots of its mobile beacon and of its IMU sensor unit, and a
// mobile beacon that drives no robot keeps its track shown.
#pragma once

#include <cstdint>

namespace vz {

void set_track_visible(int32_t address, bool shown);
bool track_visible(int32_t address);

}  // namespace vz
