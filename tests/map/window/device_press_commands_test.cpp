// What a press on a device of the map starts in the device list, through the program's
// queue and the library to the simulated network: the report of a pressed beacon to the
// modem (misc command 33) by the submap rule, the wait for device 0's submap write, and
// the double click's sleep or wake.
#include <gtest/gtest.h>

#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_fixture.h"
#include "map/data/submap_model.h"
#include "map/links/map_device_commands_on_device_list.h"
#include "tests/program/wiring/main_submaps_for_modem.h"
#include "tools/devsim/command_registers.h"
#include "wire/registers.h"

using namespace vz;
namespace proto = tessaro::protocol;

namespace {

constexpr uint8_t kBeaconType = 30;

class device_press_commands : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    main_submaps().clear(true);
  }
  void TearDown() override {
    main_submaps().clear(true);
    network_test::TearDown();
  }
  map_position_rules_stand_in rules;
  map_device_commands_on_device_list commands{rules};
};

}  // namespace

// The modem hears of a beacon only when the submap rule lets it: a beacon of two submaps,
// of a frozen submap or of a submap that shares no member with another.
TEST_F(device_press_commands, a_pressed_beacon_reaches_the_modem_by_the_submap_rule) {
  tsubmaps_list& submaps = main_submaps();
  for (auto [id, members] : {std::pair{1, std::vector<uint8_t>{10, 11}}, std::pair{2, std::vector<uint8_t>{11, 12}},
                             std::pair{3, std::vector<uint8_t>{20, 21}}}) {
    tsubmap* s = submaps.add_submap(id, false);
    for (uint8_t m : members) s->add_beacon(m);
  }
  struct row {
    int32_t address;
    bool reported;
  } rows[] = {{10, false}, {11, true}, {20, true}, {99, false}, {-1, false}, {300, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.address);
    const size_t before = accepted(255, proto::kRegMisc).size();
    EXPECT_EQ(commands.report_pressed_beacon(r.address), r.reported);
    drain();
    const auto misc = accepted(255, proto::kRegMisc);  // device 0, asked as the unit on the port
    ASSERT_EQ(misc.size(), before + (r.reported ? 1 : 0));
    if (!r.reported) continue;
    EXPECT_EQ(misc.back().code, 33);
    ASSERT_FALSE(misc.back().args.empty());
    EXPECT_EQ(misc.back().args[0], r.address);
  }
  submaps.find_submap(1)->set_frozen(true);
  EXPECT_TRUE(commands.report_pressed_beacon(10));
}

// The press waits while device 0's submap write is queued or a whole-list write walks the
// submaps.
TEST_F(device_press_commands, the_submap_write_of_device_0_is_waited_for_until_it_went_out) {
  testsupport::main_submaps_for_modem model;
  network_submaps_link() = &model;  // the fixture puts its own back
  submap_writes_ready();
  tsubmaps_list& submaps = main_submaps();
  submaps.select_submap(submaps.add_submap(4, false));
  EXPECT_FALSE(commands.submap_write_waiting());
  ASSERT_TRUE(write_submap_params(*d0, 0, false, 0));
  EXPECT_TRUE(commands.submap_write_waiting());
  drain();
  EXPECT_FALSE(commands.submap_write_waiting());
  d0->submap_write_state = 1;
  EXPECT_TRUE(commands.submap_write_waiting());
  d0->submap_write_state = 0;
}

// The double click puts an awake device to sleep and wakes a sleeping one (its use box
// ticked on the way).
TEST_F(device_press_commands, the_double_click_puts_an_awake_beacon_to_sleep_and_wakes_a_sleeping_one) {
  trobot_vodudoduz_parameters* beacon = confirmed(21, kBeaconType);
  commands.toggle_device_sleep(21);
  drain();
  beacon->sleeping = true;
  if (beacon->use_checkbox) beacon->use_checkbox->checked = false;
  commands.toggle_device_sleep(21);
  drain();
  const auto powers = accepted(21, proto::kRegSleep);
  ASSERT_EQ(powers.size(), 2u);
  EXPECT_EQ(powers[0].code, 0);
  EXPECT_EQ(powers[1].code, 2);
  if (beacon->use_checkbox) EXPECT_TRUE(beacon->use_checkbox->checked);
  commands.toggle_device_sleep(77);  // no such device
  drain();
  EXPECT_TRUE(accepted(77, proto::kRegSleep).empty());
}
