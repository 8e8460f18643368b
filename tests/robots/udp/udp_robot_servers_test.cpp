// The robot records' announcement step: when a record gets its server and announces, the
// one 5 s spacing over all records, and the server following a replaced payload handler.
#include "robots/udp/udp_robot_servers.h"

#include <gtest/gtest.h>

#include <random>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/udp/udp_robots_on_records.h"
#include "robots/payload/user_payload.h"
#include "tests/robots/udp/fake_robot.h"

namespace vz {
namespace {

using namespace testing_udp;
using namespace udp_robot_protocol;

class settable_wifi_rows : public robot_wifi_rows {
 public:
  robot_wifi_state wifi_state(trobot_vodudoduz_parameters& robot) override {
    robot_wifi_state s = state;
    asked.push_back(robot.radio_address);
    return s;
  }
  robot_wifi_state state{true, true, true, true, "127.0.0.1"};
  std::vector<int32_t> asked;
};

class udp_robot_servers_test : public ::testing::Test {
 protected:
  udp_robot_servers_test() : links_{&gui, &window, &logs, &rows} {}

  // Servers on a free port pair of loopback, announcing to the fake robot.
  std::unique_ptr<udp_robot_servers> make_servers() {
    udp_robot_server_options o;
    o.bind_address = "127.0.0.1";
    o.robot_port = robot.port();
    o.links = &links_;
    std::mt19937 random{std::random_device{}()};
    port = uint16_t(std::uniform_int_distribution<int>(20001, 60999)(random));
    return std::make_unique<udp_robot_servers>(port, o);
  }

