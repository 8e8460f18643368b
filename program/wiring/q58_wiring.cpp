// The q58 robots: their payload handler reaches the device list's power state, the map
// window's controlled robot and the robot records' firmware versions.
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "program/wiring/wiring.h"
#include "robots/payload/q58/q58_links.h"

namespace vz {

namespace {

class program_q58_host final : public q58_robot_host {
 public:
  void set_robot_power_state(int32_t address, double voltage, double current, double capacity,
                             uint8_t status_bits) override {
    if (trobots_list* list = robots_list()) list->set_robot_power_state(address, voltage, current, capacity, status_bits);
  }
  int32_t controlled_robot() override { return device_links().map_view->current_robot_number(); }
  std::string robot_firmware_text(int32_t address) override {
    trobots_list* list = robots_list();
    if (!list) return {};
    for (int32_t a = 1; a <= trobots_list::kRobotCount; ++a) {
      const trobot_vodudoduz_parameters_robot* r = list->robot_record(a);
      if (r && r->radio_address == a && r->active && r->beacon_address == address && r->firmware_major != 0)
        return firmware_version_text(r->firmware_major, r->firmware_minor, r->firmware_build);
    }
    return {};
  }
};

}  // namespace

void wire_q58() {
  static program_q58_host host;
  q58_host_link() = &host;
}

}  // namespace vz
