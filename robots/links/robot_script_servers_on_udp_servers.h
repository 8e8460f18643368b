// The robots' UDP servers by robot address as the robot programs' scripts use them: how
// long ago a robot was heard, and a program's upload and download. The servers are looked
// up at every call: they are made after the links.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "robots/program/robot_program_links.h"

namespace vz {

class udp_robot_servers;
class tudp_robot_server_thread;

class robot_script_servers_on_udp_servers final : public robot_script_servers {
 public:
  explicit robot_script_servers_on_udp_servers(udp_robot_servers* (*servers)()) : servers_(servers) {}
  double heard_age_s(int32_t robot_address) override;
  void start_upload(int32_t robot_address, std::span<const uint8_t> records,
                    const std::vector<std::string>& lines) override;
  void start_download(int32_t robot_address) override;
  // True without a server: nothing is left to wait for.
  bool download_asked(int32_t robot_address) override;

  // The age of a robot never heard.
  static constexpr double kNeverHeard = 1e9;

 private:
  tudp_robot_server_thread* server(int32_t robot_address) const;
  udp_robot_servers* (*servers_)();
};

}  // namespace vz
