// The side windows' device list through the queue and the library to the simulated network:
// the forced search and the automatic detection reach device 0 as their numbered commands,
// the wake of the found beacons marks them and wakes the network; the detection looks at
// device 0 as it stands at each tick.
#include "map/links/map_side_devices_on_device_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "base/state/build_profile.h"
#include "devices/blocks/network_fixture.h"
#include "devices/params/choice_rows.h"
#include "tools/devsim/command_registers.h"
#include "wire/registers.h"

using namespace vz;

namespace {

constexpr uint8_t kBeaconType = 30;

Tvodudoduz_graph_form* no_window() { return nullptr; }

class map_side_devices_on_device_list_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    saved_params_ = gparams();
  }
  void TearDown() override {
    gparams() = saved_params_;
    network_test::TearDown();
  }
  std::vector<int> misc_codes() {
    std::vector<int> out;
    for (const auto& c : accepted(kPortUnit, tessaro::protocol::kRegMisc)) out.push_back(c.code);
    return out;
  }
  map_side_devices_on_device_list devices{&list_of_test, &no_window};

 private:
  global_params saved_params_;
};

TEST_F(map_side_devices_on_device_list_test, the_forced_search_and_the_wake_of_what_it_found_reach_the_network) {
  masks_known();
  trobot_vodudoduz_parameters* found = confirmed(5, kBeaconType);
  trobot_vodudoduz_parameters* left_out = confirmed(6, kBeaconType);
  EXPECT_FALSE(devices.wake_in_progress());

  devices.send_beacon_search();
  drain();
  const auto search = accepted(kPortUnit, tessaro::protocol::kRegMisc);
  ASSERT_EQ(search.size(), 1u);
  EXPECT_EQ(search[0].code, kForcedSearchCommand);
  EXPECT_EQ(search[0].args.at(0), kForcedSearchPayload);

  // The connected list: the active records other than device 0.
  std::vector<int> connected;
  for (const found_beacon& b : devices.connected_beacons()) connected.push_back(b.address);
  EXPECT_EQ(connected, (std::vector<int>{5, 6}));

  const size_t before_wake = sim.net.request_count();
  devices.wake_beacons({{.address = 5, .selected = true}, {.address = 6, .selected = false}});
  EXPECT_TRUE(found->use_checkbox && found->use_checkbox->checked);
  EXPECT_TRUE(left_out->use_checkbox && !left_out->use_checkbox->checked);
  EXPECT_GT(found->wake_countdown, 0);
  EXPECT_GT(left_out->wake_countdown, 0);
  EXPECT_TRUE(devices.wake_in_progress());
  drain();
  // The modem takes the marks, then the whole network is told to wake.
  const auto masks = seen(tessaro::protocol::kRegMasks, before_wake);
  ASSERT_EQ(masks.size(), 1u);
  EXPECT_EQ(masks[0].address, kPortUnit);
  const auto wakes = seen(tessaro::protocol::kRegSleep, before_wake);
  ASSERT_FALSE(wakes.empty());
  EXPECT_EQ(wakes[0].address, 0);  // every device
}

// Which device 0 the automatic detection searches with, and on which draw.
TEST_F(map_side_devices_on_device_list_test, the_detection_searches_only_through_an_active_resilient_modem) {
  constexpr uint8_t kModemHw27 = 24;
  struct row {
    const char* name;
    uint8_t type;
    bool active;
    bool resilient;
    bool setting;
    int coin;
    bool running;
    bool sent;
  };
  const row rows[] = {
      {"searches on a draw of 0", kModemType, true, true, true, 0, true, true},
      {"waits on a draw of 1", kModemType, true, true, true, 1, true, false},
      {"setting off", kModemType, true, true, false, 0, false, false},
      {"modem not active", kModemType, false, true, true, 0, false, false},
      {"not resilient", kModemType, true, false, true, 0, false, false},
      {"HW v2.7 modem", kModemHw27, true, true, true, 0, false, false},
      {"a beacon on the port", kBeaconType, true, true, true, 0, false, false},
  };
  ASSERT_TRUE(current_profile().beacons_autodetect_allowed);
  ASSERT_NE(d0->rows.resiliency_mode, nullptr);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    int coin = r.coin;
    list_beacons_autodetect detection(&list_of_test, [&coin] { return coin; });
    d0->type_code = r.type;
    d0->active = r.active;
    d0->rows.resiliency_mode->set_enabled(r.resilient);
    gparams().auto_detecting_beacons = r.setting;
    const size_t before = misc_codes().size();
    detection.tick();
    drain();
    EXPECT_EQ(detection.running(), r.running);
    std::string status = "-";
    EXPECT_EQ(detection.status_text(status), r.running);
    EXPECT_EQ(status, r.running ? "Auto detecting beacons" : "-");
    const std::vector<int> codes = misc_codes();
    ASSERT_EQ(codes.size(), before + (r.sent ? 1 : 0));
    if (r.sent) EXPECT_EQ(codes.back(), kAutodetectSearchCommand);
  }
  d0->type_code = kModemType;
  d0->active = true;
}

}  // namespace
