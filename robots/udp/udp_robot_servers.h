// The UDP robot servers of the robot records, by robot address, and the announcement
// step each robot record runs periodically: once the record's network settings exist and
// its rows show Wi-Fi on with an own IP address (robot_wifi_rows tells), the record gets its server (made once,
// kept until exit) and announces the workstation to the robot at that address. All
// records share one time stamp: at most one announcement goes out every 5 s. GUI thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "robots/udp/udp_robot_server.h"

namespace vz {

class trobot_vodudoduz_parameters_robot;

constexpr double kUdpAnnounceInterval = 5.0;  // seconds

class udp_robot_servers {
 public:
  // Servers receive on port (the program's is the robot port) with these options.
  explicit udp_robot_servers(uint16_t port = udp_robot_protocol::kRobotPort, udp_robot_server_options options = {});
  ~udp_robot_servers();
  udp_robot_servers(const udp_robot_servers&) = delete;
  udp_robot_servers& operator=(const udp_robot_servers&) = delete;

  // The robot record's step; now in monotonic seconds. True when it announced.
  bool announce_step(trobot_vodudoduz_parameters_robot& robot, double now);
  // The record's server, or nullptr while it has none.
  tudp_robot_server_thread* server(int32_t robot_address) const;
  // Stops and joins every server (program end).
  void stop_all();

 private:
  const uint16_t port_;
  const udp_robot_server_options options_;
  std::map<int32_t, std::unique_ptr<tudp_robot_server_thread>> servers_;
  double last_announce_ = 0;  // monotonic seconds; 0 never
};

}  // namespace vz
