// The map's freeze presses through the program's queue and the library to the simulated
// modem: a submap freeze writes that submap's block with its frozen bit, the map freeze
// that follows sends the router block, logs the freeze and is an entry of the map's state
// history; a measurement update sends the modem its submap command.
#include "automation/commands/map_freeze_on_devices.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/network_fixture.h"
#include "map/data/map_state_history.h"
#include "map/data/submap_block.h"
#include "map/data/submap_model.h"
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
  map_freeze_on_devices links;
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
