// The map toolbar's view switches as the wiring serves them: the setting the map draws
// by and the device list's row that shows it change together, the modes wrap, the
// modem's service-zone row needs a modem, the robots' sound steps every active robot,
// and the dot sizes reach the map's track dots.
#include "map/links/map_toolbar_links_on_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/control_handover.h"
#include "base/settings/global_params.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/log/csv_log.h"
#include "map/data/map_project_file.h"
#include "map/view/map_view.h"
#include "support/qt_gui_app.h"

using namespace vz;

namespace {

// The links are built from the addresses of two functions, not from objects, so those functions
// find the running test's list and view through these globals. Both pointers are null except
// between SetUp and TearDown.
trobots_list* g_list = nullptr;
trobot_map_view* g_view = nullptr;
trobots_list* the_list() { return g_list; }
trobot_map_view* the_view() { return g_view; }

struct map_toolbar_links_on_settings_test : ::testing::Test {
  // Declared first, so the copy is taken before the list, the view and the links are constructed.
  // TearDown then also undoes whatever their constructors change in the shared settings.
  global_params saved = gparams();
  trobots_list list;
  trobot_map_view view;
  // Both getters still return null while this member is constructed; SetUp fills the pointers
  // afterwards.
  map_toolbar_links_on_settings links{&the_list, &the_view};
  void SetUp() override {
    g_list = &list;
    g_view = &view;
  }
  // Runs before the members are destroyed, so the getters can't hand out a list or view that is
  // going away, and the next test starts from the settings this one found.
  void TearDown() override {
    g_list = nullptr;
    g_view = nullptr;
    gparams() = saved;
  }
  toolbar_facts facts() {
    // A fresh struct for each call, so an expected value must come from this view_facts call and
    // not from an earlier one.
    toolbar_facts f;
    links.view_facts(f);
    return f;
  }
};

TEST_F(map_toolbar_links_on_settings_test, OnOffSwitchesChangeTheSettingAndTheListRowTogether) {
  struct row {
    toolbar_cell cell;
    bool global_params::*key;
    // A captureless lambda converts to this pointer only if its return type is exactly the base
    // row type, so a lambda whose row has another type has to name the return type.
    tvodudoduz_parameter_enabling* (*list_row)(tlist_rows&);
    bool toolbar_facts::*fact;
  } const rows[] = {
      {toolbar_cell::beacons, &global_params::stat_beacons_visible,
       [](tlist_rows& l) -> tvodudoduz_parameter_enabling* { return l.beacons_visible; },
       &toolbar_facts::beacons_on},
      {toolbar_cell::grid, &global_params::map_grid_visible, [](tlist_rows& l) { return l.grid_visible; },
       &toolbar_facts::grid_on},
      {toolbar_cell::axes, &global_params::map_axes_visible, [](tlist_rows& l) { return l.axes_visible; },
       &toolbar_facts::axes_on},
      {toolbar_cell::angle, &global_params::paired_beacon_angle_visible2,
       [](tlist_rows& l) { return l.pair_angle_visible; }, &toolbar_facts::angle_on},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(int(r.cell));
    const bool before = gparams().*r.key;
    // The list row is first brought level with the setting, whatever that was. From false, for
    // example, the first switch must give true in the setting, the row and the facts, and the
    // second must bring false back.
    r.list_row(list.list_rows())->set_enabled(before);
    links.switch_cell(r.cell);
    EXPECT_EQ(gparams().*r.key, !before);
    EXPECT_EQ(r.list_row(list.list_rows())->is_enabled(), !before);
    EXPECT_EQ(facts().*r.fact, !before);
    links.switch_cell(r.cell);
    EXPECT_EQ(gparams().*r.key, before);
    EXPECT_EQ(r.list_row(list.list_rows())->is_enabled(), before);
  }
}

// The beacons' modes run 0 to 5 and the robots' 0 to 3. A step from the last mode gives 0, and so
// does a stored value outside the range: 9 becomes 0, not 10.
TEST_F(map_toolbar_links_on_settings_test, ViewModesWrapAndOutOfRangeModesStartAgain) {
  struct row {
    toolbar_cell cell;
    int32_t from, to;
  } const rows[] = {
      {toolbar_cell::beacons_view, 0, 1}, {toolbar_cell::beacons_view, 5, 0}, {toolbar_cell::beacons_view, 9, 0},
      {toolbar_cell::robots_view, 2, 3},  {toolbar_cell::robots_view, 3, 0},  {toolbar_cell::robots_view, -1, 0},
  };
  for (const row& r : rows) {
    const bool beacons = r.cell == toolbar_cell::beacons_view;
    // A reference into the settings themselves: the start mode is written past the links, and the
    // same storage is read after the switch.
    int32_t& mode = beacons ? gparams().beacons_view_mode : gparams().robots_view_mode;
    mode = r.from;
    links.switch_cell(r.cell);
    EXPECT_EQ(mode, r.to) << int(r.cell) << " from " << r.from;
    EXPECT_EQ(beacons ? facts().beacons_view : facts().robots_view, r.to);
    // Only the beacons' mode is compared with a row of the device list; the robots' mode is
    // checked in the setting and the facts.
    if (beacons) EXPECT_EQ(list.list_rows().beacons_view->value(), r.to);
  }
}

TEST_F(map_toolbar_links_on_settings_test, ServiceZonesSwitchOnlyWithAModemOnThePort) {
  tvodudoduz_parameter_enabling* row = list.list_rows().zones_visible;
  row->set_enabled(false);
  // Device 0's type is the one thing that differs between the two halves, so it alone decides
  // whether the same switch is refused or turns the row from off to on.
  list.device0()->type_code = 43;  // a mobile beacon on the port
  links.switch_cell(toolbar_cell::service_zones);
  EXPECT_FALSE(row->is_enabled());
  EXPECT_FALSE(facts().service_zones_on);
  list.device0()->type_code = 24;  // a modem
  links.switch_cell(toolbar_cell::service_zones);
  EXPECT_TRUE(row->is_enabled());
  EXPECT_TRUE(facts().service_zones_on);
}

TEST_F(map_toolbar_links_on_settings_test, LocationUpdateModeFollowsTheActiveModemsRow) {
  trobot_vodudoduz_parameters& d0 = *list.device0();
  ASSERT_NE(d0.rows.location_update_mode, nullptr);
  struct {
    uint8_t type;
    bool active;
    int32_t row;
    // The mode is not the row's value: row 1 gives mode 2 and row 0 gives mode 0. An inactive
    // modem or another device type gives -1; those cases keep the row at 1, so the -1 can't come
    // from the row.
    int mode;
  } const cases[] = {{24, true, 1, 2}, {24, true, 0, 0}, {24, false, 1, -1}, {43, true, 1, -1}};
  for (const auto& c : cases) {
    d0.type_code = c.type;
    d0.active = c.active;
    d0.rows.location_update_mode->set_value(c.row);
    EXPECT_EQ(links.location_update_mode(), c.mode) << int(c.type) << " " << c.active << " " << c.row;
  }
}

TEST_F(map_toolbar_links_on_settings_test, RobotsSoundStepsEveryActiveRobotFromTheFirstOnesLevel) {
  trobot_vodudoduz_parameters_robot* first = list.robot(2);
  trobot_vodudoduz_parameters_robot* second = list.robot(7);
  trobot_vodudoduz_parameters_robot* asleep = list.robot(9);
  ASSERT_TRUE(first->rows.sound && first->rows.sound_of_alarms);
  first->active = second->active = true;
  // The inactive robot gets the same start as the other two; otherwise its unchanged rows would
  // prove nothing later. The single sounds are off as well, so the step to level 0 has to turn on
  // each of them and not just the group.
  for (auto* r : {first, second, asleep}) {
    r->rows.sound->set_checked(false);  // level 4: the group is off
    r->rows.sound_of_motors_power->set_enabled(false);
    r->rows.sound_of_regular_beeps->set_enabled(false);
    r->rows.sound_of_alarms->set_enabled(false);
  }
  EXPECT_TRUE(facts().sound.active_robot);
  EXPECT_FALSE(facts().sound.sound_group_on);
  links.switch_cell(toolbar_cell::robots_sound);  // 4 -> 0: everything on
  for (auto* r : {first, second}) {
    EXPECT_TRUE(r->rows.sound->checked());
    EXPECT_TRUE(r->rows.sound_of_motors_power->is_enabled());
    EXPECT_TRUE(r->rows.sound_of_regular_beeps->is_enabled());
    EXPECT_TRUE(r->rows.sound_of_alarms->is_enabled());
  }
  EXPECT_FALSE(asleep->rows.sound->checked());  // inactive robots keep theirs
  // This step starts from what the first one left: everything on is level 0, so the next level is
  // 1. The second robot is checked to show that the step reaches past the first.
  links.switch_cell(toolbar_cell::robots_sound);  // 0 -> 1: the motors' sound off
  EXPECT_FALSE(second->rows.sound_of_motors_power->is_enabled());
  EXPECT_TRUE(second->rows.sound_of_regular_beeps->is_enabled());
}

TEST_F(map_toolbar_links_on_settings_test, RobotsSoundWithoutAnActiveRobotChangesNothing) {
  trobot_vodudoduz_parameters_robot* r = list.robot(2);
  // With the group off the level is 4, and a step would turn the group on. A row still off
  // therefore shows that no step was made.
  r->rows.sound->set_checked(false);
  links.switch_cell(toolbar_cell::robots_sound);
  EXPECT_FALSE(r->rows.sound->checked());
  EXPECT_FALSE(facts().sound.active_robot);
}

TEST_F(map_toolbar_links_on_settings_test, DotSizeChoiceReachesEveryTrackPath) {
  const std::vector<std::string> items = links.dot_sizes();
  // Fatal on a mismatch, because front and back on an empty vector are undefined. Seven items make
  // 0 to 6 the valid indexes.
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items.front(), "Dot 5 px");
  EXPECT_EQ(items.back(), "square 20 cm");
  EXPECT_EQ(links.dot_size_index(), 0);
  // The last item, "square 20 cm", must arrive as a square dot of size 0.2 on every path, not just
  // the first.
  links.select_dot_size(6);
  EXPECT_EQ(links.dot_size_index(), 6);
  for (int i = 0; i < trobot_map_view::kDotPaths; ++i) {
    EXPECT_TRUE(view.track_path(i)->square_dots);
    EXPECT_DOUBLE_EQ(view.track_path(i)->toolbar_dot_size, 0.2);
  }
  // Going from a square choice to index 4 must clear the square flag as well as change the size.
  links.select_dot_size(4);
  EXPECT_FALSE(view.track_path(0)->square_dots);
  EXPECT_DOUBLE_EQ(view.track_path(0)->toolbar_dot_size, 0.5);
  // The nearest indexes outside 0 to 6. Both are ignored and the earlier choice, 4, stays.
  for (int bad : {-1, 7}) {
    links.select_dot_size(bad);
    EXPECT_EQ(links.dot_size_index(), 4);
  }
}

