// The device list's own rows follow the selected submap and the frozen map; the panel's
// row controls follow the shown device's rows; the modem's verdict waits for submap
// writes and keeps the submaps and the distance table in step; a selected device takes
// the submaps with it.
#include <gtest/gtest.h>

#include <vector>

#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
#include "devices/params/number_rows.h"
#include "devices/link_fakes.h"
#include "devices/params/fake_submap_store.h"
#include "devices/request_fixture.h"
#include "tests/devices/records/identity_answer.h"

using namespace vz;

namespace {

// Puts a device list in front of a fake map and a fake panel, then checks which rows show, lock or
// stop applying, where the row controls land, and what a modem verdict or a selection sends to the
// map side. The fixture plugs its fake map into the list and makes device 0 an active modem. A
// test first writes facts into the fakes and the device records, then calls a refresh, verdict or
// selection method of the list, and last reads the row flags or the recorded calls. The order
// matters because the fakes are plain fields and announce no change.
constexpr uint8_t kModem = 48;
constexpr uint8_t kModemHw27 = 24;
constexpr uint8_t kBeacon = 30;
constexpr uint8_t kRobot = 38;

// Answers the list's questions from fields a test sets directly, and records what the list tells
// the map, so both directions can be checked without a real map.
class fake_map_data : public list_map_data {
 public:
  selected_submap_facts selected_submap() override { return submap; }
  bool map_frozen() override { return frozen; }
  bool height_writes_pending() override { return heights_pending; }
  void remove_beacon_everywhere(int32_t address) override { removed.push_back(address); }
  // Each call replaces the previous list, so only the latest one can be checked, while the removed
  // addresses above pile up in call order.
  void devices_listed(const std::vector<listed_device>& devices) override { listed = devices; }

  selected_submap_facts submap;
  bool frozen = false;
  bool heights_pending = false;
  std::vector<int32_t> removed;
  std::vector<listed_device> listed;
};

class recording_row_controls : public panel_row_controls {
 public:
  // The control's number is the index into the array, so it must lie in 0..2.
  void place_row_control(row_control control, int32_t grid_row) override { rows[int(control)] = grid_row; }
  int32_t at(row_control c) const { return rows[int(c)]; }
  // The start value differs from the -1 expected for a control taken off its row, so a control the
  // list forgot to place cannot pass as a hidden one.
  int32_t rows[3] = {-2, -2, -2};  // -2: never placed
};

}  // namespace

class list_row_rules : public testsupport::request_test {
 protected:
  void SetUp() override {
    request_test::SetUp();
    list.map_data = &map;
    list.device0()->active = true;
    list.device0()->type_code = kModem;
  }
  void TearDown() override {
    list.map_data = &shared_stand_in<list_map_data_stand_in>();
    request_test::TearDown();
  }
  tlist_rows& r() { return list.list_rows(); }

  fake_map_data map;
};

