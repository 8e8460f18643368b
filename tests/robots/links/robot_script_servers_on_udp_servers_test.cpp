// The robots' servers as the scripts see them: a robot's heard age and download state by
// address (a robot never heard, or with no server, is infinitely old and has nothing left
// to wait for), over a real server on the loopback and a fake robot.
#include "robots/links/robot_script_servers_on_udp_servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "devices/records/device_record.h"
#include "robots/udp/udp_robot_servers.h"
#include "tests/robots/udp/fake_robot.h"

namespace vz {
namespace {

using namespace testing_udp;
using namespace udp_robot_protocol;

udp_robot_servers* g_servers = nullptr;
udp_robot_servers* the_servers() { return g_servers; }

class wifi_on_rows : public robot_wifi_rows {
 public:
  robot_wifi_state wifi_state(trobot_vodudoduz_parameters&) override {
    return {true, true, true, true, "127.0.0.1"};
  }
};

TEST(robot_script_servers_on_udp_servers, a_robot_is_old_until_its_server_hears_it) {
  robot_script_servers_on_udp_servers scripts(&the_servers);
  EXPECT_EQ(scripts.heard_age_s(4), robot_script_servers_on_udp_servers::kNeverHeard) << "no servers yet";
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
  EXPECT_EQ(scripts.heard_age_s(4), robot_script_servers_on_udp_servers::kNeverHeard)
      << "a server that heard nothing";
  EXPECT_EQ(scripts.heard_age_s(9), robot_script_servers_on_udp_servers::kNeverHeard)
      << "another robot has no server";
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

}  // namespace
}  // namespace vz
