/*
 * Each call first finds the robot's server thread through server(), which gives null while there
 * is no set of servers. Without a thread, uploads and downloads are dropped and the two queries
 * answer with fixed values.
 */
#include "robots/links/robot_script_servers_on_udp_servers.h"

#include "base/util/date_time.h"
#include "robots/udp/udp_robot_servers.h"

namespace vz {

tudp_robot_server_thread* robot_script_servers_on_udp_servers::server(int32_t robot_address) const {
  udp_robot_servers* servers = servers_();
  return servers ? servers->server(robot_address) : nullptr;
}

double robot_script_servers_on_udp_servers::heard_age_s(int32_t robot_address) {
  constexpr double kSecondsPerDay = 86400.0;
  tudp_robot_server_thread* s = server(robot_address);
  // A last_heard of 0 has to be caught before the subtraction, or the whole present day count
  // would come out as an age.
  if (!s || s->last_heard() == 0) return kNeverHeard;
  // Both times are in days, fractions included: a difference of 0.0001 day becomes 8.64 s.
  return (now_local_days() - s->last_heard()) * kSecondsPerDay;
}

void robot_script_servers_on_udp_servers::start_upload(int32_t robot_address,
                                                       std::span<const uint8_t> records,
                                                       const std::vector<std::string>& lines) {
  if (tudp_robot_server_thread* s = server(robot_address)) s->start_upload(records, lines);
}

void robot_script_servers_on_udp_servers::start_download(int32_t robot_address) {
  if (tudp_robot_server_thread* s = server(robot_address)) s->start_download();
}

bool robot_script_servers_on_udp_servers::download_asked(int32_t robot_address) {
  tudp_robot_server_thread* s = server(robot_address);
  return !s || s->download_asked();
}

}  // namespace vz
