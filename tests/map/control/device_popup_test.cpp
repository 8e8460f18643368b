// The device popup's decision for the kinds of device it opens on: which items show, which
// can be chosen and which are checked.
#include <gtest/gtest.h>

#include "map/control/device_popup.h"

using namespace vz;
using p = popup_item;

namespace {

// Facts not set here keep the struct's defaults, so a case built on this helper differs from a
// plain active modem only in what the test changes on its copy.
device_popup_facts modem0() {
  device_popup_facts f;
  f.address = 0;
  f.active = true;
  f.modem = true;
  return f;
}

// The address is a parameter because captions print it (n17, n21 in the tests below). The
// condition is active with no floor plan; tests flip single facts on the returned copy.
device_popup_facts beacon(int address) {
  device_popup_facts f;
  f.address = address;
  f.active = true;
  f.beacon = true;
  return f;
}

// Sets the rovik flag alone, without the beacon flag, so the cases using it show what the popup
// decides from that kind by itself.
device_popup_facts rovik(int address) {
  device_popup_facts f;
  f.address = address;
  f.active = true;
  f.rovik = true;
  return f;
}

// One row of the table: the facts go in, and one item's visible and enabled flags are expected
// out. The enabled value counts only in rows with visible true; for a hidden item the loop skips
// it, so the true in "modem: set to zero hidden" checks nothing.
struct item_case {
  const char* name;
  device_popup_facts facts;
  p item;
  bool visible, enabled;
};

}  // namespace

// Each row looks at a single item, so a device kind needs several rows. The variants declared
// first change one fact of a helper's device, and the rows pair them with the unchanged device to
// show that fact's effect: the hw 2.7 modem keeps the forced search visible but greyed, where the
// plain modem has it enabled.
TEST(device_popup, item_visibility_and_enabling_by_device) {
  device_popup_facts asleep_robotless = beacon(9);
  asleep_robotless.sleeping = true;
  // Inactivity does not act alike on all items: the rows expect the nail and change-address items
  // to vanish while the rovik mode switch stays visible and enabled.
  device_popup_facts inactive = beacon(5);
  inactive.active = false;
  device_popup_facts hw27 = modem0();
  hw27.modem_hw27 = true;
  // Built without a helper because a robot here carries none of the modem, beacon or rovik flags,
  // only its record. The rows expect it to get the clear-path item, and firmware greyed rather
  // than hidden.
  device_popup_facts robot;
  robot.address = 3;
  robot.active = true;
  robot.robot_record = true;
  // Counterpart of beacon(7) in the nail rows: with the floor plan shown the nail item is enabled,
  // without it the item is visible but greyed.
  device_popup_facts plan = beacon(4);
  plan.floorplan_shown = true;
  const item_case cases[] = {
      {"modem: remove hidden", modem0(), p::remove_dev, false, false},
      {"modem: port menu", modem0(), p::comports, true, true},
      {"modem: forced search", modem0(), p::preliminary_search_beacon, true, true},
      {"hw 2.7 modem: forced search greyed", hw27, p::preliminary_search_beacon, true, false},
      {"modem: robot config", modem0(), p::open_robot_config_file, true, true},
      {"modem: set to zero hidden", modem0(), p::set_beacon_to_zero, false, true},
      {"beacon: remove", beacon(7), p::remove_dev, true, true},
      {"beacon: no port menu", beacon(7), p::comports, false, true},
      {"beacon: nail greyed without plan", beacon(7), p::nail_to_floorplan, true, false},
      {"beacon: nail with plan", plan, p::nail_to_floorplan, true, true},
      {"beacon: mismatch greyed", beacon(7), p::beacon_mismatch, true, false},
      {"inactive beacon: no nail", inactive, p::nail_to_floorplan, false, false},
      {"inactive beacon: no change address", inactive, p::change_address, false, true},
      {"inactive beacon: rovik mode stays", inactive, p::switch_beacon_rovik, true, true},
      {"sleeping beacon: firmware greyed", asleep_robotless, p::upload_fw, true, false},
      {"rovik: robot panel", rovik(12), p::movement_prog, true, true},
      {"rovik: map download needs admin", rovik(12), p::download_map, false, true},
      {"robot: clear path", robot, p::robot_clear_path, true, true},
      {"robot: firmware greyed", robot, p::upload_fw, true, false},
      {"robot: no change address", robot, p::change_address, false, true},
  };
  for (const item_case& c : cases) {
    // The result holds one entry per item, indexed by the enum's value, so the casts below rely on
    // popup_item values matching the positions in the state.
    const device_popup_state s = decide_device_popup(c.facts);
    EXPECT_EQ(s[size_t(c.item)].visible, c.visible) << c.name;
    // A hidden item cannot be chosen, so its enabled flag is left free and is not compared.
    if (c.visible) {
      EXPECT_EQ(s[size_t(c.item)].enabled, c.enabled) << c.name;
    }
  }
}

