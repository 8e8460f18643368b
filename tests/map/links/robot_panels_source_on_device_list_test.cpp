// The map's top buttons as the device list and the map data answer them: the first-start
// assistant's steps from device 0, the first submap's two members on the map and the first
// awake robot; the service zone offered for the selected submap, its acceptance reaching
// the simulated modem as the submap's block, and its refusal kept with the submap.
#include "map/links/robot_panels_source_on_device_list.h"

#include <gtest/gtest.h>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_fixture.h"
#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "tests/program/wiring/main_submaps_for_modem.h"

using namespace vz;

namespace {

constexpr uint16_t kSubmapRegister = 0x6000;
constexpr uint8_t kBeaconType = 30;

// The robot window's share is the wiring's; here it answers as if there were none.
struct panels_without_robot_window : robot_panels_source_on_device_list {
  bool robot_edition() override { return false; }
  void upload_program(const std::vector<std::string>&) override {}
  bool robot_window_visible() override { return false; }
  void open_robot_control() override {}
  void run_robot_program() override {}
};

class robot_panels_source_on_device_list_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    network_submaps_link() = &model;
    submap_writes_ready();
    main_submaps().clear(true);
    set_current_map_view(&view);
  }
  void TearDown() override {
    set_current_map_view(nullptr);
    main_submaps().clear(true);
    network_test::TearDown();
  }
  // A two-beacon submap with its members placed on the map, selected.
  tsubmap& two_beacon_submap(int32_t id, tvector_3d first, tvector_3d second) {
    tsubmap* s = main_submaps().add_submap(id, false);
    s->add_beacon(21);
    s->add_beacon(22);
    view.get_or_create_device_item(21, 0)->set_map_position(first);
    view.get_or_create_device_item(22, 0)->set_map_position(second);
    main_submaps().select_submap(s);
    return *s;
  }
  testsupport::main_submaps_for_modem model;
  trobot_map_view view;
  panels_without_robot_window panels;
};

}  // namespace

TEST_F(robot_panels_source_on_device_list_test, the_assistant_reads_each_step_from_the_devices_and_the_map) {
  robot_wizard_facts f = panels.wizard_facts();
  EXPECT_TRUE(f.modem_active);
  EXPECT_FALSE(f.has_submap);
  EXPECT_EQ(robot_wizard_next_step(f), kWizardMap);

  tsubmap& s = two_beacon_submap(4, {0, 0, 0}, {2, 0, 0});
  s.starting_beacons[0] = 22;
  f = panels.wizard_facts();
  EXPECT_EQ(f.members, 2);
  ASSERT_TRUE(f.member0 && f.member1);
  EXPECT_DOUBLE_EQ(f.member1->x, 2);
  EXPECT_EQ(robot_wizard_next_step(f), kWizardFreeze);

  main_submaps().set_map_frozen_flag(true);
  trobot_vodudoduz_parameters_robot* robot = list.robot(5);
  robot->active = true;
  f = panels.wizard_facts();
  EXPECT_TRUE(f.awake_robot);
  EXPECT_EQ(robot_wizard_next_step(f), kWizardRobotOn) << "the robot's identity is not read yet";
  robot->rows.cpu_id->clear_no_data();
  EXPECT_EQ(robot_wizard_next_step(panels.wizard_facts()), kWizardStart);

  // The test program starts at the submap's starting beacon, the second member here.
  tvector_2d starting, other;
  bool mirror = true;
  ASSERT_TRUE(panels.test_program_beacons(starting, other, mirror));
  EXPECT_DOUBLE_EQ(starting.x, 2);
  EXPECT_DOUBLE_EQ(other.x, 0);
  EXPECT_FALSE(mirror);

  d0->active = false;
  EXPECT_EQ(robot_wizard_next_step(panels.wizard_facts()), kWizardModem);
}

TEST_F(robot_panels_source_on_device_list_test,
       an_accepted_zone_reaches_the_modem_and_a_declined_one_is_not_offered_again) {
  tsubmap& s = two_beacon_submap(4, {0, 0, 0}, {2, 0, 0});
  s.starting_beacons[0] = 21;
  auto_zone_facts f = panels.zone_facts();
  EXPECT_TRUE(f.submap_selected);
  EXPECT_TRUE(f.first_is_starting_beacon);
  EXPECT_FALSE(f.has_service_points);
  ASSERT_EQ(f.members.size(), 2u);
  ASSERT_TRUE(f.members[1]);
  EXPECT_DOUBLE_EQ(f.members[1]->x, 2);

  const std::vector<tvector_3d> zone{{0, 0.4, 0}, {2, 0.4, 0}, {2, 2.4, 0}, {0, 2.4, 0}};
  const std::vector<uint8_t> before = sim.net.modem().get_register(uint16_t(kSubmapRegister + 4));
  panels.apply_service_zone(zone);
  drain();
  EXPECT_EQ(s.service_area.size(), 4u);
  EXPECT_TRUE(panels.zone_facts().has_service_points) << "no offer once the submap has a zone";
  EXPECT_NE(sim.net.modem().get_register(uint16_t(kSubmapRegister + 4)), before) << "the submap's block was written";

  tsubmap& other = two_beacon_submap(5, {0, 0, 0}, {2, 0, 0});
  panels.cancel_service_zone_offer();
  EXPECT_TRUE(other.no_auto_zone);
  EXPECT_TRUE(panels.zone_facts().no_auto_zone);
  EXPECT_FALSE(auto_service_zone(panels.zone_facts()));
}

TEST_F(robot_panels_source_on_device_list_test, the_demo_buttons_follow_device_0s_robot_mode) {
  struct row {
    uint8_t state;
    bool shown;
  } rows[] = {{0, false}, {1, true}, {2, true}, {3, false}};
  for (const row& r : rows) {
    d0->robot_state = r.state;
    EXPECT_EQ(panels.robot_mode(), r.shown) << int(r.state);
  }
}
