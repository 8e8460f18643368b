// The map's waypoint editor joined to a real robot window, its program area and the map
// window: when the route may be edited, the freeze of zones and path, a Shift+click that
// reaches the program text, the waypoint chosen on the map and its blink, the other
// robots' routes, the markers of the shown robot's path, the robot demo, and the last
// waypoint deleted on the map reaching the simulated robot as the empty program.
#include "robots/links/waypoint_route_links_on_robot_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "app/shell/modifier_keys.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "devices/polling/polling_scheduler.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/sim_request_fixture.h"
#include "map/data/submap_model.h"
#include "map/editors/map_edit_mode.h"
#include "map/editors/map_editors.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/motion/movement_program.h"
#include "robots/program/robot_program_area.h"
#include "robots/program/robot_program_links.h"
#include "support/fake_clock.h"
#include "support/qt_app.h"
#include "support/quiet_polling.h"
#include "tests/robots/program/program_fakes.h"

namespace vz {
namespace {

// The link is built with plain function pointers, so the window and the area stand behind free
// functions. It asks them again at a call: setting a global to null is enough to take the window
// away in the middle of a test.
Trobot_odo_form* g_window = nullptr;
robot_program_area* g_area = nullptr;
Trobot_odo_form* test_window() { return g_window; }
robot_program_area* test_area() { return g_area; }

// The program area reaches the map view's own waypoint editor.
struct map_of_view : robot_program_map_stand_in {
  trobot_map_view* view = nullptr;
  // Null until both the view is set and its editors are made, which is the state before SetUp gets
  // that far and again once TearDown has dropped the editors.
  tdrawitem_move_points* waypoint_editor() override {
    return view && view->editors ? view->editors->waypoints.get() : nullptr;
  }
};

// The map window takes presses only with a submaps list.
struct some_submaps : map_submaps_stand_in {
  bool exists() override { return true; }
};

struct active_modem : map_window_devices_stand_in {
  bool exists() override { return true; }
  reference_device reference() override { return {.exists = true, .active = true}; }
};

class waypoint_route_links_on_robot_window_test : public testsupport::sim_request_test {
 protected:
  // The program area is bound to the robot last, when the window, the area and the map link
  // already lead to real objects. Before that the map window and the editors are joined to the one
  // route object, which serves as both the route link and the odometry link.
  void SetUp() override {
    sim_request_test::SetUp();
    testsupport::qt_app();
    add(kShown, 10);  // a robot on the air at its own robot address
    // The settings start in the state where the route may be edited, so a test spoils just the
    // condition it studies.
    gparams().waypoints_visible_b = true;
    gparams().robots_view_mode = 0;
    gparams().zones_frozen = false;
    trobot_vodudoduz_parameters& d0 = *list.device0();
    d0.type_code = 24;  // a modem
    d0.active = true;
    list.robot(kShown)->active = true;
    // The keyboard is replaced by keys_, so Shift does not depend on the machine. The reader
    // captures this fixture, which is why the old readers are kept here and put back in TearDown.
    // A poll follows each change, as the held keys are taken over by modifier_keys_poll.
    saved_keys_ = modifier_key_inputs();
    modifier_key_inputs() = {[] { return true; }, [this] { return keys_; }, [] { return false; }};
    modifier_keys_poll();

    view.links().submaps = &submaps;
    form = std::make_unique<Tvodudoduz_graph_form>(view, map_window_links{.devices = &modem});
    form->resize(1000, 700);
    form->show();
    // The show and the resize have to take effect before the map image is fitted, because
    // screen_of relies on the transform that results.
    QApplication::processEvents();
    form->fit_map_image();
    route.form = form.get();
    route.view = &view;
    map_editor_links links;
    links.route = &route;
    links.odometry = &route;
    view.editors = std::make_unique<map_editors>(view, view.items, links);
    program_map.view = &view;
    window = std::make_unique<Trobot_odo_form>(nullptr, false);
    g_window = window.get();
    g_area = &world.area;
    world.frame.address = kShown;
    world.area.robot_bound(kShown);
  }
  // Takes things down in roughly the reverse order of their making: the scheduler before the pacer
  // it works with, the editors before the form. The programs are kept by robot address outside the
  // fixture, so they are emptied here or the next test would start with this one's waypoints.
  // Asking through existing_movement_program avoids making a program just to clear it.
  void TearDown() override {
    scheduler.reset();
    pacer.reset();
    g_window = nullptr;
    g_area = nullptr;
    if (tmovement_program* p = existing_movement_program(kShown)) p->clear();
    if (tmovement_program* p = existing_movement_program(kOther)) p->clear();
    view.items.clear();
    view.editors.reset();
    form.reset();
    modifier_key_inputs() = saved_keys_;
    modifier_keys_poll();
    set_map_edit_mode(0);
    sim_request_test::TearDown();
  }
  void hold_shift(bool held) {
    keys_ = held ? Qt::ShiftModifier : Qt::NoModifier;
    modifier_keys_poll();
  }
  // Turns a map place into the pixel to press. The map counts in units of 100 program units, so
  // the waypoint W(150,-20,0) is pressed at screen_of(1.5, -0.2). Rounding to whole pixels means a
  // new point may land slightly off the place asked for.
  QPoint screen_of(double x, double y) {
    const tvector_3d s = view.transform().forward_point({x, y, 0});
    return {int(std::lround(s.x)), int(std::lround(s.y))};
  }
  tdrawitem_move_points& editor() { return *view.editors->waypoints; }

