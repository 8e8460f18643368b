/*
 * Checks the robot wizard, the automatic service zone and the demo buttons by passing hand-filled
 * facts to free functions and comparing the results. The wizard test keeps changing one struct, so
 * the order of its assignments matters, while the zone tests start from a prepared set that
 * qualifies for an offer. Panel positions can be worked out by hand because a fake text measure
 * replaces real fonts. The demo function also writes into the context it is given, so both its
 * return value and that context are checked.
 */
#include "map/window/robot_panels.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

TEST(RobotWizard, StepsFollowTheModemTheMapTheFreezeAndTheRobot) {
  robot_wizard_facts f;
  EXPECT_EQ(robot_wizard_next_step(f), kWizardModem);
  f.modem_active = true;
  EXPECT_EQ(robot_wizard_next_step(f), kWizardMap);
  f.has_submap = true;
  f.members = 2;
  f.member0 = tvector_2d{0, 0};
  f.member1 = tvector_2d{0.3, 0};
  EXPECT_EQ(robot_wizard_next_step(f), kWizardMap);  // 0.3 m is not enough
  // The distance must exceed 0.3 m: 0.31 moves on to the freeze step, where exactly 0.3 did not.
  f.member1 = tvector_2d{0.31, 0};
  EXPECT_EQ(robot_wizard_next_step(f), kWizardFreeze);
  // A third member sends the wizard back to the map step, although the two positions are still far
  // enough apart.
  f.members = 3;
  EXPECT_EQ(robot_wizard_next_step(f), kWizardMap);
  f.members = 2;
  f.member0.reset();  // a member without a placed item
  EXPECT_EQ(robot_wizard_next_step(f), kWizardMap);
  f.member0 = tvector_2d{0, 0};
  f.map_frozen = true;
  EXPECT_EQ(robot_wizard_next_step(f), kWizardRobotOn);
  f.awake_robot = true;
  EXPECT_EQ(robot_wizard_next_step(f), kWizardRobotOn);  // not identified yet
  f.robot_identified = true;
  EXPECT_EQ(robot_wizard_next_step(f), kWizardStart);
}

TEST(RobotWizard, TheTestProgramIsARectangleBesideTheBeaconLine) {
  const std::vector<std::string> expected{"W01(100,-200,27)", "W02(300,-200,27)", "W03(300,-400,27)",
                                          "W04(100,-400,27)", "W05(100,-200,27)", "Run forever"};
  // Positions are in metres and the program in centimetres. On this 4 m base, x = 100 and 300 lie
  // 1 m in from the beacons, and y = -200 and -400 lie 2 m and 4 m off the line. W05 repeats W01
  // to close the loop.
  EXPECT_EQ(robot_test_program({0, 0}, {4, 0}, false), expected);
  // Mirrored, the beacons change roles and the rectangle lies on the other side.
  EXPECT_EQ(robot_test_program({4, 0}, {0, 0}, true), expected);
  // Swapped without mirroring, the start is 1 m in from (4, 0), so x = 300, and the side flips to
  // positive y.
  EXPECT_EQ(robot_test_program({4, 0}, {0, 0}, false).front(), "W01(300,200,27)");
}

auto_zone_facts offer_ready() {
  auto_zone_facts f;
  f.submaps_exist = f.submap_selected = f.distances_good = true;
  f.first_is_starting_beacon = true;
  f.members = {tvector_2d{0, 0}, tvector_2d{4, 0}};
  return f;
}

TEST(AutoServiceZone, PairZoneBesideTheTwoBeacons) {
  const auto zone = auto_service_zone(offer_ready());
  ASSERT_TRUE(zone);
  ASSERT_EQ(zone->size(), 4u);
  // The zone reaches 0.6 past both beacons and spans 0.8 to 4.8 off their line.
  const double expected[4][2] = {{-0.6, -0.8}, {4.6, -0.8}, {4.6, -4.8}, {-0.6, -4.8}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR((*zone)[size_t(i)].x, expected[i][0], 1e-6) << i;
    EXPECT_NEAR((*zone)[size_t(i)].y, expected[i][1], 1e-6) << i;
    EXPECT_EQ((*zone)[size_t(i)].z, 0);
    // A double survives the trip through float unchanged only if it already held a float value.
    EXPECT_EQ((*zone)[size_t(i)].x, double(float((*zone)[size_t(i)].x)));  // single precision
  }
}