// Four items stand for four identifier slots. Only the first and third slots are filled, so a gap
// must neither shift the later item nor end the listing early.
TEST(device_popup, duplicate_slots_one_and_three_show_their_items_only) {
  device_popup_facts f = beacon(17);
  f.reports_duplicates = true;
  // Array index 0 feeds the item numbered 1 and index 2 the item numbered 3. The caption prints
  // the bytes last to first, two hex digits each: 01 02 03 becomes 030201.
  f.duplicate_ids[0] = {0x01, 0x02, 0x03};
  // A zero byte inside an identifier does not make the slot empty: AB 00 10 still shows its item
  // and prints as 1000AB.
  f.duplicate_ids[2] = {0xAB, 0x00, 0x10};
  const device_popup_state s = decide_device_popup(f);
  EXPECT_TRUE(s[size_t(p::change_address_dupl1)].visible);
  EXPECT_FALSE(s[size_t(p::change_address_dupl2)].visible);
  EXPECT_TRUE(s[size_t(p::change_address_dupl3)].visible);
  EXPECT_FALSE(s[size_t(p::change_address_dupl4)].visible);
  EXPECT_EQ(s[size_t(p::change_address_dupl1)].caption, "Change address for duplicated device n17, CPU ID 030201");
  EXPECT_EQ(s[size_t(p::change_address_dupl3)].caption, "Change address for duplicated device n17, CPU ID 1000AB");

  f.reports_duplicates = false;  // the identifiers alone show nothing
  const device_popup_state none = decide_device_popup(f);
  EXPECT_FALSE(none[size_t(p::change_address_dupl1)].visible);
}

// The same beacon is decided twice, first outside the current submap and then as its member, so
// the adding and removing items can be seen to swap.
TEST(device_popup, submap_line_and_submap_items) {
  device_popup_facts f = beacon(21);
  f.submaps_text = "3, 7";
  f.current_submap = true;
  device_popup_state s = decide_device_popup(f);
  EXPECT_EQ(s[size_t(p::beacon_submaps)].caption, "Beacon n21 belongs to submaps: 3, 7");
  // The submap line only informs: it carries the list given in submaps_text and is greyed so that
  // it cannot be chosen.
  EXPECT_FALSE(s[size_t(p::beacon_submaps)].enabled);
  EXPECT_TRUE(s[size_t(p::add_to_submap)].visible);
  EXPECT_TRUE(s[size_t(p::add_extra_to_submap)].visible);
  EXPECT_FALSE(s[size_t(p::remove_from_submap)].visible);

  // Membership hides both adding items, the extra one included, and offers the plain removal.
  // Removing as an extra stays hidden, since this beacon is an ordinary member.
  f.submap_member = true;
  s = decide_device_popup(f);
  EXPECT_FALSE(s[size_t(p::add_to_submap)].visible);
  EXPECT_TRUE(s[size_t(p::remove_from_submap)].visible);
  EXPECT_FALSE(s[size_t(p::add_extra_to_submap)].visible);
  EXPECT_FALSE(s[size_t(p::remove_extra_from_submap)].visible);
}

// The four checks describe one combined state of this device and the others, and every row expects
// exactly one of them set. With no others, both all_shown and all_hidden are passed as true, and
// the plain show or hide check must win over the "only" ones: "alone, shown" checks show, not
// only.
TEST(device_popup, show_on_map_checks) {
  struct show_case {
    const char* name;
    bool shown;
    int others;
    bool all_shown, all_hidden;
    bool show, hide, only, not_only;
  } cases[] = {
      {"alone, shown", true, 0, true, true, true, false, false, false},
      {"alone, hidden", false, 0, true, true, false, true, false, false},
      {"all shown", true, 2, true, false, true, false, false, false},
      {"only this shown", true, 2, false, true, false, false, true, false},
      {"only this hidden", false, 2, true, false, false, false, false, true},
      {"all hidden", false, 2, false, true, false, true, false, false},
  };
  for (const show_case& c : cases) {
    device_popup_facts f = rovik(40);
    // For example shown with two others all hidden checks "only this", while the same device with
    // those two all shown checks plain "show".
    f.shown = c.shown;
    f.others = c.others;
    f.all_others_shown = c.all_shown;
    f.all_others_hidden = c.all_hidden;
    const device_popup_state s = decide_device_popup(f);
    EXPECT_EQ(s[size_t(p::show_this_on_map)].checked, c.show) << c.name;
    EXPECT_EQ(s[size_t(p::not_show_this_on_map)].checked, c.hide) << c.name;
    EXPECT_EQ(s[size_t(p::show_only_this_on_map)].checked, c.only) << c.name;
    EXPECT_EQ(s[size_t(p::not_show_only_this_on_map)].checked, c.not_only) << c.name;
  }
}

// Two separate decisions share this test: the nailed beacon first, then a modem with the trimmed
// menu.
TEST(device_popup, nailed_beacon_locks_the_ether_nail_and_trim_hides_rhu_items) {
  device_popup_facts f = beacon(8);
  // Nothing here sets a fixed location, yet fix_location comes out checked: the nail implies it,
  // and greying the item keeps the operator from releasing it while the nail holds.
  f.floorplan_shown = f.nailed_to_floorplan = true;
  device_popup_state s = decide_device_popup(f);
  EXPECT_TRUE(s[size_t(p::nail_to_floorplan)].checked);
  EXPECT_TRUE(s[size_t(p::fix_location)].checked);
  EXPECT_FALSE(s[size_t(p::fix_location)].enabled);

  // Both facts are set together, so the expectations hold for the pair and do not tell which fact
  // hides which item. The robot configuration and forced search items are visible for a plain
  // modem0 in the table above.
  device_popup_facts m = modem0();
  m.menu_trim = true;
  m.rhu = true;
  s = decide_device_popup(m);
  EXPECT_FALSE(s[size_t(p::open_robot_config_file)].visible);
  EXPECT_FALSE(s[size_t(p::preliminary_search_beacon)].visible);
  EXPECT_FALSE(s[size_t(p::change_address)].visible);
}