  static constexpr int32_t kShown = 5, kOther = 6;
  testsupport::fake_clock clock{100.0};
  Qt::KeyboardModifiers keys_ = Qt::NoModifier;
  modifier_key_readers saved_keys_;
  programtest::program_world world;
  map_of_view program_map;
  // Declared after program_map, so it is destroyed first, while the object it was given still
  // exists.
  testsupport::plugged<robot_program_map_link> plug_map{program_links().map, program_map};
  trobot_map_view view;
  some_submaps submaps;
  active_modem modem;
  std::unique_ptr<Tvodudoduz_graph_form> form;
  waypoint_route_links_on_robot_window route{&test_window, &test_area};
  std::unique_ptr<Trobot_odo_form> window;
  testsupport::no_poll_requests requests;
  testsupport::map_window_shown_host host;
  // Empty except in the test that uploads a path; the other tests run without polling.
  std::unique_ptr<testsupport::plugged<path_upload_pacer>> pacer;
  std::unique_ptr<tpolling_scheduler> scheduler;
};

// The last four rows each change one thing from the first row, so a wrong answer points at the
// condition that was missed. Of the robots view modes tried, 0 and 2 keep the route editable and 3
// does not.
TEST_F(waypoint_route_links_on_robot_window_test,
       the_route_is_editable_only_with_waypoints_shown_an_active_modem_and_robots_not_hidden) {
  struct {
    const char* what;
    bool waypoints;
    int32_t robots_view;
    uint32_t type;
    bool active;
    bool editable;
  } const cases[] = {
      {"all set", true, 0, 24, true, true},
      {"robots view 2 still shows them", true, 2, 24, true, true},
      {"waypoints hidden", false, 0, 24, true, false},
      {"robots hidden", true, 3, 24, true, false},
      {"the modem silent", true, 0, 24, false, false},
      {"a mobile beacon on the port", true, 0, 43, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gparams().waypoints_visible_b = c.waypoints;
    gparams().robots_view_mode = c.robots_view;
    list.device0()->type_code = c.type;
    list.device0()->active = c.active;
    EXPECT_EQ(route.route_editable(), c.editable);
  }
  // Without the robot window no click reaches the route.
  g_window = nullptr;
  EXPECT_FALSE(route.robot_window_exists());
}

// The same press is made twice, first frozen and then free. As the frozen one must leave both the
// editor and the program text empty, the single point found afterwards can come only from the
// second press.
TEST_F(waypoint_route_links_on_robot_window_test,
       a_shift_click_in_waypoint_mode_reaches_the_program_text_unless_zones_and_path_are_frozen) {
  set_map_edit_mode(kEditRobotPath);
  hold_shift(true);
  // Frozen: refused with the notice, nothing added.
  gparams().zones_frozen = true;
  QTest::mousePress(form->map_image(), Qt::LeftButton, Qt::ShiftModifier, screen_of(1, 2));
  EXPECT_TRUE(editor().points.empty());
  EXPECT_EQ(form->notice().line1, "Zones and path are frozen");
  EXPECT_TRUE(world.view.waypoints.empty());

  gparams().zones_frozen = false;
  QTest::mousePress(form->map_image(), Qt::LeftButton, Qt::ShiftModifier, screen_of(1, 2));
  ASSERT_EQ(editor().points.size(), 1u);
  const tmove_program_item& w = editor().points[0];
  ASSERT_EQ(world.view.waypoints.size(), 1u);
  // The expected line is built from the editor's own point and not from (100,200), since the pixel
  // rounding may have shifted the click. W01 is the point at index 0.
  EXPECT_EQ(world.view.waypoints[0], "W01(" + std::to_string(w.x) + "," + std::to_string(w.y) + ",0)");
  hold_shift(false);
}

// The start is chosen so that each effect of the press shows: a submap is selected and must be let
// go, and the edit mode is the service zone and must become the robot path.
TEST_F(waypoint_route_links_on_robot_window_test,
       a_right_press_chooses_the_waypoint_in_the_robot_window_which_blinks_and_leaves_the_submap) {
  view.transform().set_scale(100);  // the two waypoints far apart on the screen
  tmove_program_item w{};
  waypoint_init(w);
  w.kind = kWaypointKind;
  w.x = 150, w.y = -50;
  editor().append_record(w, false);
  editor().append_record(w, false);
  // Both records were appended at (150,-50). Moving the second to x 400 puts it at (4.0,-0.5) on
  // the map, where the right press goes, so the chosen index must be 1.
  editor().points[1].x = 400;
  main_submaps().clear(true);
  tsubmap* submap = main_submaps().add_submap(1, false);
  ASSERT_NE(submap, nullptr);
  main_submaps().select_submap(submap);
  set_map_edit_mode(kEditServiceZone);

  QTest::mousePress(form->map_image(), Qt::RightButton, {}, screen_of(4.0, -0.5));
  EXPECT_EQ(main_submaps().selected(), nullptr);
  EXPECT_TRUE(map_edit_mode_is(kEditRobotPath));
  EXPECT_EQ(form->point_popup().mode, 2);
  waypoint_selection s = route.selection();
  EXPECT_EQ(s.index, 1);
  EXPECT_DOUBLE_EQ(s.x, 4.0);
  EXPECT_DOUBLE_EQ(s.y, -0.5);
  EXPECT_TRUE(s.blink_on);
  EXPECT_TRUE(world.area.selection_from_map());
  // The blink turns over after half a second, not before.
  clock.advance(0.4);
  EXPECT_TRUE(route.selection().blink_on);
  // Now 0.6 s since the choice, past the half second; at 0.4 s the blink was still on.
  clock.advance(0.2);
  EXPECT_FALSE(route.selection().blink_on);
  // Another robot in the window forgets the choice.
  world.area.robot_bound(kOther);
  EXPECT_EQ(route.selection().index, -1);
  for (QMenu* m : form->findChildren<QMenu*>()) delete m;
  // The submaps list is shared beyond this test, so it is emptied at the end as it was at the
  // start.
  main_submaps().clear(true);
}

// Four robots have a route and one is left to draw: 5 is the shown one, 7 is active but sleeping,
// 8 is active but selected in the list, and 6 is active, awake and neither shown nor selected.
TEST_F(waypoint_route_links_on_robot_window_test,
       the_other_awake_robots_routes_are_drawn_but_not_the_shown_or_the_selected_ones) {
  auto route_of = [](int32_t robot, std::vector<std::pair<int, int>> points) {
    tmovement_path* path = movement_program_of(robot)->paths.current_path();
    path->items.clear();
    for (auto [x, y] : points) {
      tmove_program_item i{};
      // A negative x marks the item as a plain move of kind 0. Robot 6 thus has three items but
      // two waypoints, and the move must vanish from the drawn route without cutting it in two.
      i.kind = x < 0 ? 0 : kWaypointKind;  // a move among the waypoints is no waypoint
      i.x = x, i.y = y;
      path->items.push_back(i);
    }
  };
  route_of(kShown, {{10, 10}});
  route_of(kOther, {{100, 200}, {-1, 0}, {300, 400}});
  route_of(7, {{1, 1}});
  route_of(8, {{2, 2}});
  list.robot(kOther)->active = true;
  list.robot(7)->active = true;
  list.robot(7)->sleeping = true;
  list.robot(8)->active = true;
  list.set_selected_device(list.robot(8));

  const auto routes = route.other_routes();
  ASSERT_EQ(routes.size(), 1u);
  ASSERT_EQ(routes[0].size(), 2u);
  // Routes come out in map units: x 100 becomes 1.0 and y 400 becomes 4.0.
  EXPECT_DOUBLE_EQ(routes[0][0].x, 1.0);
  EXPECT_DOUBLE_EQ(routes[0][1].y, 4.0);
  list.set_selected_device(nullptr);
  // TearDown clears the programs of robots 5 and 6 only, so the two made here are cleared by hand.
  for (int32_t r : {7, 8}) movement_program_of(r)->clear();
}

// The place must match exactly: (120,81) misses the waypoint at (120,80). A waypoint whose link is
// -1 is still found, so the return value tells whether there is a waypoint and the link tells
// which marker it has.
TEST_F(waypoint_route_links_on_robot_window_test, a_waypoint_of_the_shown_path_carries_its_marker) {
  tmovement_path* path = movement_program_of(kShown)->paths.current_path();
  tmove_program_item marked{}, plain{};
  marked.kind = plain.kind = kWaypointKind;
  marked.x = 120, marked.y = 80, marked.link = 2;
  plain.x = 0, plain.y = 0, plain.link = -1;
  path->items = {plain, marked};
  struct {
    int x, y;
    bool found;
    int link;
  } const cases[] = {{120, 80, true, 2}, {0, 0, true, -1}, {120, 81, false, 0}};
  for (const auto& c : cases) {
    // Set afresh for each row, so a link left from the row before cannot pass for an answer.
    int link = 0;
    EXPECT_EQ(route.path_marker_at(c.x, c.y, link), c.found) << c.x << "," << c.y;
    EXPECT_EQ(link, c.link) << c.x << "," << c.y;
  }
}

// The ring shows while the demo is active, and state 0 counts as stopped. The two flags are
// compared only when the ring is shown, as the answer promises nothing about them otherwise.
TEST_F(waypoint_route_links_on_robot_window_test,
       the_demo_ring_follows_the_demo_panel_and_the_preview_needs_an_active_robot) {
  tdemo_robot_context& demo = form->robot_demo();
  struct {
    bool active;
    int state;
    bool at_start, shown, stopped;
  } const cases[] = {
      {false, 0, true, false, false}, {true, 0, true, true, true}, {true, 1, false, true, false}};
  for (const auto& c : cases) {
    demo.active = c.active, demo.state = c.state, demo.at_start_point = c.at_start;
    bool stopped = false, at_start = false;
    EXPECT_EQ(route.demo_shown(stopped, at_start), c.shown);
    if (c.shown) {
      EXPECT_EQ(stopped, c.stopped);
      EXPECT_EQ(at_start, c.at_start);
    }
  }
  demo.active = false;
  EXPECT_TRUE(route.any_robot_active());
  // The modem stays active in the list, so the false answer also shows that it does not count as a
  // robot.
  list.robot(kShown)->active = false;
  EXPECT_FALSE(route.any_robot_active());
}

TEST_F(waypoint_route_links_on_robot_window_test,
       deleting_the_last_waypoint_on_the_map_sends_the_empty_program_to_the_robot) {
  // The program area is plugged in as the path upload pacer, which joins the scheduler's polling
  // to the program edited on the map.
  pacer = std::make_unique<testsupport::plugged<path_upload_pacer>>(device_links().path_upload, world.area);
  scheduler = std::make_unique<tpolling_scheduler>(list, requests, host);
  world.view.waypoints = {"W(150,-20,0)"};
  // The text is parsed into the program first and then put on the map, which gives the editor its
  // one point to delete.
  ASSERT_TRUE(world.area.parse_program(0));
  world.area.apply_program_to_map();
  ASSERT_EQ(editor().points.size(), 1u);

  set_map_edit_mode(kEditRobotPath);
  hold_shift(true);
  // A Shift press on an existing waypoint removes it, where one on a free place adds a point.
  QTest::mousePress(form->map_image(), Qt::LeftButton, Qt::ShiftModifier, screen_of(1.5, -0.2));
  hold_shift(false);
  EXPECT_TRUE(editor().points.empty());
  EXPECT_TRUE(world.view.waypoints.empty());
  // Each round lets the scheduler send and then delivers what was sent. The fixed number of rounds
  // ends the test even if nothing arrives, and leaves time for a second upload to show up, which
  // the count of one command below rules out.
  for (int i = 0; i < 50; ++i) {
    scheduler->polling_tick();
    drain();
  }
  const auto commands = sim.net.device(kShown)->registers().move_commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0][1], kWaypointKind);  // the empty program: one waypoint command
  EXPECT_EQ(commands[0][5], 0);              // holding no item
}

}  // namespace
}  // namespace vz