  queued_gui gui;
  recording_window window;
  one_motors_log logs;
  settable_wifi_rows rows;
  udp_robot_link_set links_;
  fake_robot robot;
  uint16_t port = 0;
};

TEST_F(udp_robot_servers_test, a_record_announces_only_with_wifi_on_and_its_address_shown) {
  struct {
    const char* name;
    robot_wifi_state state;
    bool announces;
  } cases[] = {
      {"all there", {true, true, true, true, "127.0.0.1"}, true},
      {"no network settings yet", {false, true, true, true, "127.0.0.1"}, false},
      {"group row hidden", {true, false, true, true, "127.0.0.1"}, false},
      {"Wi-Fi off", {true, true, false, true, "127.0.0.1"}, false},
      {"own address not applicable", {true, true, true, false, "127.0.0.1"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto servers = make_servers();
    trobot_vodudoduz_parameters_robot record(4);
    rows.state = c.state;
    EXPECT_EQ(servers->announce_step(record, 100.0), c.announces);
    EXPECT_EQ(servers->server(4) != nullptr, c.announces);
    // Nothing announced leaves the 5 s spacing alone.
    rows.state = {true, true, true, true, "127.0.0.1"};
    EXPECT_EQ(servers->announce_step(record, 101.0), !c.announces);
  }
}

TEST_F(udp_robot_servers_test, one_announcement_every_five_seconds_over_all_records) {
  auto servers = make_servers();
  trobot_vodudoduz_parameters_robot a(4), b(9);
  a.user_payload = make_user_payload(payload_class::kubrel2);

  EXPECT_TRUE(servers->announce_step(a, 100.0));
  EXPECT_FALSE(servers->announce_step(b, 104.9));  // a's announcement counts for b too
  EXPECT_EQ(servers->server(9), nullptr);
  EXPECT_TRUE(servers->announce_step(b, 105.0));
  EXPECT_FALSE(servers->announce_step(a, 109.0));
  EXPECT_TRUE(servers->announce_step(a, 110.0));

  tudp_robot_server_thread* first = servers->server(4);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->port(), port);
  EXPECT_EQ(first->robot_address(), 4);
  // Made once and kept.
  EXPECT_TRUE(servers->announce_step(a, 200.0));
  EXPECT_EQ(servers->server(4), first);
  // Both records asked for the same ports: whichever bound them first serves, the other
  // thread has ended.
  tudp_robot_server_thread* second = servers->server(9);
  ASSERT_NE(second, nullptr);
  const auto settled = [](tudp_robot_server_thread* s) { return s->serving() || s->ended(); };
  ASSERT_TRUE(wait_until([&] { return settled(first) && settled(second); }));
  if (!first->serving() && !second->serving()) GTEST_SKIP() << "the random port pair was taken";
  EXPECT_NE(first->serving(), second->serving());
  // Announcements raised before the thread took the last one go out as one.
  ASSERT_TRUE(wait_until([&] { return robot.count(kAnnounce) >= 1; }));
  const size_t sent = robot.count(kAnnounce);
  EXPECT_TRUE(servers->announce_step(b, 300.0));
  EXPECT_TRUE(servers->announce_step(a, 305.0));
  ASSERT_TRUE(wait_until([&] { return robot.count(kAnnounce) >= sent + 1; }));
}

udp_robot_servers* g_servers = nullptr;
trobots_list* g_list = nullptr;
udp_robot_servers* servers_of_test() { return g_servers; }
trobots_list* list_of_test() { return g_list; }

// The system check's step reaches the servers with the robot record at the address; without
// the servers or the device list nothing is announced.
TEST_F(udp_robot_servers_test, the_system_checks_step_announces_from_the_robot_record_at_the_address) {
  auto servers = make_servers();
  trobots_list list;
  udp_robot_announcer checks(&servers_of_test, &list_of_test);
  checks.start_udp_link(4);
  g_servers = servers.get();
  checks.start_udp_link(4);
  EXPECT_EQ(servers->server(4), nullptr) << "no device list";
  g_servers = nullptr;
  g_list = &list;
  checks.start_udp_link(4);
  EXPECT_TRUE(rows.asked.empty()) << "no servers";

  g_servers = servers.get();
  checks.start_udp_link(4);
  tudp_robot_server_thread* server = servers->server(4);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->robot_address(), 4);
  EXPECT_EQ(rows.asked, (std::vector<int32_t>{list.robot(4)->radio_address}));
  ASSERT_TRUE(wait_until([&] { return robot.count(kAnnounce) >= 1; }));
  g_servers = nullptr;
  g_list = nullptr;
}

TEST_F(udp_robot_servers_test, text_lines_follow_a_replaced_payload_handler) {
  // The server asks from its thread while the test reads.
  struct per_handler_logs : udp_robot_motors_logs {
    tmotors_log* motors_log_of(tuser_payload& p) override {
      std::lock_guard g(lock);
      return p.kind() == payload_class::kubrel2 ? &logs[&p] : nullptr;
    }
    size_t count(const std::shared_ptr<tuser_payload>& p) {
      std::lock_guard g(lock);
      return logs[p.get()].count();
    }
    std::mutex lock;
    std::map<tuser_payload*, tmotors_log> logs;
  } handler_logs;
  links_.motors_logs = &handler_logs;

  auto servers = make_servers();
  trobot_vodudoduz_parameters_robot record(4);
  record.user_payload = make_user_payload(payload_class::kubrel2);
  const std::shared_ptr<tuser_payload> old_handler = record.user_payload;
  ASSERT_TRUE(servers->announce_step(record, 100.0));
  tudp_robot_server_thread* server = servers->server(4);
  ASSERT_TRUE(wait_until([&] { return server->serving() || server->ended(); }));
  if (!server->serving()) GTEST_SKIP() << "the random port pair was taken";
  robot.talk_to(server->port());
  // The server listens to the robot only once it has announced to it: a line sent before
  // that is dropped as a stranger's.
  ASSERT_TRUE(wait_until([&] { return robot.count(kAnnounce) >= 1; }));

  robot.send(text_line("old", 3));
  ASSERT_TRUE(wait_until([&] { return handler_logs.count(old_handler) == 1; }));

  // The record's handler is replaced (its device sent records of another model, then of
  // this one again); the server drops the old one with the next announcement.
  record.user_payload = make_user_payload(payload_class::kubrel2);
  ASSERT_TRUE(servers->announce_step(record, 105.0));
  robot.send(text_line("new", 3));
  ASSERT_TRUE(wait_until([&] { return handler_logs.count(record.user_payload) == 1; }));
  EXPECT_EQ(handler_logs.count(old_handler), 1u);
  gui.drain();
  servers->stop_all();
  EXPECT_EQ(servers->server(4), nullptr);
}

}  // namespace
}  // namespace vz
