// The battery test's device side through the program's queue and the library against the
// simulated network: the router block carries the test's byte to the modem and its
// completion reaches the test, the group's devices are woken while the others hear their
// routed settings again, and a beacon's telemetry voltage reaches the test while it runs.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "bench/battery/battery_links.h"
#include "devices/blocks/network_fixture.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_events.h"
#include "devices/polling/poll_request_items.h"
#include "tools/devsim/beacon_supply.h"
#include "wire/registers.h"

using namespace vz;

namespace {

constexpr uint16_t kRouterRegister = 0x5000;
constexpr uint8_t kBeaconType = 56;

// The test as the device code sees it through the device events.
class bench_fake {
 public:
  void listen(device_event_lists& events) {
    events.battery_test_running.add("battery test", [this] { return running; });
    events.battery_test_group.add("battery test", [this]() -> std::optional<int32_t> { return group; });
    events.battery_test_discharge.add("battery test", [this]() -> std::optional<bool> { return discharge; });
    events.battery_sample.add("battery test",
                              [this](int32_t address, int32_t mv) { samples.emplace_back(address, mv); });
    events.battery_modem_settings_written.add("battery test", [this] { ++written; });
  }

  bool running = false;
  int32_t group = 0;
  bool discharge = true;
  int written = 0;
  std::vector<std::pair<int32_t, int32_t>> samples;
};

}  // namespace

class battery_devices : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    bench.listen(device_events());
  }
  void read_router_once() {
    ASSERT_TRUE(read_router_params(*d0));
    drain();
    ASSERT_TRUE(d0->router_read);
  }
  std::vector<uint8_t> addresses_of(uint16_t reg, size_t since) const {
    std::vector<uint8_t> out;
    for (const auto& rq : seen(reg, since)) out.push_back(rq.address);
    return out;
  }

  static std::set<uint8_t> all_of_group(int first, int last) {
    std::set<uint8_t> out;
    for (int a = first; a <= last; ++a) out.insert(uint8_t(a));
    return out;
  }

  bench_fake bench;
};

TEST_F(battery_devices, the_router_block_tells_the_modem_the_group_and_the_mode) {
  struct row {
    bool running;
    int32_t group;
    bool discharge;
    uint8_t byte;
  };
  battery_list_devices devices(&list);
  read_router_once();
  for (const row r : {row{false, 3, true, 0x00}, row{true, 1, true, 0x80}, row{true, 1, false, 0x90},
                      row{true, 2, true, 0xA0}, row{true, 4, false, 0xF0}, row{true, 5, true, 0x84},
                      row{true, 8, true, 0xE4}, row{true, 9, true, 0x88}, row{true, 11, false, 0xD8}}) {
    SCOPED_TRACE(testing::Message() << "group " << r.group << (r.discharge ? " discharge" : " charge"));
    bench.running = r.running;
    bench.group = r.group;
    bench.discharge = r.discharge;
    const int written = bench.written;
    devices.write_modem_settings();
    EXPECT_TRUE(d0->battery_router_write_asked);
    drain();
    const std::vector<uint8_t> block = sim.net.modem().get_register(kRouterRegister);
    ASSERT_GE(block.size(), 7u);
    EXPECT_EQ(block[6], r.byte);
    EXPECT_EQ(bench.written, written + 1);
    EXPECT_FALSE(d0->battery_router_write_asked);
  }
}

// A write the modem cannot take yet keeps the request: device 0's next commit sends it.
TEST_F(battery_devices, a_refused_router_write_goes_out_with_the_next_commit) {
  battery_list_devices devices(&list);
  bench.running = true;
  bench.group = 2;
  devices.write_modem_settings();  // the block was never read: refused
  drain();
  EXPECT_EQ(bench.written, 0);
  EXPECT_TRUE(d0->battery_router_write_asked);
  read_router_once();
  d0->write_changed_blocks();
  drain();
  EXPECT_EQ(bench.written, 1);
  EXPECT_EQ(sim.net.modem().get_register(kRouterRegister)[6], 0xA0);
  EXPECT_FALSE(d0->battery_router_write_asked);
}

TEST_F(battery_devices, the_group_is_woken_and_the_other_active_devices_hear_their_routed_settings) {
  for (uint8_t a : {uint8_t(25), uint8_t(26), uint8_t(50), uint8_t(51), uint8_t(60)}) confirmed(a, kBeaconType);
  list.device(60)->active = false;
  battery_list_devices devices(&list);
  const size_t since = sim.net.request_count();
  devices.prepare_group(26, 50);
  drain();
  // Every address of the group is woken, whether the list saw the device yet or not.
  const std::vector<uint8_t> woken = addresses_of(tessaro::protocol::kRegSleep, since);
  EXPECT_EQ(std::set<uint8_t>(woken.begin(), woken.end()), all_of_group(26, 50));
  EXPECT_EQ(addresses_of(tessaro::protocol::kRegRoutedDevice, since).size(), 2u);  // 25 and 51, not 60
  EXPECT_EQ(devices.cpu_text(26), std::optional<std::string>(netgate::cpu_text(*list.device(26))));
}

TEST_F(battery_devices, a_beacon_telemetry_voltage_reaches_the_test_only_while_it_runs) {
  trobot_vodudoduz_parameters* d = add(5, kBeaconType);
  devsim::set_beacon_supply(sim.net, 5, 3712);
  d->request<trobot_async_read_short_telemetry>().start();
  drain();
  EXPECT_TRUE(bench.samples.empty());
  bench.running = true;
  d->request<trobot_async_read_short_telemetry>().start();
  drain();
  EXPECT_EQ(bench.samples, (std::vector<std::pair<int32_t, int32_t>>{{5, 3712}}));
}
