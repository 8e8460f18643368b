/*
 * Gives the map view what it draws of a robot, its body and its range sensors, from the payload
 * handler of the device at an address. Both queries go through payload_of, which looks the list up
 * each time and gives null for an absent list, an unknown device or a handler of another kind.
 */
#include "robots/links/map_robot_payloads_on_device_list.h"

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/payload/robot_payload_base.h"

namespace vz {

const tuser_payload_robot* map_robot_payloads_on_device_list::payload_of(int32_t address) const {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->device(address) : nullptr;
  return d ? dynamic_cast<const tuser_payload_robot*>(d->user_payload.get()) : nullptr;
}

bool map_robot_payloads_on_device_list::robot_body(int32_t address, map_robot_body& out) {
  const tuser_payload_robot* p = payload_of(address);
  // False leaves out untouched, so the caller must not read it then.
  if (!p) return false;
  out.centred_on_base = p->is_kubrel_model();
  out.left_speed = p->get_left_speed();
  out.right_speed = p->get_right_speed();
  return true;
}

void map_robot_payloads_on_device_list::range_sensors(int32_t address,
                                                      const std::array<tvector_3d, 4>& corners,
                                                      std::vector<map_range_sensor>& out) {
  // Cleared before the lookup, so a device without a robot handler ends with no sensors instead of
  // those of an earlier call.
  out.clear();
  const tuser_payload_robot* p = payload_of(address);
  if (!p) return;
  std::vector<robot_corner> points;
  for (const tvector_3d& c : corners) points.push_back({float(c.x), float(c.y)});
  std::vector<robot_range_sector> sectors;
  // The handler works in the plane, from the corners' x and y alone; below, the height of the
  // first corner is given to every sensor.
  p->get_range_sectors(sectors, points);
  // A sensor that reports a status has no distance to show.
  for (const robot_range_sector& s : sectors)
    out.push_back(
        {{s.base[0], s.base[1], corners[0].z}, s.direction_deg, s.distance, s.status != 0, s.alarm});
}

}  // namespace vz
