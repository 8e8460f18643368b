// The robots' UDP servers as the robot records and the robot programs use them: the Wi-Fi
// rows of a record's own tree, and the servers by robot address for scripts (looked up at
// every call: the servers are made after the links).
#pragma once

#include "robots/program/robot_program_links.h"
#include "robots/udp/udp_robot_links.h"

namespace vz {

class udp_robot_servers;
class tudp_robot_server_thread;

class wifi_rows_of_records final : public robot_wifi_rows {
 public:
  robot_wifi_state wifi_state(trobot_vodudoduz_parameters& robot) override;
};

class udp_servers_for_scripts final : public robot_script_servers {
 public:
  explicit udp_servers_for_scripts(udp_robot_servers* (*servers)()) : servers_(servers) {}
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
