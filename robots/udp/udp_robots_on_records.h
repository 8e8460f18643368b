// The robots' UDP servers as the robot records use them: the Wi-Fi rows of a record's own
// tree, the Kubrel-2 handler's motors log for the robot's text lines, and the system
// check's announcement step of each robot record (the servers and the device list are
// looked up at every call: the servers are made after the links).
#pragma once

#include "robots/udp/udp_robot_links.h"

namespace vz {

class udp_robot_servers;
class trobots_list;

class wifi_rows_of_records final : public robot_wifi_rows {
 public:
  robot_wifi_state wifi_state(trobot_vodudoduz_parameters& robot) override;
};

// The robot's text lines go to the Kubrel-2 handler's motors log; other handlers keep none.
class kubrel2_motors_logs final : public udp_robot_motors_logs {
 public:
  tmotors_log* motors_log_of(tuser_payload& payload) override;
};

// The system check's robot step of the Wi-Fi announcements: the robot record at the address
// takes its turn (one announcement every 5 s over all records).
class udp_robot_announcer final {
 public:
  udp_robot_announcer(udp_robot_servers* (*servers)(), trobots_list* (*list)()) : servers_(servers), list_(list) {}
  void start_udp_link(int32_t robot_address);

 private:
  udp_robot_servers* (*servers_)();
  trobots_list* (*list_)();
};

}  // namespace vz
