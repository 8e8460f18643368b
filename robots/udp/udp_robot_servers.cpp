/*
 * Gives robot records their UDP servers and spaces the announcements over all of them. A step must
 * pass the time check and then the Wi-Fi check before it takes the shared turn, makes or updates
 * the server and hands it the address.
 */
#include "robots/udp/udp_robot_servers.h"

#include "devices/records/device_record.h"

namespace vz {

udp_robot_servers::udp_robot_servers(uint16_t port, udp_robot_server_options options)
    : port_(port), options_(std::move(options)) {}

udp_robot_servers::~udp_robot_servers() { stop_all(); }

bool udp_robot_servers::announce_step(trobot_vodudoduz_parameters_robot& robot, double now) {
  // With the last turn at 100.0, a call at 104.9 is refused and one at 105.0 goes on.
  if (last_announce_ != 0 && now - last_announce_ < kUdpAnnounceInterval) return false;
  const udp_robot_link_set& links = options_.links ? *options_.links : udp_robot_links();
  const robot_wifi_state wifi = links.wifi_rows->wifi_state(robot);
  if (!wifi.network_settings || !wifi.group_shown || !wifi.wifi_on || !wifi.own_ip_applicable) return false;
  // Stamped only after the Wi-Fi check, so a robot that can't be announced doesn't use up the
  // others' turn.
  last_announce_ = now;
  std::unique_ptr<tudp_robot_server_thread>& server = servers_[robot.radio_address];
  if (!server)
    server = std::make_unique<tudp_robot_server_thread>(robot.radio_address, port_, robot.user_payload, options_);
  else
    server->set_payload(robot.user_payload);
  server->announce(wifi.own_ip_address);
  return true;
}

tudp_robot_server_thread* udp_robot_servers::server(int32_t robot_address) const {
  const auto it = servers_.find(robot_address);
  return it == servers_.end() ? nullptr : it->second.get();
}

void udp_robot_servers::stop_all() { servers_.clear(); }

}  // namespace vz
