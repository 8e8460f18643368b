// What a press on the map edits: nothing, the limiting zones, the selected submap's service
// zone or a robot's waypoints. One value for the whole program; the editors and the map
// window's commands set and read it.
#pragma once

namespace vz {

enum map_edit_mode : int {
  kEditNothing = 0,
  kEditLimitingZones = 1,
  kEditServiceZone = 2,
  kEditRobotPath = 3,
};

void set_map_edit_mode(int mode);
bool map_edit_mode_is(int mode);
int map_edit_mode();

}  // namespace vz
