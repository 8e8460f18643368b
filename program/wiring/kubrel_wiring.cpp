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
#include "robots/payload/kubrel/kubrel_map_items.h"
#include "program/wiring/wiring.h"
#include "robots/payload/kubrel/kubrel_links.h"
#include "robots/udp/udp_robot_links.h"
#include "robots/udp/udp_robots_on_records.h"

namespace vz {

namespace {

class map_for_kubrel final : public kubrel_map_link {
 public:
  int32_t controlled_robot() override { return device_links().map_view->current_robot_number(); }
  void set_controlled_robot(int32_t robot_address) override {
    device_links().map_view->set_current_robot_number(robot_address);
  }
  void post_message(const std::string& text, int seconds, uint32_t colour) override {
    device_links().map_view->info_message(text, seconds, colour);
  }
  void set_robot_power_state(int32_t address, double voltage, double current, double capacity,
                             uint8_t bits) override {
    if (trobots_list* list = robots_list()) list->set_robot_power_state(address, voltage, current, capacity, bits);
  }
  // The map window does not tell yet whether it is the active window: its robot panel
  // follows the robot through its own refresh.
  bool robot_panel_due() override { return false; }
  void refresh_robot_panel(int32_t) override {}
};

}  // namespace

void wire_kubrel() {
  static map_for_kubrel map;
  static kubrel_map_items extras(&current_map_view);
  static kubrel2_motors_logs motors_logs;
  kubrel_link_set& l = kubrel_links();
  l.map = &map;
  l.extras = &extras;
  register_link_slot(l.bench);
  udp_robot_links().motors_logs = &motors_logs;
}

}  // namespace vz
