// The robots' servers as the records and the scripts see them: the Wi-Fi state read from a
// robot record's rows, and a robot's heard age and download state by address (a robot
// never heard, or with no server, is infinitely old and has nothing left to wait for).
#include "robots/udp/udp_robots_on_records.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "base/util/date_time.h"
#include "devices/params/specialised_rows.h"
#include "devices/params/text_rows.h"
#include "devices/records/device_record.h"
#include "robots/payload/kubrel/kubrel_payload.h"
#include "robots/udp/udp_robot_servers.h"
#include "tests/robots/udp/fake_robot.h"

namespace vz {
namespace {

using namespace testing_udp;
using namespace udp_robot_protocol;

udp_robot_servers* g_servers = nullptr;
udp_robot_servers* the_servers() { return g_servers; }

TEST(wifi_rows_of_records, the_state_follows_the_records_rows) {
  trobot_vodudoduz_parameters_robot robot(4);
  robot.ensure_tree();
  tdevice_rows& r = robot.rows;
  ASSERT_TRUE(r.wifi_udp && r.wifi && r.own_ip_address);
  wifi_rows_of_records rows;
  r.wifi_udp->visible = false;
  r.wifi->set_value(0);
  r.own_ip_address->not_applicable = true;
  robot_wifi_state s = rows.wifi_state(robot);
  EXPECT_FALSE(s.network_settings || s.group_shown || s.wifi_on || s.own_ip_applicable);

  robot.ensure_network_settings();
  r.wifi_udp->visible = true;
  r.wifi->set_value(1);
  r.own_ip_address->not_applicable = false;
  r.own_ip_address->text = "10.1.2.3";
  s = rows.wifi_state(robot);
  EXPECT_TRUE(s.network_settings);
  EXPECT_TRUE(s.group_shown);
  EXPECT_TRUE(s.wifi_on);
  EXPECT_TRUE(s.own_ip_applicable);
  EXPECT_EQ(s.own_ip_address, "10.1.2.3");
}

class wifi_on_rows : public robot_wifi_rows {
 public:
  robot_wifi_state wifi_state(trobot_vodudoduz_parameters&) override { return {true, true, true, true, "127.0.0.1"}; }
};

TEST(udp_servers_for_scripts, a_robot_is_old_until_its_server_hears_it) {
  udp_servers_for_scripts scripts(&the_servers);
  EXPECT_EQ(scripts.heard_age_s(4), udp_servers_for_scripts::kNeverHeard) << "no servers yet";
  EXPECT_TRUE(scripts.download_asked(4));
  scripts.start_download(4);  // nothing to ask: no crash, no server made

  queued_gui gui;
  recording_window window;
  one_motors_log logs;
  wifi_on_rows rows;
  udp_robot_link_set links{&gui, &window, &logs, &rows};
  fake_robot robot;
  udp_robot_server_options o;
  o.bind_address = "127.0.0.1";
  o.robot_port = robot.port();
  o.links = &links;
  std::mt19937 random{std::random_device{}()};
  const uint16_t port = uint16_t(std::uniform_int_distribution<int>(20001, 60999)(random));
  udp_robot_servers servers(port, o);
  g_servers = &servers;
  trobot_vodudoduz_parameters_robot record(4);
  ASSERT_TRUE(servers.announce_step(record, 100.0));
  tudp_robot_server_thread* server = servers.server(4);
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(wait_until([&] { return server->serving() || server->ended(); }));
  if (!server->serving()) {
    g_servers = nullptr;
    GTEST_SKIP() << "the random port pair was taken";
  }
  EXPECT_EQ(scripts.heard_age_s(4), udp_servers_for_scripts::kNeverHeard) << "a server that heard nothing";
  EXPECT_EQ(scripts.heard_age_s(9), udp_servers_for_scripts::kNeverHeard) << "another robot has no server";
  EXPECT_TRUE(scripts.download_asked(9));

  robot.talk_to(port);
  // Heard only once the server has announced to the robot.
  ASSERT_TRUE(wait_until([&] { return robot.count(kAnnounce) >= 1; }));
  robot.send(bytes{0x03, 0x01});  // a keep-alive
  ASSERT_TRUE(wait_until([&] { return server->last_heard() != 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_GE(scripts.heard_age_s(4), 0.2) << "seconds";
  EXPECT_LT(scripts.heard_age_s(4), 10);
  g_servers = nullptr;
  servers.stop_all();
}

// A robot's text lines go to the Kubrel-2 handler's motors log and to no other handler's.
TEST(kubrel2_motors_logs, only_the_kubrel_2_handler_keeps_a_motors_log) {
  kubrel2_motors_logs logs;
  for (payload_class c : {payload_class::plain, payload_class::q58, payload_class::kubrel, payload_class::kubrel2,
                          payload_class::rovik_info, payload_class::imu_lock}) {
    const std::shared_ptr<tuser_payload> handler = make_user_payload(c);
    ASSERT_NE(handler, nullptr) << int(c);
    tmotors_log* log = logs.motors_log_of(*handler);
    if (c != payload_class::kubrel2) {
      EXPECT_EQ(log, nullptr) << int(c);
      continue;
    }
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log, &dynamic_cast<tkubrel2_payload&>(*handler).motors_log) << "the handler's own log";
  }
}

}  // namespace
}  // namespace vz
