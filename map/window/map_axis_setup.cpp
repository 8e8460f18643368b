/*
 * Restarts or ends the choice of axis beacons and looks up device positions on the map.
 */
#include "map/window/map_axis_setup.h"

#include "map/view/device_item.h"
#include "map/view/map_view.h"

namespace vz {

void map_axis_setup::set_button_down(bool down) {
  origin_ = x_axis_ = -1;
  state_ = down ? 1 : 0;
}

bool map_axis_setup::device_position(int address, tvector_3d& out) {
  // Negative means not chosen; on failure out is left untouched.
  const tdrawitem_ultrasound_beacon_calc* item = address >= 0 ? view_.find_device_item(address) : nullptr;
  if (!item) return false;
  out = item->map_position();
  return true;
}

}  // namespace vz