// Runs one relayout per case. With no device selected the dimension rows depend on the member
// count and the IA flag: three beacons without IA offer the "2D/3D" choice, while four with IA
// only display entry 3 of the view row. Selecting a beacon hides everything; selecting the modem
// leaves just the two player rows.
TEST_F(list_row_rules, the_submap_rows_show_for_a_selected_submap_while_no_device_is_selected) {
  struct shape_case {
    const char* name;
    bool submap;
    int32_t members;
    bool ia;
    trobot_vodudoduz_parameters* selected;
    bool rows_shown;
    bool choice_shown;  // "2D/3D"
    bool view_shown;    // "1D/2D/3D"
    // An entry of -1 skips the value check, for cases where the view row is hidden.
    int32_t view_entry;
    bool player_shown;
  };
  trobot_vodudoduz_parameters* beacon = awake(5, kBeacon);
  const shape_case cases[] = {
      {"no submap", false, 0, false, nullptr, false, false, false, -1, false},
      {"an empty submap", true, 0, false, nullptr, true, false, true, 0, true},
      {"two beacons show 2D", true, 2, false, nullptr, true, false, true, 2, true},
      {"three beacons without IA choose", true, 3, false, nullptr, true, true, false, -1, true},
      {"four beacons with IA show 3D", true, 4, true, nullptr, true, false, true, 3, true},
      {"a selected beacon hides them all", true, 3, false, beacon, false, false, false, -1, false},
      {"a selected modem keeps the player", true, 3, false, list.device0(), false, false, false, -1, true},
  };
  for (const shape_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning a whole new object resets the facts not named here to their defaults, so nothing
    // leaks in from the previous case.
    map.submap = {.present = c.submap, .members = c.members};
    list.device0()->ia_flag = c.ia;
    list.set_selected_device(c.selected);
    // The submap facts, the IA flag and the selection must all be in place before this call, as
    // the visibility checked below depends on them.
    list.prepare_relayout();
    // These seven rows share one expected value: they show and hide together.
    for (const tvodudoduz_parameter* row :
         std::initializer_list<const tvodudoduz_parameter*>{r().trilat_start_adr, r().x_shift, r().angle_rot,
                                                            r().plane_rot_z, r().max_range_limit,
                                                            r().calibrating_beacons, r().submap_zone_visible})
      EXPECT_EQ(row->visible, c.rows_shown);
    EXPECT_EQ(r().dimension_2d3d->visible, c.choice_shown);
    EXPECT_EQ(r().dimension_view->visible, c.view_shown);
    if (c.view_entry >= 0) {
      EXPECT_EQ(r().dimension_view->value(), c.view_entry);
      EXPECT_FALSE(r().dimension_view->modified);  // a display, never a change to write
    }
    EXPECT_EQ(r().player1_on->visible, c.player_shown);
    EXPECT_EQ(r().player2_jump_filter->visible, c.player_shown);
  }
}

// Checks the flags of eleven expectations per case. Some follow a single input in this table: the
// measure interval does not apply when nothing is measured, the temperature source submap does not
// apply when the source is 0, and the calibrating beacons are read-only when the modem's IA flag
// is off.
TEST_F(list_row_rules, submap_rows_apply_as_the_submap_and_the_modem_allow) {
  struct rule_case {
    const char* name;
    selected_submap_facts submap;
    bool ia;
    uint8_t modem_type;
    int32_t range_mode;  // "auto", "manual", "service zone based"
    bool measuring;
    int32_t temperature_source;
    // expectations
    bool limit_na, limit_ro, mode_ro, thickness_na, heights_na, helper_na, attach_na, calibrating_na,
        calibrating_ro, interval_na, source_submap_na;
  };
  // Shared by the first and last case, so their differences come from the modem, the range mode
  // and the temperature settings, not from the submap.
  const selected_submap_facts two_upright{.present = true, .members = 2, .beacons_on_top = true, .plane_vertical = true};
  // The two service-zone cases differ in corner count: with 3 corners the range mode becomes
  // read-only, with 2 it stays editable. Range mode 0 makes the limit not applicable, and mode 2
  // makes it read-only.
  const rule_case cases[] = {
      {"auto range, NIA modem", two_upright, false, kModem, 0, true, 0,
       true, false, false, false, false, true, false, false, true, false, true},
      {"service-zone range with a zone of 3 corners", {.present = true, .members = 3, .beacons_on_top = true,
       .limitation_mode = 2, .service_zone_points = 3}, true, kModem, 2, true, 1,
       false, true, true, false, true, false, true, false, false, false, false},
      {"a zone of 2 corners leaves the mode editable", {.present = true, .members = 1, .limitation_mode = 2,
       .service_zone_points = 2}, false, kModem, 1, true, 1,
       false, false, false, true, true, true, false, true, true, false, false},
      {"the 2.7 modem has no helper and no attached rovik", two_upright, true, kModemHw27, 1, false, 0,
       false, false, false, false, false, true, true, true, false, true, true},
  };
  testsupport::fake_submap_store store;
  for (const rule_case& c : cases) {
    SCOPED_TRACE(c.name);
    map.submap = c.submap;
    list.device0()->ia_flag = c.ia;
    list.device0()->type_code = c.modem_type;
    // The submap's own choices are what these rows show.
    store.choices[submap_choice::max_range_mode] = c.range_mode;
    store.choices[submap_choice::measure_temperature] = c.measuring ? 1 : 0;
    store.choices[submap_choice::temperature_source] = c.temperature_source;
    // Called only after the facts, the device record and the store hold the new case, since the
    // flags below draw on all three.
    list.prepare_relayout();
    EXPECT_EQ(r().max_range_limit->not_applicable, c.limit_na);
    EXPECT_EQ(r().max_range_limit->read_only, c.limit_ro);
    EXPECT_EQ(r().max_range_mode->read_only, c.mode_ro);
    EXPECT_EQ(r().thickness_mode->not_applicable, c.thickness_na);
    EXPECT_EQ(r().roviks_height->not_applicable, c.heights_na);
    // The helper beacon and its deviation share one expectation: both apply only in the second
    // case, where IA is on and the modem is not a 2.7.
    EXPECT_EQ(r().helper_beacon->not_applicable, c.helper_na);
    EXPECT_EQ(r().helper_deviation->not_applicable, c.helper_na);
    EXPECT_EQ(r().attach_rovik->not_applicable, c.attach_na);
    EXPECT_EQ(r().calibrating_beacons->not_applicable, c.calibrating_na);
    EXPECT_EQ(r().calibrating_beacons->read_only, c.calibrating_ro);
    EXPECT_EQ(r().measure_interval->not_applicable, c.interval_na);
    EXPECT_EQ(r().temperature_source_submap->not_applicable, c.source_submap_na);
  }
}

