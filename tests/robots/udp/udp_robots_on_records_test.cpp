// The robots' servers as the records see them: the Wi-Fi state read from a robot record's
// rows, and the Kubrel-2 handler's motors log for the robot's text lines.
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
