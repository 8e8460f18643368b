// devsim's Kubrel-2 robot reports on its own through the modem on the port, whose queue of
// user payloads is short: while the modem still holds a few of its records the robot sends
// no more, and once the workstation fetched them it goes on, so a workstation that does not
// poll meets a bounded queue rather than an endless one.
#include <gtest/gtest.h>

#include <vector>

#include "tessaro/transport/frame.h"
#include "tools/devsim/map_registers.h"
#include "tools/devsim/robot_selftest.h"
#include "tools/devsim/sim_network.h"
#include "wire/registers.h"

using namespace devsim;

namespace {

constexpr uint8_t kRovikAddress = 9, kModemOnPort = 255;

// One user payload answer fetched from the modem: source, then the record's type code.
struct fetched {
  int source = -1;
  int code = -1;
};

fetched fetch_payload(sim_network& net) {
  uint8_t data[256] = {};
  uint8_t frame[tessaro::kFrameBufferSize];
  const auto t = tessaro::request_template::read(tessaro::protocol::kRegUserPayload, 132, 1);
  const size_t n = tessaro::build_request_frame(kModemOnPort, t, data, false, frame);
  const auto out = net.handle(frame, n);
  if (out.size() != 1 || out[0].bytes.size() < 3 + 8 || out[0].bytes[1] != 0x03) return {};
  const uint8_t* a = out[0].bytes.data() + 3;
  return {a[4], a[6] | a[7] << 8};
}

}  // namespace

TEST(kubrel_robot, its_own_reports_wait_while_the_modem_still_holds_them) {
  sim_network net;
  identity rovik;
  rovik.type_code = 57;
  net.add_device(kRovikAddress, rovik);
  std::shared_ptr<robot_selftest> robot = install_kubrel2_robot(net, kRovikAddress);
  ASSERT_NE(robot, nullptr);
  map_registers& modem = *net.behaviour<map_registers>();

  ASSERT_TRUE(robot->send_own_reports());
  const size_t one_report = modem.queued_user_payloads(kModemOnPort);
  EXPECT_EQ(one_report, 3u) << "a lidar, a status and an extended record";
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(robot->send_own_reports()) << i;
  EXPECT_EQ(modem.queued_user_payloads(kModemOnPort), one_report);

  // The records come out in the order sent, each from the rovik; then the robot goes on.
  const std::vector<int> codes{0x3122, 0x3121, 0x3123};
  for (int code : codes) {
    const fetched f = fetch_payload(net);
    EXPECT_EQ(f.source, kRovikAddress);
    EXPECT_EQ(f.code, code);
  }
  EXPECT_EQ(modem.queued_user_payloads(kModemOnPort), 0u);
  EXPECT_TRUE(robot->send_own_reports());
  EXPECT_EQ(modem.queued_user_payloads(kModemOnPort), one_report);
}
