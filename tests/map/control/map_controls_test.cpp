// The wake button's view of the map, the freeze refusals, the floor-plan scaling steps,
// the screenshot and floor-plan file names, and the alarm rows' items.
#include <gtest/gtest.h>

#include "base/util/file_stamps.h"
#include "map/control/map_controls.h"

using namespace vz;

// The map's state is one value drawn from all its devices. The last rows fix the precedence: a
// silent device outranks a settling one, and a settling one outranks the mix of awake and asleep.
// An empty map counts as mixed, not as awake or asleep.
TEST(wake_map, state_of_the_map_devices) {
  auto awake = [](const char* n) { return wake_device_facts{false, false, true, n}; };
  auto asleep = [](const char* n) { return wake_device_facts{true, false, false, n}; };
  auto silent = [](const char* n) { return wake_device_facts{false, true, false, n}; };
  // Settling has no flag of its own: it is the device for which the asleep, silent and awake flags
  // are all false.
  auto settling = [](const char* n) { return wake_device_facts{false, false, false, n}; };
  struct state_case {
    const char* name;
    std::vector<wake_device_facts> devices;
    int state;
  } cases[] = {
      {"none", {}, kMapMixed},
      {"three awake", {awake("a"), awake("b"), awake("c")}, kMapAwake},
      {"all asleep", {asleep("a"), asleep("b")}, kMapAsleep},
      {"mixed", {awake("a"), asleep("b")}, kMapMixed},
      {"one settling", {awake("a"), settling("b")}, kMapSettling},
      {"silent wins", {silent("a"), settling("b"), asleep("c")}, kMapSilent},
  };
  for (const state_case& c : cases) EXPECT_EQ(wake_map_state_of(c.devices).state, c.state) << c.name;
}

TEST(wake_map, silent_devices_are_named_in_the_hint) {
  // The first and last devices are silent and the middle one is awake, so the count must skip B13
  // and the name must come from the first silent device.
  const wake_view v = wake_map_state_of({{false, true, false, "B12"}, {false, false, true, "B13"},
                                         {false, true, false, "B14"}});
  EXPECT_EQ(v.silent_count, 2);
  // With the last argument true the text names the first silent device and counts the rest: two
  // silent give "From B12 +1 more". With false that sentence is left out and the others stay the
  // same.
  EXPECT_EQ(wake_hover_text(v, 0, true),
            "A map device is NOT ANSWERING - its row button carries -na with the age. Its values on screen are "
            "memories, not readings. From B12 +1 more. Click to send the wake again");
  EXPECT_EQ(wake_hover_text(v, 0, false),
            "A map device is NOT ANSWERING - its row button carries -na with the age. Its values on screen are "
            "memories, not readings. Click to send the wake again");
  // The transition text takes precedence over the silent warning: the view still holds two silent
  // devices, but with 2 as the second argument the wait for sleep is what the hint reports.
  EXPECT_EQ(wake_hover_text(v, 2, true), "The map is going to sleep - waiting for the devices to stop");
}

// With 0 as the second argument the picture is steady and the time is ignored. The steady pictures
// are 3 for awake, 0 for asleep and 6 for mixed; a silent map borrows the awake one.
TEST(wake_map, pictures_blink_during_a_transition) {
  EXPECT_EQ(wake_picture(kMapAwake, 0, 0), 3);
  EXPECT_EQ(wake_picture(kMapAsleep, 0, 0), 0);
  EXPECT_EQ(wake_picture(kMapMixed, 0, 0), 6);
  EXPECT_EQ(wake_picture(kMapSilent, 0, 0), 3);
  // Blinking alternates between the two pictures after the steady one and changes every 400 units
  // of the last argument: 399 gives 3 + 1, 400 gives 3 + 2, and 800 is back on the first, 0 + 1
  // for a sleeping map.
  EXPECT_EQ(wake_picture(kMapAwake, 2, 399), 4);
  EXPECT_EQ(wake_picture(kMapAwake, 2, 400), 5);
  EXPECT_EQ(wake_picture(kMapAsleep, 1, 800), 1);
}

// A submap number is named in the refusal; -1 means no single one is to blame and selects the
// general text.
TEST(map_freeze, refusal_texts) {
  EXPECT_EQ(map_freeze_refusal(4), "Submap 4 not frozen. Cannot freeze the map");
  EXPECT_EQ(map_freeze_refusal(-1), "Some submaps not frozen. Cannot freeze the map.");
}

