// The UDP robot server against devsim's robot on the Wi-Fi network: announced to, the
// robot keeps the server's last-heard time current and its text lines reach the motors
// log; a program and its lines go up (through lost acknowledgements too) and the lines
// come back as they went.
#include <gtest/gtest.h>

#include <numeric>

#include "robots/payload/user_payload.h"
#include "robots/udp/udp_robot_server.h"
#include "tests/robots/udp/fake_robot.h"
#include "tools/devsim/wifi_robot.h"

namespace vz {
namespace {

using namespace testing_udp;

constexpr int32_t kRobot = 12;

class udp_robot_devsim_test : public ::testing::Test {
 protected:
  udp_robot_devsim_test() : links_{&gui, &window, &logs, &shared_stand_in<robot_wifi_rows_stand_in>()} {
    window.controlled = kRobot;
  }

  std::unique_ptr<tudp_robot_server_thread> start() { return start_loopback_server(kRobot, robot.port(), &links_); }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(robot.start(0, &error)) << error;
  }

  queued_gui gui;
  recording_window window;
  one_motors_log logs;
  udp_robot_link_set links_;
  devsim::wifi_robot robot;
};

TEST_F(udp_robot_devsim_test, an_announced_robot_is_heard_and_its_texts_are_logged) {
  auto server = start();
  ASSERT_TRUE(server);
  EXPECT_EQ(server->last_heard(), 0);
  server->announce("127.0.0.1");
  ASSERT_TRUE(wait_until([&] { return robot.announcements() == 1; }));
  // Its keep-alives come every second from then on.
  ASSERT_TRUE(wait_until([&] { return server->last_heard() != 0; }, std::chrono::seconds(5)));
  const double first = server->last_heard();
  ASSERT_TRUE(wait_until([&] { return server->last_heard() > first; }, std::chrono::seconds(5)));
  EXPECT_EQ(logs.log.count(), 0u);

  robot.send_text("odometry CPU restarted");
  ASSERT_TRUE(wait_until([&] { return logs.log.count() == 1; }));
  EXPECT_EQ(logs.log.items()[0].text, "odometry CPU restarted");
}

TEST_F(udp_robot_devsim_test, a_program_and_its_lines_go_up_and_the_lines_come_back) {
  auto server = start();
  ASSERT_TRUE(server);
  server->announce("127.0.0.1");
  ASSERT_TRUE(wait_until([&] { return robot.announcements() == 1; }));

  bytes program(2600);
  std::iota(program.begin(), program.end(), uint8_t(1));
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i) lines.push_back("MOVE(" + std::to_string(i * 17) + ", " + std::string(size_t(i % 9), 'x') + ")");
  lines.push_back("");
  lines.push_back(std::string(255, 'L'));
  // Two acknowledgements lost on the way: their datagrams go again.
  robot.lose_acknowledgements(2);
  server->start_upload(program, lines);
  ASSERT_TRUE(wait_until([&] { return server->transfers_done() == 1; }));
  EXPECT_TRUE(server->transfer_ok());
  EXPECT_EQ(robot.program(), program);
  EXPECT_EQ(robot.lines(), lines);

  server->start_download();
  ASSERT_TRUE(wait_until([&] { return server->transfers_done() == 2; }));
  EXPECT_TRUE(server->transfer_ok());
  EXPECT_EQ(server->lines(), lines);
  gui.drain();
  EXPECT_EQ(window.uploads, std::vector<bool>{true});
  ASSERT_EQ(window.scripts.size(), 1u);
  EXPECT_EQ(window.scripts[0], lines);
}

}  // namespace
}  // namespace vz
