// The map's freeze presses through the program's queue and the library to the simulated
// modem: a submap freeze writes that submap's block with its frozen bit, the map freeze
// that follows sends the router block, logs the freeze and is an entry of the map's state
// history; a measurement update sends the modem its submap command.
#include "automation/links/map_freeze_links_on_devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/network_fixture.h"
#include "map/data/map_state_history.h"
#include "map/data/submap_block.h"
#include "map/data/submap_model.h"
#include "robots/payload/user_payload.h"
#include "support/fake_clock.h"
#include "tests/program/wiring/main_submaps_for_modem.h"

using namespace vz;

namespace {

constexpr uint16_t kSubmapRegister = 0x6000;

class map_freeze_through_modem : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    network_submaps_link() = &model;
    submap_writes_ready();
    main_submaps().clear(true);
  }
  void TearDown() override {
    main_submaps().clear(true);
    network_test::TearDown();
  }
  int journal_lines(const std::string& start) {
    return int(std::count_if(journal.begin(), journal.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
  }
  testsupport::main_submaps_for_modem model;
  map_freeze_links_on_devices links;
};

}  // namespace

TEST_F(map_freeze_through_modem, a_submap_freeze_then_the_map_freeze_reach_the_modem) {
  tsubmaps_list& list = main_submaps();
  tsubmap* s = list.add_submap(4, false);
  list.select_submap(s);
  freeze_press(list, links);
  drain();
  const std::vector<uint8_t> block = sim.net.modem().get_register(uint16_t(kSubmapRegister + 4));
  ASSERT_GE(block.size(), 2u);
  EXPECT_EQ(block[1] & 0x01, 0x01);  // frozen
  EXPECT_EQ(journal_lines("DEVICE-WRITE submap parameters: cpu=" + d0->mask_read_cpu + " submap=4"), 1);

  // The short button beside the frozen submap freezes the map: the router block goes out.
  const size_t history_before = map_state_history().entries().size();
  const size_t requests_before = sim.net.request_count();
  ASSERT_TRUE(short_freeze_press(list, links));
  drain();
  EXPECT_TRUE(list.map_frozen());
  EXPECT_GT(sim.net.request_count(), requests_before);
  EXPECT_EQ(journal_lines("DEVICE-WRITE router: cpu="), 1);
  ASSERT_EQ(map_state_history().entries().size(), history_before + 1);
  EXPECT_EQ(map_state_history().entries().back().kind, kStateFrozen);

  // Unfreezing the submap unfreezes the map: its block goes out without the frozen bit.
  freeze_press(list, links);
  drain();
  EXPECT_FALSE(list.map_frozen());
  EXPECT_EQ(sim.net.modem().get_register(uint16_t(kSubmapRegister + 4))[1] & 0x01, 0);
  EXPECT_EQ(journal_lines("DEVICE-WRITE router: cpu="), 2);
}

TEST_F(map_freeze_through_modem, a_measurement_update_sends_the_submap_command_and_refusals_send_nothing) {
  tsubmaps_list& list = main_submaps();
  tsubmap* s = list.add_submap(6, false);
  list.select_submap(s);
  const size_t before = sim.net.request_count();
  manual_update_press(list, links);  // automatic build mode: refused
  drain();
  EXPECT_EQ(sim.net.request_count(), before);
  s->manual_build = true;
  manual_update_press(list, links);
  drain();
  EXPECT_EQ(journal_lines("DEVICE-WRITE submap command: cpu=" + d0->mask_read_cpu + " cmd=3 submap=6"), 1);
  EXPECT_FALSE(map_state_history().map_state_flag);  // a manual update starts the flag afresh
}

namespace {

// A robot payload that has or has not brought data yet.
struct payload_with_data : tuser_payload {
  explicit payload_with_data(bool data) : data_(data) {}
  bool has_data() const override { return data_; }
  bool data_;
};

int32_t g_shown_robot = -1;
int32_t shown_robot() { return g_shown_robot; }

}  // namespace

// Freezing the map stops the robot the robot control window shows: code 3 once its payload
// brought data, else 2, with 5 s to confirm. No window, no robot shown, a robot record not
// in use (never seen) or no device record at the address: no robot is told anything.
TEST(map_freeze_robot_stop, the_shown_robot_gets_its_stop_when_the_map_freezes) {
  testsupport::fake_clock clock;
  struct stop_case {
    const char* what;
    bool getter;
    int32_t shown;
    bool robot_seen, device_at_address;
    int payload;  // -1 none, 0 without data, 1 with data
    int32_t code;  // 0: no command
  };
  const stop_case cases[] = {
      {"payload with data", true, 20, true, true, 1, 3},
      {"payload without data", true, 20, true, true, 0, 2},
      {"no payload", true, 20, true, true, -1, 2},
      {"no robot shown", true, 0, true, true, 1, 0},
      {"no window", false, 20, true, true, 1, 0},
      {"the robot record not in use", true, 20, false, true, 1, 0},
      {"no device record at the address", true, 20, true, false, 1, 0},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.what);
    trobots_list list;
    trobot_vodudoduz_parameters* device = list.device(20);
    ASSERT_NE(device, nullptr);
    device->radio_address = c.device_at_address ? 20 : 21;
    if (c.payload >= 0) device->user_payload = std::make_shared<payload_with_data>(c.payload == 1);
    if (c.robot_seen) list.robot_record(20)->active = true;
    g_shown_robot = c.shown;
    map_freeze_links_on_devices links(c.getter ? &shown_robot : nullptr);
    links.freeze_robot();
    trobot_vodudoduz_parameters_robot* robot = list.robot_record(20);
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(robot->command_code, c.code);
    EXPECT_DOUBLE_EQ(robot->command_deadline, c.code != 0 ? clock.now() + 5 : 0);
  }
  g_shown_robot = -1;
}