TEST_F(map_toolbar_links_on_settings_test, RealTimePlayerRowsFollowTheSwitch) {
  tlist_rows& r = list.list_rows();
  // The second player's direction rows depend on these two rows besides the switch itself, so both
  // are set before the links are called.
  r.player2_on->set_enabled(true);
  r.player2_auto->set_enabled(false);
  links.realtime_player_switched(true);
  EXPECT_TRUE(r.player1_on->is_enabled());
  EXPECT_FALSE(r.player1_forward->read_only);
  EXPECT_FALSE(r.player2_forward->read_only);  // the second player's direction rows: on, not automatic
  EXPECT_FALSE(r.player2_colored->read_only);
  EXPECT_TRUE(r.player2_min_time->read_only);  // always
  links.realtime_player_switched(false);
  EXPECT_FALSE(r.player1_on->is_enabled());
  // The rows are cast to their common base because a braced list in a range-for needs a single
  // element type.
  for (tvodudoduz_parameter* row : {static_cast<tvodudoduz_parameter*>(r.player1_forward),
                                    static_cast<tvodudoduz_parameter*>(r.player2_forward),
                                    static_cast<tvodudoduz_parameter*>(r.player2_colored)})
    EXPECT_TRUE(row->read_only);
}

// A new log saves the map project beside it: an automatic save in the maps folder.
TEST_F(map_toolbar_links_on_settings_test, NewLogSavesTheMapProject) {
  const std::string before = map_saver().last_map_file();
  links.switch_cell(toolbar_cell::new_log);
  const std::string saved = map_saver().last_map_file();
  // Fatal if the name is unchanged, so the checks below can't pass on a file saved earlier.
  ASSERT_NE(saved, before);
  EXPECT_NE(saved.find("_autosave.ini"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(saved));
  // TearDown doesn't touch the log's stream, so the test closes it here.
  csv_log().stream_log.close();
}

// The control cell is the port hand-over's button: hidden while the hand-over is off, and
// its caption, look and hint follow the hand-over's state. A copy in control with no modem of
// its own, beside another copy (it holds no ports-owner lock here), offers to take the port.
TEST_F(map_toolbar_links_on_settings_test, ControlCellFollowsThePortHandOver) {
  tcontrol_handover& handover = control_handover();
  // The fixture restores only the settings, so the hand-over's state and its modem callback are
  // kept here and put back after the loop.
  const int32_t saved_state = handover.state();
  const auto saved_modem = handover.links.modem_port;
  struct state_case {
    int32_t state;
    const char* modem;
    bool active;
    const char* caption;
    // In these cases 0 goes with control here and a modem port of its own, 1 with taking control
    // back, and 2 with control elsewhere or no modem port.
    int look;
    const char* now;
  };
  for (const state_case& c :
       {state_case{tcontrol_handover::off, "pts/1", false, "Take control", 2, "Diduvizoz 3O has control"},
        state_case{tcontrol_handover::here, "pts/1", true, "Switch to 3D", 0, "control is here"},
        state_case{tcontrol_handover::here, "", true, "Take control", 2, "Another Vodudoduz has control"},
        state_case{tcontrol_handover::with_3d, "pts/1", true, "Take control", 2, "Diduvizoz 3O has control"},
        state_case{tcontrol_handover::taking, "pts/1", true, "Taking...", 1,
                   "taking control back from Diduvizoz 3O"}}) {
    SCOPED_TRACE(std::to_string(c.state) + " " + c.modem);
    const std::string modem = c.modem;
    // The lambda owns a copy of the string, since the callback stays installed after this pass's
    // local is gone.
    handover.links.modem_port = [modem] { return modem; };
    handover.set_state_for_test(c.state);
    EXPECT_EQ(links.handover_active(), c.active);
    const toolbar_facts f = facts();
    EXPECT_EQ(f.handover_caption, c.caption);
    EXPECT_EQ(f.handover_state, c.look);
    const std::string hint = links.handover_hint();
    // Only the end of the hint is compared. A hint shorter than the expected text would wrap the
    // unsigned subtraction and make substr throw.
    EXPECT_EQ(hint.substr(hint.size() - std::string(c.now).size()), c.now);
  }
  handover.links.modem_port = saved_modem;
  handover.set_state_for_test(saved_state);
}

}  // namespace
