// The map loading window's erase before a new map, through the queue and the library to the
// simulated network: the awake beacons chosen go in the erase's address mask, the sleeping
// ones leave the network and their submaps instead; the beacons still to be woken.
#include "map/links/load_map_form_links_on_device_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/util/message_dlg.h"
#include "devices/blocks/network_fixture.h"
#include "map/data/submap_model.h"
#include "map/files/map_load.h"
#include "tests/map/data/quiet_submaps_links.h"
#include "wire/misc_commands.h"
#include "wire/registers.h"

using namespace vz;

namespace {

constexpr uint8_t kBeaconType = 30;


class load_map_form_links_on_device_list_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    saved_box_ = message_box_hook();
    message_box_hook() = [this](const std::string& text, int, int) {
      questions.push_back(text);
      return res_yes;
    };
    main_submaps().clear(true);
    main_submaps().set_links(&quiet_);
  }
  void TearDown() override {
    main_submaps().clear(true);
    main_submaps().set_links(nullptr);
    message_box_hook() = saved_box_;
    network_test::TearDown();
  }
  std::vector<std::string> questions;

 private:
  testsupport::quiet_submaps_links quiet_;
  message_box_fn saved_box_;
};

TEST_F(load_map_form_links_on_device_list_test, awake_beacons_are_erased_and_sleeping_ones_leave_the_network) {
  load_map_form_links_on_device_list links(&list_of_test);
  confirmed(9, kBeaconType);
  trobot_vodudoduz_parameters* asleep = confirmed(12, kBeaconType);
  asleep->sleeping = true;
  trobot_vodudoduz_parameters* absent = list.device(20);  // never answered
  tsubmap* s = main_submaps().add_submap(1, false);
  for (uint8_t a : {9, 12}) s->add_beacon(a);

  EXPECT_TRUE(links.needs_waking(12));
  EXPECT_TRUE(links.needs_waking(20));
  EXPECT_FALSE(links.needs_waking(9));

  ASSERT_EQ(links.erase_then_load({9, 12, 20}), load_map_form_links::erase_outcome::sent);
  drain();
  EXPECT_EQ(questions, (std::vector<std::string>{"Erase map in modem?"}));
  std::vector<devsim::command_registers::command> erases;
  for (const auto& c : accepted(kPortUnit, tessaro::protocol::kRegMisc))
    if (c.code == tessaro::protocol::misc::kEraseMap) erases.push_back(c);
  ASSERT_EQ(erases.size(), 1u);
  // The mode byte, then one bit per address: bit (address mod 8) of byte (address / 8).
  std::vector<uint8_t> mask(32, 0);
  mask[1] = 1u << 1;  // address 9
  ASSERT_GE(erases[0].args.size(), 33u);
  EXPECT_EQ(erases[0].args[0], 0);
  EXPECT_EQ(std::vector<uint8_t>(erases[0].args.begin() + 1, erases[0].args.begin() + 33), mask);

  EXPECT_FALSE(asleep->active);
  EXPECT_EQ(s->find_beacon(12), nullptr);
  EXPECT_NE(s->find_beacon(9), nullptr);
  EXPECT_FALSE(absent->active);

  tested_list = nullptr;
  EXPECT_EQ(links.erase_then_load({9}), load_map_form_links::erase_outcome::not_sent);
  EXPECT_FALSE(links.needs_waking(9));
}

// Before the operator's yes nothing goes out: a "No" leaves the sleeping beacons in the
// network and their submaps, and sends no erase.
TEST_F(load_map_form_links_on_device_list_test, a_declined_erase_sends_nothing_and_keeps_the_sleeping_beacons) {
  load_map_form_links_on_device_list links(&list_of_test);
  confirmed(9, kBeaconType);
  trobot_vodudoduz_parameters* asleep = confirmed(12, kBeaconType);
  asleep->sleeping = true;
  tsubmap* s = main_submaps().add_submap(1, false);
  s->add_beacon(12);
  message_box_hook() = [this](const std::string& text, int, int) {
    questions.push_back(text);
    return res_no;
  };
  EXPECT_EQ(links.erase_then_load({9, 12}), load_map_form_links::erase_outcome::declined);
  drain();
  EXPECT_EQ(questions, (std::vector<std::string>{"Erase map in modem?"}));
  EXPECT_TRUE(accepted(kPortUnit, tessaro::protocol::kRegMisc).empty());
  EXPECT_TRUE(asleep->active);
  EXPECT_NE(s->find_beacon(12), nullptr);
}

// The reload armed before the erase waits while the erase command is queued at device 0 and
// becomes due once it has gone; without device 0's list it is due at once.
TEST_F(load_map_form_links_on_device_list_test, the_reload_waits_for_the_erase_to_leave_the_queue) {
  load_map_form_links_on_device_list links(&list_of_test);
  confirmed(9, kBeaconType);
  tmap_load load;
  settle_map_erase_reload(load, &list);
  EXPECT_FALSE(load.reload_requested) << "nothing armed";

  load.arm_reload("next.ini", 0);
  settle_map_erase_reload(load, &list);
  EXPECT_TRUE(load.reload_requested) << "no erase was ever queued";

  load.arm_reload("next.ini", 0);
  ASSERT_EQ(links.erase_then_load({9}), load_map_form_links::erase_outcome::sent);
  settle_map_erase_reload(load, &list);
  EXPECT_TRUE(load.reload_armed);
  EXPECT_FALSE(load.reload_requested);
  drain();
  settle_map_erase_reload(load, &list);
  EXPECT_FALSE(load.reload_armed);
  EXPECT_TRUE(load.reload_requested);

  load.arm_reload("next.ini", 0);
  settle_map_erase_reload(load, nullptr);
  EXPECT_TRUE(load.reload_requested);
}

}  // namespace
