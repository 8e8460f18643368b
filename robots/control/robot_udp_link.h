// The robot control window's view of the UDP robot servers: whether the robot has one,
// how long ago it was heard, and the request to read the robot's script back.
#pragma once

#include <functional>

#include "robots/control/robot_control_links.h"

namespace vz {

class tudp_robot_server_thread;

class robot_udp_servers_view final : public robot_control_udp {
 public:
  // The server of a robot address, or nullptr.
  using server_lookup = std::function<tudp_robot_server_thread*(int32_t robot_address)>;
  explicit robot_udp_servers_view(server_lookup lookup) : lookup_(std::move(lookup)) {}
  robot_udp_link_state link_state(int32_t robot_address) override;
  void start_download(int32_t robot_address) override;

 private:
  server_lookup lookup_;
};

}  // namespace vz
