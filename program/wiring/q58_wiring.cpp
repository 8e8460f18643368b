// The q58 robots: their payload handler reaches the device list's power state, the map
// window's controlled robot and the robot records' firmware versions.
#include "devices/records/robots_list.h"
#include "program/wiring/wiring.h"
#include "robots/payload/q58/q58_host_on_devices.h"

namespace vz {

void wire_q58() {
  static q58_host_on_devices host(&robots_list);
  q58_host_link() = &host;
}

}  // namespace vz
