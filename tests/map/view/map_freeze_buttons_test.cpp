// The freeze block of the map's buttons: the short freeze and the zones freeze share one
// place and hand a refused press on to each other, the freeze picture follows the map or
// the selected submap and takes its tint from the devices, and the update, build-mode and
// apply buttons rebuild only when their state flips.
#include "map/view/map_freeze_buttons.h"

#include <gtest/gtest.h>

#include "map_view_fixture.h"

namespace {

struct fake_freeze : vz::map_freeze_actions {
  vz::map_freeze_facts facts;
  std::vector<std::string> presses;
  bool zones_refuse = false;
  vz::map_freeze_facts freeze_facts() override { return facts; }
  void freeze_press() override { presses.push_back("freeze"); }
  bool short_freeze_press() override {
    presses.push_back("short");
    return facts.submap_selected;
  }
  bool zones_freeze_press() override {
    presses.push_back("zones");
    if (facts.submap_selected) return false;
    facts.zones_frozen = !facts.zones_frozen;
    return true;
  }
  void update_press() override { presses.push_back("update"); }
  void build_mode_press() override { presses.push_back("build mode"); }
  void apply_press() override { presses.push_back("apply"); }
  void apply_state_changed() override { presses.push_back("apply state"); }
};

class MapFreezeButtons : public maptest::map_view_test {
 protected:
  void SetUp() override {
    freeze.facts.device_list = true;
    freeze.facts.modem = true;
    links.freeze = &freeze;
    resize(801, 901);
    make_view();
    render();
  }
  bool press(const vz::tdrawitem_screen_rel& b) {
    return view->mouse_down((b.left + b.right) / 2, (b.top + b.bottom) / 2, vz::kLeftButton);
  }
  fake_freeze freeze;
};

TEST_F(MapFreezeButtons, the_short_freeze_and_the_zones_freeze_share_a_place_and_pass_refused_presses_on) {
  ASSERT_NE(view->freeze_map, nullptr);  // the shipped edition lists the full-size button
  freeze.facts.submap_selected = freeze.facts.submap_frozen = true;
  render();  // the short button is drawn, so placed, only beside a frozen submap
  EXPECT_EQ(view->freeze_map_short->left, view->freeze_interface->left);
  EXPECT_EQ(view->freeze_map_short->top, view->freeze_interface->top);
  EXPECT_EQ(view->freeze_map->top, 900 - 65);
  struct row {
    bool selected;
    std::vector<std::string> presses;
  } rows[] = {
      {true, {"short"}},           // with a frozen submap selected the short freeze takes it
      {false, {"short", "zones"}},  // without one it refuses and the zones button takes it
  };
  for (const row& r : rows) {
    freeze.facts.submap_selected = r.selected;
    freeze.facts.submap_frozen = true;
    freeze.presses.clear();
    render();
    EXPECT_TRUE(press(*view->freeze_map_short)) << r.selected;
    EXPECT_EQ(freeze.presses, r.presses) << r.selected;
  }
  // With a submap selected the zones button refuses what reaches it.
  freeze.facts.submap_selected = true;
  freeze.presses.clear();
  bool pressed = true;
  view->freeze_interface->click(pressed, 0, 0);
  EXPECT_FALSE(pressed);
  EXPECT_TRUE(freeze.facts.zones_frozen);
  EXPECT_TRUE(view->freeze_interface->zones_frozen_shown);
  EXPECT_EQ(view->freeze_interface->source, vz::map_picture::unfreeze_zones);
}

TEST_F(MapFreezeButtons, the_freeze_picture_follows_the_map_or_the_selected_submap) {
  struct row {
    bool selected, submap_frozen, map_frozen;
    vz::map_picture picture;
  } rows[] = {
      {false, false, false, vz::map_picture::freeze_map},
      {false, false, true, vz::map_picture::freeze_map_frozen},
      {true, false, true, vz::map_picture::freeze_submap},
      {true, true, false, vz::map_picture::freeze_submap_frozen},
  };
  for (const row& r : rows) {
    freeze.facts.submap_selected = r.selected;
    freeze.facts.submap_frozen = r.submap_frozen;
    freeze.facts.map_frozen = r.map_frozen;
    freeze.presses.clear();
    EXPECT_TRUE(press(*view->freeze_map));
    EXPECT_EQ(freeze.presses, std::vector<std::string>{"freeze"});
    EXPECT_EQ(view->freeze_map->source, r.picture) << r.selected << r.submap_frozen << r.map_frozen;
  }
  freeze.facts.freeze_hint = "Click to freeze the map";
  bool handled = false;
  view->freeze_map->hover(view->freeze_map->left + 3, view->freeze_map->top + 3, 0, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(window.hint, "Click to freeze the map");
  EXPECT_EQ(window.hint_id, 40);
}

TEST_F(MapFreezeButtons, the_freeze_tint_is_green_while_some_device_is_well_and_orange_otherwise) {
  struct row {
    std::vector<int> statuses;  // one device item each, placed away from the origin
    bool at_origin;
    vz::color_t tint;
  } rows[] = {
      {{}, false, vz::kFreezeTintAlarm},
      {{2, 2}, false, vz::kFreezeTintAlarm},
      {{2, 0}, false, vz::kFreezeTintNormal},
      {{1, 2}, false, vz::kFreezeTintAlarm},
      {{0}, true, vz::kFreezeTintAlarm},  // no device has a place yet
  };
  for (const row& r : rows) {
    view->remove_all_device_items();
    for (size_t i = 0; i < r.statuses.size(); ++i)
      place(int32_t(10 + i), r.at_origin ? 0 : 1.0 + double(i), r.at_origin ? 0 : 2.0)->colour_status = r.statuses[i];
    render();
    EXPECT_EQ(view->freeze_map->freeze_tint, r.tint) << r.statuses.size();
  }
  // Without a modem the button is not drawn and keeps its last tint.
  freeze.facts.modem = false;
  view->remove_all_device_items();
  render();
  EXPECT_EQ(view->freeze_map->freeze_tint, vz::kFreezeTintAlarm);
}

TEST_F(MapFreezeButtons, update_build_mode_and_apply_rebuild_on_a_flip_and_apply_resends_the_router_block) {
  EXPECT_EQ(view->manual_update->source, vz::map_picture::update_grey);
  freeze.facts.update_unavailable = false;
  freeze.facts.build_mode_unavailable = false;
  freeze.facts.submap_selected = true;
  freeze.facts.manual_build = true;
  freeze.facts.nothing_to_apply = false;
  render();
  EXPECT_EQ(view->manual_update->source, vz::map_picture::update);
  EXPECT_EQ(view->build_mode->source, vz::map_picture::build_manual);
  EXPECT_EQ(view->submaps_apply->source, vz::map_picture::apply);
  EXPECT_EQ(freeze.presses, std::vector<std::string>{"apply state"});
  render();  // no flip: nothing sent again
  EXPECT_EQ(freeze.presses.size(), 1u);

  freeze.presses.clear();
  EXPECT_TRUE(press(*view->manual_update));
  EXPECT_TRUE(press(*view->build_mode));
  EXPECT_TRUE(press(*view->submaps_apply));
  EXPECT_EQ(freeze.presses, (std::vector<std::string>{"update", "build mode", "apply"}));

  bool handled = false;
  view->build_mode->hover(view->build_mode->left + 3, view->build_mode->top + 3, 0, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(window.hint,
            "Submap build mode - click to switch (the submap must be unfrozen):\r\n"
            "  1) Auto - the submap is rebuilt from every measurement\r\n"
            "  2) Manual - distances are measured only when you press Update  <- current");

  // Without the device list none of them draws or changes its picture.
  freeze.facts = {};
  render();
  EXPECT_EQ(view->manual_update->source, vz::map_picture::update);
}

}  // namespace
