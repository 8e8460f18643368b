/*
 * Ties the UDP servers to the robot records: it condenses a record's rows into the Wi-Fi state
 * that announce_step checks, finds the log for a handler's text lines, and passes on the periodic
 * step with the current time.
 */
#include "robots/udp/udp_robots_on_records.h"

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
  // The text is copied even when the row is not applicable, so check own_ip_applicable before
  // using it.
  if (r.own_ip_address) s.own_ip_address = r.own_ip_address->text;
  return s;
}

tmotors_log* kubrel2_motors_logs::motors_log_of(tuser_payload& payload) {
  // The cast gives null for other handler types, and the caller then gets no log.
  auto* handler = dynamic_cast<tkubrel2_payload*>(&payload);
  return handler ? &handler->motors_log : nullptr;
}

void udp_robot_announcer::start_udp_link(int32_t robot_address) {
  // A program without the list or the servers (either not given) announces nothing.
  trobots_list* list = list_ ? list_() : nullptr;
  trobot_vodudoduz_parameters_robot* robot = list ? list->robot(robot_address) : nullptr;
  udp_robot_servers* servers = servers_ ? servers_() : nullptr;
  // announce_step compares this time with its stored stamp, so its callers must share one clock.
  if (robot && servers) servers->announce_step(*robot, mono_now());
}

}  // namespace vz