// A locked submap and a frozen map both make the geometry read-only, but only the frozen map also
// locks the readout. The boost works the other way round: it applies only while the map is frozen,
// and not on the 2.7 modem.
TEST_F(list_row_rules, a_frozen_map_locks_the_geometry_and_allows_the_boost) {
  struct lock_case {
    const char* name;
    bool frozen;
    bool submap_locked;
    uint8_t modem_type;
    bool geometry_ro, readout_ro, boost_na;
  };
  const lock_case cases[] = {
      {"nothing frozen", false, false, kModem, false, false, true},
      {"a locked submap", false, true, kModem, true, false, true},
      {"a frozen map", true, false, kModem, true, true, false},
      {"a frozen map on the 2.7 modem", true, false, kModemHw27, true, true, true},
  };
  trobot_vodudoduz_parameters& d0 = *list.device0();
  for (const lock_case& c : cases) {
    SCOPED_TRACE(c.name);
    map.frozen = c.frozen;
    map.submap = {.present = true, .members = 2, .locked = c.submap_locked};
    d0.type_code = c.modem_type;
    // The two refreshes are called directly, without a relayout, and after the type code is set
    // because the boost depends on it.
    list.refresh_geometry_lock();
    list.refresh_boost_row();
    for (const tvodudoduz_parameter* row : std::initializer_list<const tvodudoduz_parameter*>{
             r().x_shift, r().y_shift, r().z_shift, r().angle_rot, r().zone_top, r().zone_bottom, r().plane_rot_x,
             r().plane_rot_y, r().plane_rot_z})
      EXPECT_EQ(row->read_only, c.geometry_ro);
    // The readout and the boost are rows of device 0 itself, whereas the geometry rows above
    // belong to the list.
    EXPECT_EQ(d0.rows.max_roviks_readout->read_only, c.readout_ro);
    EXPECT_EQ(d0.rows.update_rate_boost->not_applicable, c.boost_na);
  }
}

// Activating a boost that does not apply must leave both the row's value and the activation time
// at 0.
TEST_F(list_row_rules, the_boost_is_activated_only_where_it_applies) {
  trobot_vodudoduz_parameters& d0 = *list.device0();
  auto& boost = *d0.rows.update_rate_boost;
  // Starting from 0 means the 1 seen at the end can only come from the activation.
  boost.set_value(0);
  list.refresh_boost_row();  // not frozen: not applicable
  list.activate_update_rate_boost();
  EXPECT_EQ(boost.value(), 0);
  EXPECT_EQ(list.boost_activated_at, 0);

  map.frozen = true;
  // Setting the fake's field tells the list nothing, so the row needs this refresh before the
  // boost can be activated.
  list.refresh_boost_row();
  list.activate_update_rate_boost();
  EXPECT_EQ(boost.value(), 1);
  EXPECT_GT(list.boost_activated_at, 0);
}

