/*
 * Finds the device item by its address and updates it in place, answering false when there is
 * none. Stream positions pass through the item's own update with their kind and validity as flags,
 * while modem log records set the item's fields directly and are always taken as a full-quality
 * fix.
 */
#include "map/view/live_positions.h"

#include <algorithm>

#include "base/util/colors.h"
#include "live/live_links.h"
#include "map/files/abs_calibration.h"
#include "map/view/map_view.h"

namespace vz {

bool apply_live_position(trobot_map_view& view, int32_t address, const map_position_update& u) {
  tdrawitem_ultrasound_beacon_calc* item = view.live_device_item(address);
  if (!item) return false;
  if (u.stamp != 0) item->set_pending_stream_time(u.stamp, u.kind);
  const uint32_t flags = uint32_t(u.kind) | (u.invalid ? kFixNotNew : 0);
  // Read before the update, which may clear no_fix_yet. Comparing both states below centres the
  // map once, on the first fix, and not on every later one.
  const bool first = item->no_fix_yet;
  // The clamp comes before the narrowing: a quality of 300 would otherwise wrap to 44.
  item->update_device_position(float(u.x), float(u.y), float(u.z), uint8_t(u.style),
                               uint8_t(std::clamp(u.quality, 0, 100)), flags, false);
  map_device_state dev;
  if (!u.invalid && view.links().devices->device_state(address, dev) && dev.rovik) {
    abs_calibration().add_position_sample(address, float(u.x), float(u.y), float(u.z));
    item->awaiting_first_poll = false;
  }
  if (first && !item->no_fix_yet) view.center_map_view_unless_frozen();
  return true;
}

bool place_tarnex_rovik(trobot_map_view& view, int32_t address, double x, double y, double z, bool no_coordinates) {
  tdrawitem_ultrasound_beacon_calc* item = view.live_device_item(address);
  if (!item) return false;
  item->is_rovik = true;
  const tvector_3d p{x, y, z};
  item->set_map_position(p);
  item->quality = 100;
  item->no_fix_yet = false;
  item->position_hidden = false;
  // The item has already moved and become visible at this point; only the track dot is left out.
  if (no_coordinates) return true;
  if (tdrawitem_dotted_path* path = view.track_path(0))
    path->add_dot(uint8_t(address), p, kColourBlue, tdrawitem_ultrasound_beacon_calc::kDotLifetime, kDotNormal, -1, 0, 0,
                  0, 0);
  return true;
}

}  // namespace vz