// The states run in a fixed order: -1 idle, 0 and 1 waiting for the two clicks, 2 waiting for the
// paint, 3 ready to ask, 4 waiting for the answer, then -1 again.
TEST(floorplan_scaling, two_points_then_the_distance) {
  floorplan_scaling s;
  std::string message;
  EXPECT_EQ(s.state(), -1);
  ASSERT_TRUE(s.start(false, {12}, message));  // one nailed beacon is allowed
  EXPECT_EQ(s.state(), 0);
  EXPECT_EQ(s.prompt(), "Floorplan scaling: click first point on floorplan. ESC to cancel.");
  EXPECT_TRUE(s.click(10, 20));
  EXPECT_EQ(s.state(), 1);
  EXPECT_TRUE(s.click(40, 60));
  EXPECT_EQ(s.state(), 2);
  EXPECT_FALSE(s.tick());  // not before the paint has drawn both marks
  s.painted();
  EXPECT_EQ(s.state(), 3);
  EXPECT_TRUE(s.tick());
  EXPECT_EQ(s.state(), 4);
  // The points (10, 20) and (40, 60) differ by 30 and 40, so the distance is the square root of
  // 900 + 1600, which is 50.
  EXPECT_DOUBLE_EQ(s.pixel_distance(), 50.0);
  EXPECT_TRUE(s.answered(true));
  EXPECT_EQ(s.state(), -1);
}

TEST(floorplan_scaling, refusals_and_escape) {
  floorplan_scaling s;
  std::string message;
  EXPECT_FALSE(s.start(true, {}, message));
  EXPECT_EQ(message, "Floorplan is glued. Can't scale");
  // Two nailed beacons refuse the start and both are listed in the message, where the single one
  // in the previous test was accepted. After either refusal the state stays -1.
  EXPECT_FALSE(s.start(false, {3, 9}, message));
  EXPECT_EQ(message, "More than one beacon nailed to floorplan: 3, 9. Unnail for scaling");
  EXPECT_EQ(s.state(), -1);
  ASSERT_TRUE(s.start(false, {}, message));
  s.click(1, 1);
  // Escape comes after the first click, in state 1, and drops straight to idle from there.
  s.escape();
  EXPECT_EQ(s.state(), -1);
  EXPECT_FALSE(s.tick());
  EXPECT_FALSE(s.answered(true));  // a late answer after Escape rescales nothing
}

TEST(map_files, screenshot_and_floorplan_names) {
  EXPECT_EQ(screenshot_proposed_name("2026_12_14__081500"), "vodudoduz_2026_12_14__081500.png");
  EXPECT_EQ(add_ext_if_missing("/tmp/shot", ".png"), "/tmp/shot.png");
  // A name that already has an extension keeps it, even when it is not the one asked for.
  EXPECT_EQ(add_ext_if_missing("/tmp/shot.bmp", ".png"), "/tmp/shot.bmp");
  struct name_case {
    const char* name;
    bool saved;
  } cases[] = {{"plan.dsf", true}, {"PLAN.DSF", true}, {".dsf", false}, {"a.Dsf", true}, {"plan.png", false}};
  // The extension is compared without regard to case, and something must stand before it: ".dsf"
  // alone is not a floor plan's name.
  for (const name_case& c : cases) EXPECT_EQ(is_saved_floorplan_name(c.name), c.saved) << c.name;
}

// The items depend on phrases found in the row's text, and the match is case-sensitive: "Placement
// manual" and "auto detecting" with the wrong first letter offer nothing.
TEST(alarm_rows, items_offered_by_the_row_text) {
  const std::string dup = "Beacons with duplicated address";
  EXPECT_TRUE(left_alarm_items("See the placement manual", dup).placement_manual);
  EXPECT_FALSE(left_alarm_items("See the Placement manual", dup).placement_manual);
  EXPECT_TRUE(left_alarm_items("Beacons with duplicated address: 5", dup).duplicate_groups);
  // The duplicate caption is passed in, so it must be in the same language as the row; an English
  // row against a German caption is not recognised.
  EXPECT_FALSE(left_alarm_items("Beacons with duplicated address: 5", "Baken mit doppelter Adresse").duplicate_groups);
  // One row may hold several messages, and each phrase found adds its own item.
  const alarm_row_items both =
      right_alarm_items("Auto detecting beacons; Some beacons are in default settings and some are not");
  EXPECT_TRUE(both.auto_search_disable);
  EXPECT_TRUE(both.non_default_notify_lock);
  EXPECT_FALSE(right_alarm_items("auto detecting beacons").auto_search_disable);
}