// The trigger needs a modem, update mode 1, a mode that applies and a visible boost row. The boost
// button needs its row visible and applicable, and the Wi-Fi button needs its row visible. A
// control without its conditions goes to row -1.
TEST_F(list_row_rules, the_row_controls_sit_on_their_rows_only_where_they_mean_something) {
  recording_row_controls controls;
  list.row_controls = &controls;
  trobot_vodudoduz_parameters& d0 = *list.device0();
  tdevice_rows& rows = d0.rows;
  // The three grid rows are set by hand to different numbers, so the number a control receives
  // shows which row it followed.
  rows.location_update_mode->grid_row = 12;
  rows.update_rate_boost->grid_row = 11;
  rows.wifi_udp->grid_row = 30;
  struct place_case {
    const char* name;
    trobot_vodudoduz_parameters* device;
    int32_t mode;
    bool mode_na, boost_visible, boost_na, wifi_visible;
    int32_t trigger_row, boost_row, wifi_row;
  };
  trobot_vodudoduz_parameters* beacon = awake(6, kBeacon);
  const place_case cases[] = {
      {"a modem updating on request", &d0, 1, false, true, false, true, 12, 11, 30},
      {"automatic updates need no trigger", &d0, 0, false, true, false, false, -1, 11, -1},
      {"a mode that does not apply", &d0, 1, true, true, true, true, -1, -1, 30},
      {"no boost row, no trigger", &d0, 1, false, false, false, true, -1, -1, 30},
      {"a beacon has neither", beacon, 1, false, true, false, false, -1, -1, -1},
      {"no device", nullptr, 1, false, true, false, true, -1, -1, -1},
  };
  // The flags always go to device 0's rows, even when a beacon or no device is shown. In the
  // beacon case device 0's rows would give the trigger row 12, so the expected -1 proves that the
  // device passed in decides.
  for (const place_case& c : cases) {
    SCOPED_TRACE(c.name);
    rows.location_update_mode->index = c.mode;
    rows.location_update_mode->not_applicable = c.mode_na;
    rows.update_rate_boost->visible = c.boost_visible;
    rows.update_rate_boost->not_applicable = c.boost_na;
    rows.wifi_udp->visible = c.wifi_visible;
    list.after_refresh(c.device);
    EXPECT_EQ(controls.at(row_control::location_trigger), c.trigger_row);
    EXPECT_EQ(controls.at(row_control::boost_activate), c.boost_row);
    EXPECT_EQ(controls.at(row_control::wifi_write), c.wifi_row);
  }
  // The controls object is local to this test, so the list must drop its pointer before the object
  // goes out of scope.
  list.row_controls = nullptr;
}

TEST_F(list_row_rules, the_verdict_waits_for_submap_writes_and_keeps_the_map_data_in_step) {
  // Present beforehand and named in none of the verdicts below, so it is the one that has to go.
  trobot_vodudoduz_parameters* gone = awake(9);
  map.heights_pending = true;
  // Pending height writes hold the verdict back: device 3 is listed but stays inactive.
  list.modem_verdict(testsupport::listed({{3, kBeacon}}));
  EXPECT_FALSE(list.device(3)->active);
  map.heights_pending = false;
  // The second reason to wait is a submap write under way on device 0 itself, with the height
  // writes already finished.
  list.device0()->submap_write_state = 1;
  list.modem_verdict(testsupport::listed({{3, kBeacon}}));
  EXPECT_FALSE(list.device(3)->active);
  // Neither blocked verdict reported device 9 as removed, so the distance table was not touched
  // early.
  EXPECT_TRUE(map.removed.empty());

  list.device0()->submap_write_state = 0;
  list.modem_verdict(testsupport::listed({{3, kBeacon}, {40, kRobot}}));
  EXPECT_TRUE(list.device(3)->active);
  EXPECT_FALSE(gone->active);
  EXPECT_EQ(map.removed, std::vector<int32_t>{9});  // only the device that was present
  // The map side receives the listed devices in the modem's order, with the robot mark taken from
  // the type: 38 gives true, 30 gives false. The size is asserted first because the entries are
  // indexed next.
  ASSERT_EQ(map.listed.size(), 2u);
  EXPECT_EQ(map.listed[0].address, 3);
  EXPECT_FALSE(map.listed[0].robot);
  EXPECT_EQ(map.listed[1].address, 40);
  EXPECT_TRUE(map.listed[1].robot);
}

