// The robot control window's UDP indicator against devsim's robot on the Wi-Fi network:
// once the robot's keep-alives reach its server the indicator shows, and the window asks
// the server once for the robot's script, which comes back from the robot; the robot's
// text lines reach the motor log list.
#include <gtest/gtest.h>

#include <QLabel>

#include "base/strings/string_table.h"
#include "robots/control/robot_control_links.h"
#include "robots/control/robot_udp_link.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/links/udp_robot_window_on_robot_window.h"
#include <QListWidget>
#include "robots/payload/user_payload.h"
#include "robots/udp/udp_robot_server.h"
#include "support/qt_app.h"
#include "tests/robots/udp/fake_robot.h"
#include "tools/devsim/wifi_robot.h"

namespace vz {
namespace {

using namespace testing_udp;

constexpr int32_t kRobot = 12;

class map_with_current_robot : public robot_control_map_stand_in {
 public:
  int32_t current_robot() override { return kRobot; }
  int32_t controlled_robot() override { return kRobot; }
};

TEST(robot_odo_form_devsim, a_heard_robot_lights_the_udp_indicator_and_its_script_is_read_once) {
  testsupport::qt_app();
  if (string_entry_count() == 0) build_string_table();
  devsim::wifi_robot robot;
  std::string error;
  ASSERT_TRUE(robot.start(0, &error)) << error;
  const std::vector<std::string> script = {"MOVE(1, 2)", "TURN(90)", "", "STOP()"};
  robot.set_lines(script);

  map_with_current_robot map;
  reset_robot_control_links();
  robot_control_links().map = &map;
  Trobot_odo_form f(nullptr, false);
  f.open_robot_panel();
  queued_gui gui;
  udp_robot_window_on_robot_window window(&f);
  one_motors_log logs;
  udp_robot_link_set links{&gui, &window, &logs, &shared_stand_in<robot_wifi_rows_stand_in>()};
  std::unique_ptr<tudp_robot_server_thread> server = start_loopback_server(kRobot, robot.port(), &links);
  ASSERT_TRUE(server);

  robot_udp_servers_view udp([&](int32_t address) { return address == kRobot ? server.get() : nullptr; });
  robot_control_links().udp = &udp;

  // Not heard yet: no indicator, nothing asked.
  f.timer3_tick();
  f.timer3_tick();
  EXPECT_FALSE(f.udp_connected_label->isVisibleTo(&f));
  EXPECT_FALSE(server->download_asked());

  server->announce("127.0.0.1");
  ASSERT_TRUE(wait_until([&] { return server->last_heard() != 0; }, std::chrono::seconds(5)));
  f.timer3_tick();
  f.timer3_tick();
  EXPECT_TRUE(f.udp_connected_label->isVisibleTo(&f));
  EXPECT_TRUE(f.udp_connected_label->styleSheet().contains("#00ff00"));
  EXPECT_TRUE(server->download_asked());
  ASSERT_TRUE(wait_until([&] { return server->transfers_done() == 1; }));
  EXPECT_TRUE(server->transfer_ok());
  EXPECT_EQ(server->lines(), script);
  // The indicator stays, and the script is not asked for again.
  f.timer3_tick();
  f.timer3_tick();
  EXPECT_TRUE(f.udp_connected_label->isVisibleTo(&f));
  EXPECT_EQ(server->transfers_done(), 1u);

  // A text line of the controlled robot reaches the motor log list on the next tick.
  robot.send_text("lidar: obstacle ahead");
  ASSERT_TRUE(wait_until([&] { return logs.log.count() == 1; }));
  gui.drain();
  EXPECT_EQ(f.status_listbox->count(), 0);  // not before the tick
  f.timer1_tick();
  ASSERT_EQ(f.status_listbox->count(), kMotorLogLines);
  EXPECT_EQ(f.status_listbox->item(1)->text(), "lidar: obstacle ahead");
  server.reset();  // joined before the window and the links go
  reset_robot_control_links();
}

}  // namespace
}  // namespace vz
