// A beacon's short telemetry through the library against devsim: the answer's bytes reach
// the state answer as the device sent them, and with them the supply, temperature and
// uptime reach the record.
#include <gtest/gtest.h>

#include <vector>

#include "devices/polling/poll_request_items.h"
#include "devices/records/parameter_tree.h"
#include "tests/devices/sim_request_fixture.h"
#include "tools/devsim/beacon_supply.h"

using namespace vz;

namespace {
class short_telemetry : public testsupport::sim_request_test {};
}  // namespace

// Every answer byte but bit 0 of byte 13 comes back where the device put it, in both forms
// of the bytes from 9 on.
TEST_F(short_telemetry, the_answer_bytes_are_laid_out_again_from_the_fields) {
  for (uint8_t byte13 : {uint8_t(0b11010000), uint8_t(0b00101110)}) {
    SCOPED_TRACE(int(byte13));
    std::vector<uint8_t> sent(32);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = uint8_t(0x61 + 7 * i);
    sent[13] = byte13;
    sim.net.add_device(6, devsim::identity{});
    sim.net.device(6)->set_register(0x0003, sent);
    robot_state_data r{};
    uint8_t ok = 0;
    mb_read_beacon_short_telemetry(6, &r, &ok);
    ASSERT_EQ(ok, 1);
    short_telemetry_answer_bytes(r);
    EXPECT_EQ(std::vector<uint8_t>(r.raw_state, r.raw_state + 32), sent);
    EXPECT_EQ(std::vector<uint8_t>(r.raw_state + 32, r.raw_state + 36), std::vector<uint8_t>(4, 0));
  }
}

TEST_F(short_telemetry, a_polled_beacon_gets_its_supply_temperature_and_uptime) {
  trobot_vodudoduz_parameters* d = add(5, 56);
  devsim::set_beacon_supply(sim.net, 5, 3400);
  d->request<trobot_async_read_short_telemetry>().start();
  drain();
  EXPECT_DOUBLE_EQ(d->rows.supply_voltage->value(), 3.4);
  EXPECT_FALSE(d->rows.supply_voltage->no_data);
  EXPECT_EQ(d->rows.measured_temperature->value(), 25);
  EXPECT_TRUE(d->device_time_known);
  EXPECT_GE(d->device_time, 100u);  // devsim's uptime starts at 100 s
}
