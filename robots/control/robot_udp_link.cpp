/*
 * Answers the control window's questions about a robot's UDP server by looking the server up anew
 * on each call.
 */
#include "robots/control/robot_udp_link.h"

#include "base/util/date_time.h"
#include "robots/udp/udp_robot_server.h"

namespace vz {

namespace {
constexpr double kNever = 1e9;
constexpr double kSecondsPerDay = 86400;
}  // namespace

robot_udp_link_state robot_udp_servers_view::link_state(int32_t robot_address) {
  robot_udp_link_state s;
  tudp_robot_server_thread* server = lookup_ ? lookup_(robot_address) : nullptr;
  if (!server) return s;
  s.server = true;
  const double heard = server->last_heard();  // day-based
  // Both times are in days: a difference of 0.0005 day gives 43.2 s. Without a positive time the
  // age is kNever.
  s.heard_seconds_ago = heard > 0 ? (now_local_days() - heard) * kSecondsPerDay : kNever;
  s.download_asked = server->download_asked();
  return s;
}

void robot_udp_servers_view::start_download(int32_t robot_address) {
  if (tudp_robot_server_thread* server = lookup_ ? lookup_(robot_address) : nullptr) server->start_download();
}

}  // namespace vz
