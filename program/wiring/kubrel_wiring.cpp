// The kubrel robots' handlers reach the map window through the device code's map view
// link (its controlled robot and message list) and the device list's power state, and the
// map view itself: the mounted beacons' items, the size beacons are drawn at and the
// robot's reported path in the odometry preview, with the robot's network status in the
// stream log; the UDP robot servers append the robot's text lines to the Kubrel-2
// handler's motors log; the robot test bench plugs its own link before. The IMU windows
// lay their share over these links later.
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "devices/records/robots_list.h"
#include "map/view/map_view.h"
#include "program/wiring/wiring.h"
#include "robots/links/kubrel_map_link_on_device_links.h"
#include "robots/payload/kubrel/kubrel_links.h"
#include "robots/payload/kubrel/kubrel_map_items.h"
#include "robots/udp/udp_robot_links.h"
#include "robots/udp/udp_robots_on_records.h"

namespace vz {

void wire_kubrel() {
  static kubrel_map_link_on_device_links map;
  static kubrel_map_items extras(&current_map_view);
  static kubrel2_motors_logs motors_logs;
  kubrel_link_set& l = kubrel_links();
  l.map = &map;
  l.extras = &extras;
  register_link_slot(l.bench);
  udp_robot_links().motors_logs = &motors_logs;
}

}  // namespace vz
