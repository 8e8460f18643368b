#include "robots/udp/udp_robots_on_records.h"

#include "base/util/date_time.h"
#include "devices/params/specialised_rows.h"
#include "devices/params/text_rows.h"
#include "base/util/mono_clock.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/payload/kubrel/kubrel_payload.h"
#include "robots/udp/udp_robot_servers.h"

namespace vz {

robot_wifi_state wifi_rows_of_records::wifi_state(trobot_vodudoduz_parameters& robot) {
  const tdevice_rows& r = robot.rows;
  robot_wifi_state s;
  s.network_settings = robot.network_settings != nullptr;
  s.group_shown = r.wifi_udp && r.wifi_udp->visible;
  s.wifi_on = r.wifi && r.wifi->is_enabled();
  s.own_ip_applicable = r.own_ip_address && !r.own_ip_address->not_applicable;
  if (r.own_ip_address) s.own_ip_address = r.own_ip_address->text;
  return s;
}

tmotors_log* kubrel2_motors_logs::motors_log_of(tuser_payload& payload) {
  auto* handler = dynamic_cast<tkubrel2_payload*>(&payload);
  return handler ? &handler->motors_log : nullptr;
}

void udp_robot_announcer::start_udp_link(int32_t robot_address) {
  // A program without the list or the servers (either not given) announces nothing.
  trobots_list* list = list_ ? list_() : nullptr;
  trobot_vodudoduz_parameters_robot* robot = list ? list->robot(robot_address) : nullptr;
  udp_robot_servers* servers = servers_ ? servers_() : nullptr;
  if (robot && servers) servers->announce_step(*robot, mono_now());
}

tudp_robot_server_thread* udp_servers_for_scripts::server(int32_t robot_address) const {
  udp_robot_servers* servers = servers_();
  return servers ? servers->server(robot_address) : nullptr;
}

double udp_servers_for_scripts::heard_age_s(int32_t robot_address) {
  constexpr double kSecondsPerDay = 86400.0;
  tudp_robot_server_thread* s = server(robot_address);
  if (!s || s->last_heard() == 0) return kNeverHeard;
  return (now_local_days() - s->last_heard()) * kSecondsPerDay;
}

void udp_servers_for_scripts::start_upload(int32_t robot_address, std::span<const uint8_t> records,
                                           const std::vector<std::string>& lines) {
  if (tudp_robot_server_thread* s = server(robot_address)) s->start_upload(records, lines);
}

void udp_servers_for_scripts::start_download(int32_t robot_address) {
  if (tudp_robot_server_thread* s = server(robot_address)) s->start_download();
}

bool udp_servers_for_scripts::download_asked(int32_t robot_address) {
  tudp_robot_server_thread* s = server(robot_address);
  return !s || s->download_asked();
}

}  // namespace vz