TEST(AutoServiceZone, BoxZoneGrowsTheMembersBoxByThirtyPercent) {
  auto_zone_facts f = offer_ready();
  f.members = {tvector_2d{0, 0}, tvector_2d{4, 0}, tvector_2d{2, 2}};
  const auto zone = auto_service_zone(f);
  ASSERT_TRUE(zone);
  // The members' box is 4 by 2, so 30% adds 1.2 on the left and right and 0.6 below and above.
  const double expected[4][2] = {{-1.2, -0.6}, {-1.2, 2.6}, {5.2, 2.6}, {5.2, -0.6}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR((*zone)[size_t(i)].x, expected[i][0], 1e-6) << i;
    EXPECT_NEAR((*zone)[size_t(i)].y, expected[i][1], 1e-6) << i;
  }
  f.members[2].reset();
  EXPECT_FALSE(auto_service_zone(f));
}

TEST(AutoServiceZone, NoOfferWhenAConditionFails) {
  struct {
    const char* name;
    void (*change)(auto_zone_facts&);
  } cases[] = {
      {"no selection", [](auto_zone_facts& f) { f.submap_selected = false; }},
      {"frozen", [](auto_zone_facts& f) { f.map_frozen = true; }},
      {"has a zone", [](auto_zone_facts& f) { f.has_service_points = true; }},
      {"bad distances", [](auto_zone_facts& f) { f.distances_good = false; }},
      {"cancelled", [](auto_zone_facts& f) { f.no_auto_zone = true; }},
      {"one member", [](auto_zone_facts& f) { f.members.resize(1); }},
      {"too close", [](auto_zone_facts& f) { f.members[1] = tvector_2d{0.05, 0}; }},
      {"not placed", [](auto_zone_facts& f) { f.members[0].reset(); }},
  };
  for (auto c : cases) {
    // Fresh facts for every case, so a refusal can come only from the one change made.
    auto_zone_facts f = offer_ready();
    c.change(f);
    EXPECT_FALSE(auto_service_zone(f)) << c.name;
  }
}

class fixed_measure : public panel_text_measure {
 public:
  int width(const std::string& t, int, bool) override { return int(t.size()) * 10; }
  int height(const std::string&, int, bool) override { return 30; }
};

TEST(RobotPanels, ButtonsAndTheirPlaces) {
  fixed_measure m;
  const robot_panels_layout skip = wizard_panel(kWizardFreeze, 1000, m);
  EXPECT_EQ(skip.mode, 2);
  ASSERT_TRUE(skip.instruction);
  EXPECT_EQ(skip.instruction->text, "Freeze the map");
  // The text has 14 characters at 10 pixels, so centring on 500 moves it left by half of 140.
  EXPECT_EQ(skip.instruction->x, 500 - 70);
  EXPECT_EQ(skip.button1.rect.top, 20 + 30 + 8);
  EXPECT_EQ(skip.button1.rect.bottom - skip.button1.rect.top, 30);
  EXPECT_EQ(skip.button1.text, "Skip robot test");
  const robot_panels_layout start = wizard_panel(kWizardStart, 1000, m);
  EXPECT_EQ(start.mode, 3);
  EXPECT_FALSE(start.instruction);
  EXPECT_EQ(start.button1.rect.left, 300);
  EXPECT_EQ(start.button1.rect.right, 700);
  EXPECT_EQ(start.button1.rect.bottom, 70);
  const robot_panels_layout offer = auto_zone_offer(1000, 40);
  EXPECT_EQ(offer.mode, 4);
  EXPECT_EQ(offer.button1.rect.top, 60);
  ASSERT_TRUE(offer.button2);
  EXPECT_EQ(offer.button2->rect.top, 120);
  EXPECT_EQ(offer.button2->text, "Cancel");
}

TEST(RobotPanels, DemoButtonsFollowTheDemoState) {
  tdemo_robot_context demo;
  demo.active = true;
  // A panel that is not shown also clears the active flag left from before.
  EXPECT_FALSE(robot_demo_panel(demo, 1200, false));
  EXPECT_FALSE(demo.active);
  demo.state = 2;
  demo.start_allowed = true;
  const auto p = robot_demo_panel(demo, 1200, true);
  ASSERT_TRUE(p);
  EXPECT_TRUE(demo.active);
  EXPECT_TRUE(demo.stop_button_shown);
  EXPECT_EQ(p->start.text, "Press to continue");
  EXPECT_EQ(p->start.fill, 0x008000u);
  EXPECT_EQ(demo.start_rect.left, 810);
  EXPECT_EQ(demo.stop_rect.top, 90);
  demo.state = 0;
  demo.start_allowed = false;
  const auto q = robot_demo_panel(demo, 1200, true);
  EXPECT_EQ(q->start.text, "Start robot");
  EXPECT_EQ(q->start.fill, 0x808080u);
  EXPECT_EQ(q->stop.fill, 0x808080u);
  EXPECT_FALSE(demo.stop_button_shown);
}

}  // namespace
}  // namespace vz