// The submap selection may select a member device in turn; the device chosen stays.
TEST_F(list_row_rules, a_newly_selected_device_takes_its_submap_along_when_followed) {
  trobot_vodudoduz_parameters* a = awake(4);
  trobot_vodudoduz_parameters* b = awake(7);
  // A map side that answers the follow call by selecting another device, which calls back into the
  // list while its own selection is still running.
  struct follower : map_data_stand_in {
    trobots_list* list = nullptr;
    trobot_vodudoduz_parameters* member = nullptr;
    std::vector<int32_t> followed;
    void select_submap_of_device(const trobot_vodudoduz_parameters& d) override {
      followed.push_back(d.radio_address);
      list->set_selected_device(member);
    }
  } data;
  data.list = &list;
  data.member = a;
  // Declared after the object it plugs in, so it is destroyed first.
  testsupport::plugged<map_data_link> plug(device_links().map_data, data);
  list.set_selected_device(a, false, false);  // no follow
  list.set_selected_device(a, false, true);   // the same device again
  EXPECT_TRUE(data.followed.empty());
  // Selecting device 7 makes the map side select device 4 in the middle of the call. The outer
  // selection must still win, and the nested one must not start a second follow, so address 7 is
  // recorded exactly once.
  list.set_selected_device(b, false, true);
  EXPECT_EQ(data.followed, std::vector<int32_t>{7});
  EXPECT_EQ(list.selected_device(), b);
}

namespace {

// Flattens each notice into one string, so text, duration, colour and size are compared together.
// Colour 0xFF0000 with 5 seconds and size 12 ends as "/5 16711680 12".
class notice_capture : public map_view_stand_in {
 public:
  void show_notice(const std::string& text, int seconds, uint32_t colour, int size) override {
    notices.push_back(text + " /" + std::to_string(seconds) + " " + std::to_string(colour) + " " +
                      std::to_string(size));
  }
  void unfreeze_screen() override { ++thaws; }
  std::vector<std::string> notices;
  int thaws = 0;
};

}  // namespace

// Entering a sleeping beacon's button on the bar tells how to wake it, once per entry;
// awake, inactive or non-beacon devices say nothing.
TEST_F(list_row_rules, a_sleeping_beacons_button_hints_how_to_wake_it) {
  notice_capture window;
  device_links().map_view = &window;
  trobot_vodudoduz_parameters* sleeper = awake(12, kBeacon);
  sleeper->sleeping = true;
  // The robot sleeps too, so its silence must come from its type and not from being awake.
  trobot_vodudoduz_parameters* robot = awake(13, kRobot);
  robot->sleeping = true;
  list.device_panel.width = 2000;  // every device's button on the first page
  // The button positions read by the lambda below come from this layout, so it has to run first.
  list.layout_device_buttons(0, false);
  const auto centre_of = [](const trobot_vodudoduz_parameters* d) {
    return std::pair{d->button->left + d->button->width / 2, d->button->top + d->button->height / 2};
  };
  ASSERT_TRUE(sleeper->button->visible);
  auto [x, y] = centre_of(sleeper);
  list.device_bar_hover(x, y);
  list.device_bar_hover(x + 1, y);  // still over the same button
  ASSERT_EQ(window.notices.size(), 1u);
  EXPECT_EQ(window.notices[0], "Beacon n12 is sleeping. Double click to wake up /5 " + std::to_string(0xFF0000) + " 12");
  // Leaves the bar, so the next hover counts as a new entry. Without this step the silence could
  // come from never having left the button, rather than from the beacon being awake.
  list.device_bar_hover(-1, -1);
  sleeper->sleeping = false;
  list.device_bar_hover(x, y);
  // A hidden button has no place to hover over, so the robot is tried only when the layout shows
  // it.
  if (robot->button->visible) {
    auto [rx, ry] = centre_of(robot);
    list.device_bar_hover(rx, ry);
  }
  EXPECT_EQ(window.notices.size(), 1u);
}

// A frozen screen thaws when a modem goes away; a beacon going away leaves it frozen.
TEST_F(list_row_rules, a_modem_going_inactive_thaws_the_screen) {
  notice_capture window;
  device_links().map_view = &window;
  // The beacon is made present first, so this is a real change to inactive and still causes no
  // thaw.
  awake(3, kBeacon)->set_active(false);
  EXPECT_EQ(window.thaws, 0);
  trobot_vodudoduz_parameters* d0 = list.device0();
  d0->set_active(false);
  EXPECT_EQ(window.thaws, 1);
  d0->set_active(false);  // no change, no thaw
  EXPECT_EQ(window.thaws, 1);
}
